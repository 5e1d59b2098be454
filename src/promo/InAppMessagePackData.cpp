/*
 * Converts a pack to the JSON object kept in storage and back again. One table of fields drives
 * both directions: the writer walks it to decide what is worth storing, and the reader walks it to
 * fill a fresh pack. On the way in, a member is first turned into text and then parsed by its
 * kind, so a number and the same number in quotes read alike. Fields of the pack that have no row
 * in the table, such as the auto-show flag and the event data, start from their defaults after a
 * load.
 */
#include "promo/InAppMessagePackData.h"

#include <algorithm>
#include <cctype>

#include "core/NumberText.h"

namespace {

using ojson = nlohmann::ordered_json;

// A member's value as the text the stored form reads it by.
std::optional<std::string> TextOf(const nlohmann::json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_boolean()) return std::string(v.get<bool>() ? "True" : "False");
  // The unsigned test comes first because the library's is_number_integer is also true for
  // unsigned values, and reading one above the int64_t range as signed would change it.
  if (v.is_number_unsigned()) return std::to_string(v.get<uint64_t>());
  if (v.is_number_integer()) return std::to_string(v.get<int64_t>());
  if (v.is_number_float()) return core::NumberText::FormatDouble(v.get<double>());
  if (v.is_null()) return std::string();
  // Arrays and objects have no text here, so the reader treats such a member as missing.
  return std::nullopt;
}

bool ReadBool(const std::string& text, bool& out) {
  std::string t(core::NumberText::Trim(text));
  // The lambda takes unsigned char because std::tolower is undefined for negative values.
  // Lower-casing also lets the "True" that TextOf makes from a JSON boolean match below.
  std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // The comma operator stores the result first and then returns true for "it was readable". On
  // failure, out is left untouched.
  if (t == "true") return out = true, true;
  if (t == "false") return out = false, true;
  return false;
}

}  // namespace

namespace {

// The record's fields in the order they are written, each with how it is kept. A text or number
// is written only when it is not empty or zero; the others have their own rule below.
enum class Kind { Text, Number, PackType, Discount, Rewards, HasShow, ShowEndDate };
// Just one of the two member pointers is set, and only for Text and Number rows. The other kinds
// leave both null, so code must look at kind before following a pointer.
struct Field {
  const char* name;
  Kind kind;
  std::string InAppMessagePackData::*text = nullptr;
  int32_t InAppMessagePackData::*number = nullptr;
};
using P = InAppMessagePackData;
// The names are the stored format, and some differ from the member they fill, such as
// CR_PackageID. Changing a name makes the value in existing saves read as missing. Row order is
// output order, because ordered_json keeps insertion order.
const Field kFields[] = {
    {"catalog", Kind::Text, &P::catalog},
    {"packType", Kind::PackType},
    {"costNum", Kind::Number, nullptr, &P::costNum},
    {"discount", Kind::Discount},
    {"payID", Kind::Text, &P::payID},
    {"titleStr", Kind::Text, &P::titleStr},
    {"bodyStr", Kind::Text, &P::bodyStr},
    {"imageStr", Kind::Text, &P::imageStr},
    {"lifeTime", Kind::Number, nullptr, &P::lifeTime},
    {"itemid", Kind::Text, &P::itemid},
    {"uiType", Kind::Text, &P::uiType},
    {"remoteConfigKey", Kind::Text, &P::remoteConfigKey},
    {"rewards", Kind::Rewards},
    {"packArea", Kind::Text, &P::packArea},
    {"flagType", Kind::Text, &P::flagType},
    {"sort", Kind::Number, nullptr, &P::sort},
    {"hasShow", Kind::HasShow},
    {"ShowEndDate", Kind::ShowEndDate},
    {"ExtraParameter1", Kind::Text, &P::ExtraParameter1},
    {"ExtraParameter2", Kind::Text, &P::ExtraParameter2},
    {"actionStr", Kind::Text, &P::actionStr},
    {"CR_PackageID", Kind::Text, &P::crossPromotion_packageID},
    {"CG_RemoteConfig", Kind::Text, &P::cycleGift_RemoteConfig},
    {"CG_RemoteConfigKey", Kind::Text, &P::cycleGift_RemoteConfigKey},
};

}  // namespace

