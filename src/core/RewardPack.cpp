/*
 * Converts rewards and reward lists to and from two forms: compact text such as
 * "mail,shop:coins,5;gems,2", and JSON. A pack has its own source and target, plus copies of its
 * container's that serve when its own are empty. The container writes those copies when a pack is
 * added and again when SetSourceAndTarget changes them. Malformed text gives a default pack or an
 * empty container, while JSON of the wrong type throws.
 */
#include "core/RewardPack.h"

#include "core/Exceptions.h"
#include "core/NumberText.h"

namespace {

// Gives one piece more than there are separators, so positions keep their meaning: "coins,,mail"
// gives "coins", "" and "mail", and empty text gives one empty piece. The pieces are views into
// the text and must not outlive it.
std::vector<std::string_view> SplitKeepEmpty(std::string_view text, char sep) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  for (;;) {
    size_t at = text.find(sep, start);
    if (at == std::string_view::npos) {
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

// A member's value as text, the way records have always read names and sources.
template <class Json>
std::string ValueAsText(const Json& v) {
  if (v.is_null()) return "";
  if (v.is_string()) return v.template get<std::string>();
  if (v.is_boolean()) return v.template get<bool>() ? "True" : "False";
  // Tested before the signed case because the JSON library counts unsigned numbers as integers
  // too, and a value above the int64 range would come out wrong.
  if (v.is_number_unsigned()) return std::to_string(v.template get<uint64_t>());
  if (v.is_number_integer()) return std::to_string(v.template get<int64_t>());
  if (v.is_number_float()) return core::NumberText::FormatDouble(v.template get<double>());
  throw core::InvalidCastException("Can not convert " + std::string(v.type_name()) + " to String.");
}

// Reads a count from a number, numeric text or a boolean, and throws when the value does not fit
// or cannot be read. Fractions round with halves to even, so 2.5 gives 2 and 3.5 gives 4.
template <class Json>
int32_t ValueAsInt32(const Json& v) {
  if (v.is_number_unsigned()) {
    uint64_t u = v.template get<uint64_t>();
    // Compared while still unsigned: 3000000000 throws here instead of wrapping to a negative
    // count in the cast.
    if (u > static_cast<uint64_t>(INT32_MAX))
      throw core::OverflowException("Value was either too large or too small for an Int32.");
    return static_cast<int32_t>(u);
  }
  if (v.is_number_integer()) return core::NumberText::ToInt32(v.template get<int64_t>());
  if (v.is_number_float()) return core::NumberText::ToInt32(v.template get<double>());
  if (v.is_string()) return core::NumberText::ParseInt32(v.template get_ref<const std::string&>());
  if (v.is_boolean()) return v.template get<bool>() ? 1 : 0;
  // Null ends up here too, so "num": null throws, whereas ValueAsText reads null as empty text.
  throw core::InvalidCastException("Can not convert " + std::string(v.type_name()) + " to Int32.");
}

}  // namespace

RewardPack::RewardPack(std::optional<std::string> name, int32_t num) : Num(num), _name(name.value_or("")) {}

RewardPack::RewardPack(std::optional<std::string> name, int32_t num, std::optional<std::string> source,
                       std::optional<std::string> target)
    : Num(num), _name(name.value_or("")), _source(source.value_or("")), _target(target.value_or("")) {}

// The pack's own value wins and the container's is the fallback; empty text when neither is set.
std::string RewardPack::Source() const {
  if (!_source.empty()) return _source;
  return _sourceInContainer.value_or("");
}

std::string RewardPack::Target() const {
  if (!_target.empty()) return _target;
  return _targetInContainer.value_or("");
}

std::string RewardPack::ToString() const {
  std::string source = Source();
  std::string target = Target();
  std::string text = _name + "," + std::to_string(Num);
  // Fields are read back by position, so a target needs the source's place kept even when that is
  // empty: "coins,5,,shop". Without a target the text is "coins,5" or "coins,5,mail". Values taken
  // from the container are written as well, and become the pack's own when read back.
  if (target.empty()) {
    if (!source.empty()) text += "," + source;
    return text;
  }
  return text + "," + source + "," + target;
}

// Changes either the pack's own pair or the container's pair, never both. Emptying the pack's own
// values lets the container's show through again.
void RewardPack::SetSourceAndTarget(std::optional<std::string> source, std::optional<std::string> target,
                                    bool belongToContainer) {
  if (belongToContainer) {
    _sourceInContainer = std::move(source);
    _targetInContainer = std::move(target);
  } else {
    _source = source.value_or("");
    _target = target.value_or("");
  }
}

// Never returns null: text with fewer than two fields, or a result that IsValid refuses, gives a
// fresh default pack. Fields after the fourth are ignored.
std::shared_ptr<RewardPack> RewardPack::ToReward(std::string_view text) {
  if (text.empty()) return std::make_shared<RewardPack>();
  auto pieces = SplitKeepEmpty(text, ',');
  if (pieces.size() < 2) return std::make_shared<RewardPack>();
  auto pack = std::make_shared<RewardPack>();
  pack->_name = std::string(pieces[0]);
  int32_t num = 0;
  // An empty or unreadable number leaves Num at its default instead of throwing, so one bad count
  // does not stop the reading of a whole list.
  if (!pieces[1].empty() && core::NumberText::TryParseInt32(pieces[1], num)) pack->Num = num;
  if (pieces.size() > 2 && !pieces[2].empty()) pack->_source = std::string(pieces[2]);
  if (pieces.size() > 3 && !pieces[3].empty()) pack->_target = std::string(pieces[3]);
  if (pack->IsValid()) return pack;
  return std::make_shared<RewardPack>();
}

// A null pack becomes JSON null. Source and target include what the container supplies and are
// left out when empty.
nlohmann::ordered_json RewardPack::PackToJObject(const RewardPack* pack) {
  if (!pack) return nullptr;
  nlohmann::ordered_json obj = nlohmann::ordered_json::object();
  obj["name"] = pack->_name;
  obj["num"] = pack->Num;
  std::string source = pack->Source();
  std::string target = pack->Target();
  if (!source.empty()) obj["source"] = source;
  if (!target.empty()) obj["target"] = target;
  return obj;
}

template <class Json>
std::shared_ptr<RewardPack> RewardPack::JObjectToPack(const Json& obj) {
  // Null, or an object without a name, gives no pack, while any other JSON type throws. Validity
  // is not checked here; AddReward does that for lists.
  if (obj.is_null()) return nullptr;
  if (!obj.is_object())
    throw core::InvalidCastException("A reward pack must be a JSON object, not " + std::string(obj.type_name()) + ".");
  auto name = obj.find("name");
  if (name == obj.end()) return nullptr;
  auto pack = std::make_shared<RewardPack>();
  pack->_name = ValueAsText(*name);
  auto num = obj.find("num");
  // A missing count means one, so an object with just the name "coins" is a single coin reward.
  pack->Num = num == obj.end() ? 1 : ValueAsInt32(*num);
  auto source = obj.find("source");
  if (source != obj.end()) pack->_source = ValueAsText(*source);
  auto target = obj.find("target");
  if (target != obj.end()) pack->_target = ValueAsText(*target);
  return pack;
}

RewardPackContainer::RewardPackContainer(std::optional<std::string> source, std::optional<std::string> target) {
  SetSourceAndTarget(std::move(source), std::move(target));
}

// Packs hold copies of these two values, so a change has to be passed on to each of them.
// Assigning the Source or Target field directly does not reach packs already added.
void RewardPackContainer::SetSourceAndTarget(std::optional<std::string> source, std::optional<std::string> target) {
  Source = std::move(source);
  Target = std::move(target);
  for (auto& pack : rewards_) {
    if (!pack) continue;
    pack->_sourceInContainer = Source;
    pack->_targetInContainer = Target;
  }
}

// Null throws, but an invalid pack is skipped silently. The pack is shared, not copied, so adding
// it to a second container replaces the source and target it got from the first.
void RewardPackContainer::AddReward(const std::shared_ptr<RewardPack>& reward) {
  if (!reward) throw core::ArgumentException("reward");
  if (!reward->IsValid()) return;
  reward->_sourceInContainer = Source;
  reward->_targetInContainer = Target;
  rewards_.push_back(reward);
}

// The head is written even when both parts are empty, so there is a colon before the packs:
// ",:coins,5". Each pack repeats the container's values it uses, so source "mail" and target
// "shop" give "mail,shop:coins,5,mail,shop".
std::string RewardPackContainer::ToString() const {
  std::string text = Source.value_or("") + "," + Target.value_or("") + ":";
  bool first = true;
  for (const auto& pack : rewards_) {
    if (!pack) continue;
    if (!first) text += ";";
    text += pack->ToString();
    first = false;
  }
  return text;
}

std::shared_ptr<RewardPackContainer> RewardPackContainer::ToContainer(std::string_view text) {
  auto container = std::make_shared<RewardPackContainer>("", "");
  if (text.empty()) return container;
  auto halves = SplitKeepEmpty(text, ':');
  // Needs exactly one colon with something after it. A second colon anywhere, even inside a name,
  // gives an empty container, and "mail,shop:" loses its head as well.
  if (halves.size() != 2 || halves[1].empty()) return container;
  if (!halves[0].empty()) {
    auto head = SplitKeepEmpty(halves[0], ',');
    // The fields can be set directly because no pack has been added yet; AddReward below copies
    // them into each one. Reading the packs first would leave them without these values.
    container->Source = std::string(head[0]);
    if (head.size() >= 2) container->Target = std::string(head[1]);
  }
  for (auto piece : SplitKeepEmpty(halves[1], ';')) {
    if (piece.empty()) continue;
    // ToReward never gives null, so AddReward cannot throw its null error here, and it drops
    // whatever is not valid.
    container->AddReward(RewardPack::ToReward(piece));
  }
  return container;
}

// The array has no place for the container's own source and target. They survive only inside the
// packs that use them, and an empty container loses them.
nlohmann::ordered_json RewardPackContainer::ContainerToJArray(const RewardPackContainer* container) {
  if (!container) return nullptr;
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (const auto& pack : container->rewards_) {
    if (pack) array.push_back(RewardPack::PackToJObject(pack.get()));
  }
  return array;
}

// The caller supplies the container's source and target, since the array carries none. Null
// elements and objects without a name are skipped, but an element of another type throws and the
// whole list is lost.
template <class Json>
std::shared_ptr<RewardPackContainer> RewardPackContainer::JArrayToContainer(
    const Json& array, std::optional<std::string> containerSource, std::optional<std::string> containerTarget) {
  if (array.is_null()) return nullptr;
  if (!array.is_array())
    throw core::InvalidCastException("A reward list must be a JSON array, not " + std::string(array.type_name()) + ".");
  auto container = std::make_shared<RewardPackContainer>(std::move(containerSource), std::move(containerTarget));
  for (const auto& element : array) {
    if (element.is_null()) continue;
    if (!element.is_object())
      throw core::InvalidCastException("A reward list element must be a JSON object, not " +
                                       std::string(element.type_name()) + ".");
    if (auto pack = RewardPack::JObjectToPack(element)) container->AddReward(pack);
  }
  return container;
}

template <class Json>
std::shared_ptr<RewardPackContainer> RewardPackContainerJsonConverter::ReadJson(const Json& token) {
  // Stricter than JArrayToContainer, which answers JSON null with a null container: here null
  // throws like any other value that is not an array.
  if (!token.is_array())
    throw core::InvalidCastException("A reward list must be a JSON array, not " + std::string(token.type_name()) + ".");
  return RewardPackContainer::JArrayToContainer(token, "", "");
}

nlohmann::ordered_json RewardPackContainerJsonConverter::WriteJson(const RewardPackContainer* container) {
  if (!container) return nullptr;
  return RewardPackContainer::ContainerToJArray(container);
}

// The template bodies are in this source file, so other files can link only against the
// instantiations listed here. Another JSON type needs its own lines.
template std::shared_ptr<RewardPack> RewardPack::JObjectToPack(const nlohmann::json&);
template std::shared_ptr<RewardPack> RewardPack::JObjectToPack(const nlohmann::ordered_json&);
template std::shared_ptr<RewardPackContainer> RewardPackContainer::JArrayToContainer(const nlohmann::json&,
                                                                                     std::optional<std::string>,
                                                                                     std::optional<std::string>);
template std::shared_ptr<RewardPackContainer> RewardPackContainer::JArrayToContainer(const nlohmann::ordered_json&,
                                                                                     std::optional<std::string>,
                                                                                     std::optional<std::string>);
template std::shared_ptr<RewardPackContainer> RewardPackContainerJsonConverter::ReadJson(const nlohmann::json&);
template std::shared_ptr<RewardPackContainer> RewardPackContainerJsonConverter::ReadJson(const nlohmann::ordered_json&);
