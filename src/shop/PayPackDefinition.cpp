/*
 * Keeps the real-money packs and converts them to and from the JSON in which lists of them are
 * stored. Packs enter the shared registry by two routes: Init reads them from the table, and
 * Create builds one in code and passes it to Register. On both routes the first pack to take a
 * save id keeps it. Packs read back by FromJson are separate objects and are not registered, so
 * Find does not return them.
 */
#include "shop/PayPackDefinition.h"

#include "core/BoardText.h"
#include "core/Resettable.h"
#include "engine/Debug.h"
#include "game/GameConfig.h"

namespace {
// `defs` holds table rows only, while `map` also holds packs registered from code. A table pack is
// the same shared object in both, so a change made through one shows in the other.
struct Registry {
  std::vector<std::shared_ptr<PayPackDefinition>> defs;
  OrderedDict<std::shared_ptr<PayPackDefinition>> map;
  bool registered = false;
};
Registry& R() {
  static Registry r;
  core::EnsureReset(&r, r.registered, [] {
    R().defs.clear();
    R().map.Clear();
  });
  return r;
}

// Text that is not a whole number gives 0, so a PayID of 0 can mean that the id text was empty or
// not numeric.
int32_t PayIdOf(const std::string& text) {
  int32_t v = 0;
  return BoardText::TryInt(text, v) ? v : 0;
}

// A bad item is named with its pack and left out; the pack keeps its other rewards.
std::vector<MergeRewardItem> ReadRewards(const std::string& cell, const std::string& saveId) {
  std::vector<MergeRewardItem> out;
  if (cell.empty()) return out;
  for (auto& entry : BoardText::Split(cell, ';')) {
    if (entry.empty()) continue;  // a trailing ";"
    MergeRewardItem r;
    std::string why;
    // The reader fills `why` with the reason for a refusal, which goes into the log beside the
    // pack and the entry.
    if (MergeRewardItem::ReadTableCell(entry, r, why))
      out.push_back(r);
    else
      engine::Debug::LogError("[PayPackDefinition.Init] pack " + BoardText::Printable(saveId) + ": Default Reward \"" +
                              BoardText::Printable(entry) + "\" " + why + "; it is left out");
  }
  return out;
}

// Reads one member leniently: a missing key, a null or a value of the wrong type gives the
// fallback. The catch is needed because get throws on a type mismatch, and one odd member should
// not lose the whole pack.
template <class T>
T Member(const nlohmann::json& j, const char* key, T fallback) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return fallback;
  try {
    return it->get<T>();
  } catch (...) {
    return fallback;
  }
}
}  // namespace

// Only fills the fields; registering is left to Create. SaveID, PayID and Cost belong to the base
// class, so they are assigned in the body rather than in an initializer list.
PayPackDefinition::PayPackDefinition(std::string saveId, std::string payIdText, std::vector<MergeRewardItem> rewards,
                                     float price, std::string prePriceText, int64_t refreshTimeUnix,
                                     std::string kindKey) {
  SaveID = std::move(saveId);
  UnityID = std::move(payIdText);
  // Reads UnityID and not the parameter, whose text was moved away on the line before.
  PayID = PayIdOf(UnityID);
  RewardItems = std::move(rewards);
  Cost = price;
  prePrice = std::move(prePriceText);
  refreshTime = refreshTimeUnix;
  sameKind = std::move(kindKey);
}

std::shared_ptr<PayPackDefinition> PayPackDefinition::Create(std::string saveId, std::string payIdText,
                                                             std::vector<MergeRewardItem> rewards, float price,
                                                             std::string prePriceText, int64_t refreshTimeUnix,
                                                             std::string kindKey) {
  auto p = std::make_shared<PayPackDefinition>(std::move(saveId), std::move(payIdText), std::move(rewards), price,
                                               std::move(prePriceText), refreshTimeUnix, std::move(kindKey));
  // The result of Register is not passed on. If the save id was taken, the caller still gets its
  // new pack, but Find keeps answering the earlier one.
  Register(p);
  return p;
}

std::vector<std::shared_ptr<PayPackDefinition>>& PayPackDefinition::Definitions() {
  return R().defs;
}
OrderedDict<std::shared_ptr<PayPackDefinition>>& PayPackDefinition::DefinitionMap() {
  return R().map;
}

// Answers a shared owner, so the pack outlives a later clearing of the registry for as long as the
// caller holds it.
std::shared_ptr<PayPackDefinition> PayPackDefinition::Find(const std::string& saveId) {
  auto* p = R().map.Find(saveId);
  return p ? *p : nullptr;
}

// Adds to the map alone, so packs built in code do not appear in Definitions. A null pack and a
// taken id both give false.
bool PayPackDefinition::Register(const std::shared_ptr<PayPackDefinition>& pack) {
  if (!pack || R().map.ContainsKey(pack->SaveID)) return false;
  R().map.Set(pack->SaveID, pack);
  return true;
}

void PayPackDefinition::Init() {
  Init(GameConfig::GetConfig(k_DataResourceFileName));
}

