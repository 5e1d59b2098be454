/*
 * Sorts a reward into kinds by its name and converts it to and from JSON and "name,count" text. No
 * kind is stored: each query compares the name again, ignoring case, so changing the name changes
 * the kind at once. The two text readers differ in strictness, and ReadTableCell also explains a
 * refusal.
 */
#include "core/MergeRewardItem.h"

#include "core/BoardText.h"

using BoardText::EqualsIgnoreCase;
using Sorvex::Utils::CustomJSONObject;
using Sorvex::Utils::JSONNode;

bool MergeRewardItem::IsRewardGems() const {
  return !name.empty() && EqualsIgnoreCase(name, "gems");
}
bool MergeRewardItem::IsRewardCoins() const {
  return !name.empty() && EqualsIgnoreCase(name, "coins");
}
bool MergeRewardItem::IsRewardExp() const {
  return !name.empty() && EqualsIgnoreCase(name, "exp");
}
bool MergeRewardItem::IsRewardEnergy() const {
  return !name.empty() && EqualsIgnoreCase(name, "energy");
}
bool MergeRewardItem::IsNeedle() const {
  return !name.empty() && EqualsIgnoreCase(name, "needle");
}
bool MergeRewardItem::IsRewardLove() const {
  return !name.empty() && EqualsIgnoreCase(name, "love");
}
bool MergeRewardItem::IsRewardBranchPoint() const {
  return !name.empty() && EqualsIgnoreCase(name, "points");
}
bool MergeRewardItem::IsRewardSubEXP() const {
  return !name.empty() && EqualsIgnoreCase(name, "SubEXP");
}

bool MergeRewardItem::IsCurrency() const {
  // Love, points, needle and SubEXP are not counted as currency.
  return IsRewardCoins() || IsRewardEnergy() || IsRewardExp() || IsRewardGems();
}

bool MergeRewardItem::IsRewardPrefab() const {
  if (name.empty()) return false;
  // A prefab is whatever is left over, so "needle" and "SubEXP" count as prefabs;
  // ShowRewardPrefabName likewise returns those two names unchanged.
  return !(IsRewardCoins() || IsRewardEnergy() || IsRewardExp() || IsRewardGems() || IsRewardLove() ||
           IsRewardBranchPoint());
}

bool MergeRewardItem::IsValidReward() const {
  return !name.empty() && num > 0;
}

std::string MergeRewardItem::ShowRewardPrefabName() const {
  if (name.empty()) return "";
  // The lower-case copy serves the comparison only. "GEMS" gives "Icon_Reward_Gems", while a name
  // outside the list is returned with its own case.
  std::string low = BoardText::ToLower(name);
  if (low == "gems") return "Icon_Reward_Gems";
  if (low == "coins") return "Icon_Reward_Coins";
  if (low == "exp") return "Icon_Reward_Exp";
  if (low == "energy") return "Icon_Reward_Energy";
  if (low == "love") return "Icon_Reward_Love";
  if (low == "points") return "Icon_Reward_Points";
  return name;
}

std::string MergeRewardItem::ShowRewardCountTxt() const {
  return std::to_string(num);
}

JSONNode MergeRewardItem::ToJson() const {
  JSONNode o = CustomJSONObject::CreateDict();
  o->Set("name", name);
  o->Set("num", num);
  o->Set("source", source);
  return o;
}

MergeRewardItem MergeRewardItem::FromJson(const JSONNode& node) {
  MergeRewardItem r;
  if (!node || !node->isDict()) return r;
  r.name = BoardText::TextOf(BoardText::Cell(node, "name"));
  int32_t n = 0;
  // Parsing goes into n first, so a count that is missing or not an integer leaves num at 0.
  if (BoardText::TryInt(BoardText::TextOf(BoardText::Cell(node, "num")), n)) r.num = n;
  r.source = BoardText::TextOf(BoardText::Cell(node, "source"));
  return r;
}

bool MergeRewardItem::TryParseMergeRewardItem(const std::string& text, MergeRewardItem& reward) {
  // Clearing first means a failed parse leaves no earlier reward behind. For the same reason text
  // must not refer to a string inside reward.
  reward = MergeRewardItem();
  auto parts = BoardText::Split(text, ',');
  int32_t n = 0;
  // The sign of the count is not tested here: "gems,0" succeeds with num 0, though IsValidReward
  // then says no.
  if (parts.size() != 2 || parts[0].empty() || parts[1].empty() || !BoardText::TryInt(parts[1], n)) return false;
  reward = MergeRewardItem(parts[0], n);
  return true;
}

bool MergeRewardItem::ReadTableCell(const std::string& text, MergeRewardItem& reward, std::string& why) {
  reward = MergeRewardItem();
  auto parts = BoardText::Split(text, ',');
  if (parts.size() != 2 || parts[0].empty() || parts[1].empty()) {
    why = "is not \"name,count\"";
    return false;
  }
  int32_t n = 0;
  if (!BoardText::TryInt(parts[1], n)) {
    const std::string& c = parts[1];
    // TryInt gives no reason, so the characters decide. "99999999999" has only digits and is
    // reported as out of range; "3.5" or a lone "-" is reported as not a whole number.
    const bool digits =
        c.find_first_not_of("+- 0123456789") == std::string::npos && c.find_first_of("0123456789") != std::string::npos;
    why = digits ? "has a count out of range" : "has a count that is not a whole number";
    return false;
  }
  // This is the extra rule over TryParseMergeRewardItem: "gems,0" is refused here. The reason in
  // why is written only on failure.
  if (n <= 0) {
    why = "has a count that is not above 0";
    return false;
  }
  reward = MergeRewardItem(parts[0], n);
  return true;
}
