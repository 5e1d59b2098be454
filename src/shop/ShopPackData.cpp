/*
 * Converts shop stock lines to and from JSON, singly or as a list. The two directions mirror each
 * other: empty strings are written as null and read back as empty, and enums travel as their
 * numbers. Single members are read leniently, but a list is taken whole or not at all.
 */
#include "shop/ShopPackData.h"

namespace {
// A missing, null or wrongly typed member gives the fallback; the catch turns the exception that
// get throws on a type mismatch into that same result.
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
nlohmann::ordered_json Text(const std::string& s) {
  return s.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(s);
}
}  // namespace

nlohmann::ordered_json ShopPackData::ToJson() const {
  nlohmann::ordered_json rewards = nlohmann::ordered_json::array();
  for (auto& r : rewardItem)
    rewards.push_back(
        {{"name", Text(r.name)}, {"num", r.num}, {"source", Text(r.source)}, {"IsCurrency", r.IsCurrency()}});
  // The enums are stored by number, so renumbering CurrencyID or MergeLevelType would change the
  // meaning of lists already saved.
  return {{"saveID", Text(saveID)},
          {"rewardItem", rewards},
          {"countLimit", countLimit},
          {"cost", cost},
          {"currencyID", static_cast<int32_t>(currencyID)},
          {"OriginalPrice", Text(OriginalPrice)},
          {"refreshTime", refreshTime},
          {"sameKind", Text(sameKind)},
          {"todayBuyCount", todayBuyCount},
          {"MergeLevel", static_cast<int32_t>(MergeLevel)}};
}

// Input that is not an object gives a default pack rather than an error. Such a pack counts as
// sold out, since its 0 bought is already at its limit of 0.
ShopPackData ShopPackData::FromJson(const nlohmann::json& j) {
  ShopPackData p;
  if (!j.is_object()) return p;
  p.saveID = Member<std::string>(j, "saveID", "");
  // Reward entries that are not objects are skipped. IsCurrency is not read back, as it is asked
  // of the reward item itself when writing.
  if (auto it = j.find("rewardItem"); it != j.end() && it->is_array())
    for (auto& r : *it)
      if (r.is_object())
        p.rewardItem.emplace_back(Member<std::string>(r, "name", ""), Member<int32_t>(r, "num", 0),
                                  Member<std::string>(r, "source", ""));
  p.countLimit = Member<int32_t>(j, "countLimit", 0);
  p.cost = Member<int32_t>(j, "cost", 0);
  p.currencyID = static_cast<CurrencyID>(Member<int32_t>(j, "currencyID", 0));
  p.OriginalPrice = Member<std::string>(j, "OriginalPrice", "");
  p.refreshTime = Member<int64_t>(j, "refreshTime", 0);
  p.sameKind = Member<std::string>(j, "sameKind", "");
  p.todayBuyCount = Member<int32_t>(j, "todayBuyCount", 0);
  p.MergeLevel = static_cast<MergeLevelType>(Member<int32_t>(j, "MergeLevel", 0));
  return p;
}

std::string ShopPackData::ListToJson(const std::vector<ShopPackData>& list) {
  nlohmann::ordered_json a = nlohmann::ordered_json::array();
  for (auto& p : list) a.push_back(p.ToJson());
  return a.dump();
}

bool ShopPackData::ListFromJson(const std::string& text, std::vector<ShopPackData>& out) {
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (!j.is_array()) return false;
  std::vector<ShopPackData> list;
  for (auto& e : j) {
    // One element that is not an object rejects the whole list, because FromJson would otherwise
    // turn it into a default pack.
    if (!e.is_object()) return false;
    list.push_back(FromJson(e));
  }
  // Assigned only after every element has passed, which keeps `out` unchanged on each failing
  // path.
  out = std::move(list);
  return true;
}