// Adds to the registry without clearing it first, so a pack registered earlier keeps its save id
// and a table row with the same id is left out.
void PayPackDefinition::Init(const Sorvex::Utils::JSONNode& table) {
  auto* rows = GameConfig::Rows(table);
  if (!rows) return;
  for (auto& [key, row] : rows->entries()) {
    bool apple = false;
    GameConfig::Cell(row, "AppleID", &apple);
    // A row is skipped unless it has an AppleID column, shown either by the flag from Cell or by
    // the key being present in the row.
    if (!apple && !(row && row->isDict() && row->dict()->Find("AppleID"))) continue;
    auto p = std::make_shared<PayPackDefinition>();
    p->SaveID = GameConfig::Cell(row, "Save ID");
    p->UnityID = GameConfig::Cell(row, "Unity ID");
    p->PayID = PayIdOf(p->UnityID);
    p->RewardItems = ReadRewards(GameConfig::Cell(row, "Default Reward"), p->SaveID);
    p->GooglePlayProductID = GameConfig::Cell(row, "GooglePlayID");
    p->AppleProductID = GameConfig::Cell(row, "Save");
    BoardText::TryInt(GameConfig::Cell(row, "Subscription Days"), p->SubscriptionDays);
    // Any text in this cell turns the limit on, whatever it says; an empty cell leaves it off.
    p->LimitToOne = !GameConfig::Cell(row, "Limite to One").empty();
    p->iconPrefab = GameConfig::Cell(row, "Icon Prefab");
    p->ParticleOnBuy = GameConfig::Cell(row, "Particle on Buy");
    float f = 0;
    // Parsed into a local first, so a cell that does not parse leaves Cost at its default.
    if (BoardText::TryFloat(GameConfig::Cell(row, "Cost"), f)) p->Cost = f;
    p->AnalyticsName = GameConfig::Cell(row, "Analytics Name");
    p->OutlineType = GameConfig::Cell(row, "Outline Type");
    p->locKey_Tips = GameConfig::Cell(row, "Key - Tips");
    // Checked before either container is touched, so that `defs` and `map` agree on which table
    // row owns the id.
    if (R().map.ContainsKey(p->SaveID)) {
      engine::Debug::LogError("[PayPackDefinition.Init] Save ID " + p->SaveID + " repeats; the later row is left out");
      continue;
    }
    R().defs.push_back(p);
    R().map.Set(p->SaveID, p);
  }
}

// Writes part of the pack: the store product ids, SubscriptionDays, ParticleOnBuy, AnalyticsName,
// OutlineType and locKey_Tips are not stored and come back as defaults. IsCurrency is written for
// readers of the JSON, but FromJson does not use it.
nlohmann::ordered_json PayPackDefinition::ToJson() const {
  nlohmann::ordered_json rewards = nlohmann::ordered_json::array();
  for (auto& r : RewardItems)
    rewards.push_back({{"name", r.name},
                       {"num", r.num},
                       {"source", r.source.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(r.source)},
                       {"IsCurrency", r.IsCurrency()}});
  // An empty string is stored as null, which Member turns back into an empty string on reading.
  auto text = [](const std::string& s) { return s.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(s); };
  return {{"SaveID", text(SaveID)},
          {"PayID", PayID},
          {"Cost", Cost},
          {"UnityID", text(UnityID)},
          {"RewardItems", rewards},
          {"LimitToOne", LimitToOne},
          {"iconPrefab", text(iconPrefab)},
          {"prePrice", text(prePrice)},
          {"refreshTime", refreshTime},
          {"sameKind", text(sameKind)},
          {"tag", text(tag)},
          {"payType", text(payType)}};
}

// Gives null for anything but an object. Within an object, each member falls back by itself, so
// partly filled data still yields a pack.
std::shared_ptr<PayPackDefinition> PayPackDefinition::FromJson(const nlohmann::json& j) {
  if (!j.is_object()) return nullptr;
  auto p = std::make_shared<PayPackDefinition>();
  p->SaveID = Member<std::string>(j, "SaveID", "");
  p->UnityID = Member<std::string>(j, "UnityID", "");
  // UnityID must be read first because it supplies the fallback: with UnityID "120" and no PayID,
  // the result is 120.
  p->PayID = Member<int32_t>(j, "PayID", PayIdOf(p->UnityID));
  p->Cost = Member<float>(j, "Cost", 0.f);
  if (auto it = j.find("RewardItems"); it != j.end() && it->is_array())
    for (auto& r : *it)
      if (r.is_object())
        p->RewardItems.emplace_back(Member<std::string>(r, "name", ""), Member<int32_t>(r, "num", 0),
                                    Member<std::string>(r, "source", ""));
  p->LimitToOne = Member<bool>(j, "LimitToOne", false);
  p->iconPrefab = Member<std::string>(j, "iconPrefab", "");
  p->prePrice = Member<std::string>(j, "prePrice", "");
  p->refreshTime = Member<int64_t>(j, "refreshTime", 0);
  p->sameKind = Member<std::string>(j, "sameKind", "");
  p->tag = Member<std::string>(j, "tag", "");
  p->payType = Member<std::string>(j, "payType", "");
  return p;
}

// Null entries are dropped, so the stored array can be shorter than the list.
std::string PayPackDefinition::ListToJson(const std::vector<std::shared_ptr<PayPackDefinition>>& list) {
  nlohmann::ordered_json a = nlohmann::ordered_json::array();
  for (auto& p : list)
    if (p) a.push_back(p->ToJson());
  return a.dump();
}

bool PayPackDefinition::ListFromJson(const std::string& text, std::vector<std::shared_ptr<PayPackDefinition>>& out) {
  // With exceptions turned off, broken text gives a discarded value, which is not an array and so
  // fails the next test.
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (!j.is_array()) return false;
  std::vector<std::shared_ptr<PayPackDefinition>> list;
  // An element that is not an object is skipped and the rest are kept. An empty array is a success
  // and empties `out`.
  for (auto& e : j)
    if (auto p = FromJson(e)) list.push_back(p);
  out = std::move(list);
  return true;
}