nlohmann::ordered_json InAppMessagePackDataJsonConverter::WriteJson(const InAppMessagePackData* p) {
  // Returning nullptr builds a JSON null, which SaveCurrentPack tests for in order to delete its
  // key.
  if (!p || p->id.empty()) return nullptr;
  ojson o = ojson::object();
  o["version"] = InAppMessagePackData::version;
  o["id"] = p->id;
  for (const Field& f : kFields) {
    switch (f.kind) {
      case Kind::Text:
        if (!(p->*f.text).empty()) o[f.name] = p->*f.text;
        break;
      case Kind::Number:
        if (p->*f.number != 0) o[f.name] = p->*f.number;
        break;
      case Kind::PackType:
        // Written even when it is None (0), unlike the Number rows.
        o[f.name] = static_cast<int32_t>(p->packType);
        break;
      case Kind::Discount:
        // Kept as text, which the reader passes through TextOf unchanged and parses as a float.
        if (p->discount != 0) o[f.name] = core::NumberText::FormatFloat(p->discount);
        break;
      case Kind::Rewards:
        if (p->RewardsContainer && p->RewardsContainer->Count() > 0) o[f.name] = p->RewardsContainer->ToString();
        break;
      case Kind::HasShow:
        if (p->_hasShow) o[f.name] = true;
        break;
      case Kind::ShowEndDate:
        // MinValue means that no window has been set, so it is left out and comes back as the
        // default.
        if (p->ShowEndDate != engine::DateTimeOffset::MinValue()) o[f.name] = p->ShowEndDate.UtcTicks();
        break;
    }
  }
  return o;
}

InAppMessagePackPtr InAppMessagePackDataJsonConverter::ReadJson(const nlohmann::json& token) {
  if (!token.is_object()) return nullptr;
  auto member = [&](const char* name) -> std::optional<std::string> {
    auto it = token.find(name);
    if (it == token.end()) return std::nullopt;
    return TextOf(*it);
  };
  auto version = member("version");
  int32_t ignored = 0;
  // The version must parse as an int32, but its value is not compared with the current one, so
  // records of other versions load too.
  if (!version || !core::NumberText::TryParseInt32(*version, ignored)) return nullptr;
  auto id = member("id");
  if (!id) return nullptr;

  auto p = std::make_shared<InAppMessagePackData>();
  p->id = *id;
  // A field that is missing or does not read keeps its default.
  for (const Field& f : kFields) {
    auto v = member(f.name);
    if (!v) continue;
    switch (f.kind) {
      case Kind::Text:
        p.get()->*f.text = *v;
        break;
      case Kind::Number: {
        int32_t n = 0;
        if (core::NumberText::TryParseInt32(*v, n)) p.get()->*f.number = n;
        break;
      }
      case Kind::PackType: {
        int32_t kind = 0;
        if (core::NumberText::TryParseInt32(*v, kind)) p->packType = static_cast<InAppMessagePackType>(kind);
        break;
      }
      case Kind::Discount: {
        float discount = 0;
        if (core::NumberText::TryParseFloat(*v, discount)) p->discount = discount;
        break;
      }
      case Kind::Rewards:
        p->RewardsContainer = RewardPackContainer::ToContainer(*v);
        break;
      case Kind::HasShow: {
        bool shown = false;
        if (ReadBool(*v, shown)) p->_hasShow = shown;
        break;
      }
      case Kind::ShowEndDate: {
        int64_t ticks = 0;
        // Ticks outside the range of a date are refused and the end date stays MinValue. If such a
        // record also has hasShow set, LoadCurrentPack then treats it as expired.
        if (core::NumberText::TryParseInt64(*v, ticks) && ticks >= 0 && ticks <= engine::DateTime::MaxTicks)
          p->ShowEndDate = engine::DateTimeOffset(ticks, engine::TimeSpan(0));
        break;
      }
    }
  }
  return p;
}
