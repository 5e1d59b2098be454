// Remote overrides of the item catalogue ("object_config").
#include <stdexcept>

#include "board/model/BoardServices.h"
#include "board/model/MergeItemDefinition.h"
#include "core/BoardText.h"
#include "core/CustomJSON.h"
#include "core/LogUtils.h"
#include "engine/Debug.h"

using BoardText::Split;
using BoardText::TryInt;
using Sorvex::Utils::CustomJSON;
using Sorvex::Utils::JSONNode;

// Compares dotted versions number by number over at most four parts, so a fifth part has no
// effect. Returns false, with result 0, when a string is empty or a compared part is not an
// integer. When one version runs out of parts first it counts as the lower one: "1.2" against
// "1.2.0" gives -1, not equality.
bool TryCompareAppVersion(const std::string& a, const std::string& b, int32_t& result) {
  result = 0;
  if (a.empty() || b.empty()) return false;
  auto pa = Split(a, '.');
  auto pb = Split(b, '.');
  for (size_t i = 0; i < 4; ++i) {
    bool hasA = i < pa.size(), hasB = i < pb.size();
    if (!hasA && !hasB) break;
    // Decided before parsing, so the extra part of the longer version is never read as a number.
    if (hasA != hasB) {
      result = hasA ? 1 : -1;
      return true;
    }
    int32_t x = 0, y = 0;
    if (!TryInt(pa[i], x) || !TryInt(pb[i], y)) {
      result = 0;
      return false;
    }
    if (x != y) {
      result = x < y ? -1 : 1;
      return true;
    }
  }
  result = 0;
  return true;
}

namespace {

// Decides whether a group's key covers the running app version. A key is "all" or an operator and
// a version joined by one underscore: with app 1.4.0, "less_1.5.0" compares 4 with 5, gets -1 and
// applies. A key with more or fewer than two pieces, or with a version that can't be compared,
// leaves its group out.
bool GroupApplies(const std::string& key, const std::string& appVersion) {
  if (key == "all") return true;
  auto parts = Split(key, '_');
  if (parts.size() != 2) return false;
  int32_t cmp = 0;
  if (!TryCompareAppVersion(appVersion, parts[1], cmp)) return false;
  if (parts[0] == "equal") return cmp == 0;
  if (parts[0] == "less") return cmp < 0;
  if (parts[0] == "greater") return cmp > 0;
  return true;
}

// The overrides are staged on copies so that a pass that fails half-way changes nothing.
struct Staging {
  // Holds the live record next to its edited copy; the live one stays untouched until Commit.
  std::vector<std::pair<std::shared_ptr<MergeItemDefinition>, MergeItemDefinition>> changed;  // original, copy
  std::vector<std::shared_ptr<MergeItemDefinition>> added;

  // Gives the working record for a name: one already staged, else a copy of the catalogue's
  // record, else a new one. Because staged records are searched first, a row for the same item in
  // a later group builds on the earlier group's edits. Use the reference before the next Get,
  // since growing the vector can move the copies.
  MergeItemDefinition& Get(const std::string& name) {
    for (auto& [orig, copy] : changed)
      if (orig->PrefabName == name) return copy;
    for (auto& d : added)
      if (d->PrefabName == name) return *d;
    if (auto orig = MergeItemDefinition::Find(name)) {
      changed.emplace_back(orig, *orig);
      return changed.back().second;
    }
    auto d = std::make_shared<MergeItemDefinition>();
    d->PrefabName = name;
    added.push_back(d);
    return *d;
  }
  // Existing records are assigned in place rather than replaced, so holders of the shared pointer
  // see the new values. New records enter the catalogue here and not before.
  void Commit() {
    for (auto& [orig, copy] : changed) *orig = copy;
    for (auto& d : added) MergeItemDefinition::TotalDefinitionsDict().Set(d->PrefabName, d);
  }
};

// Overlays one row on a staged record. A column that is absent leaves its field alone, and the
// null check runs over the whole row before the first write, which also lets the column reader
// dereference its node without a test.
void ApplyRow(MergeItemDefinition& d, const JSONNode& row) {
  if (!row || !row->isDict()) throw std::runtime_error("row override is not an object");
  // A JSON null (an absent node) anywhere in the row stops the pass.
  for (auto& [col, value] : *row->dict())
    if (!value || value->isNull()) throw std::runtime_error("null value in column " + col);
  // True means the column is present, even when its text is empty; callers that need a number or a
  // name test the text themselves.
  auto text = [&](const char* col, std::string& out) -> bool {
    const JSONNode* slot = row->dict()->Find(col);
    if (!slot) return false;
    out = (*slot)->s();
    return true;
  };
  std::string t;
  // Text that does not parse as an integer keeps the field's present value.
  auto intField = [&](const char* col, int32_t& field) {
    int32_t v = 0;
    if (text(col, t) && TryInt(t, v)) field = v;
  };
  // Only the exact text "x" sets the flag; other text, including an empty one, clears it.
  auto mark = [&](const char* col, bool& field) {
    if (text(col, t)) field = t == "x";
  };
  auto reward = [&](const char* col, MergeRewardItem& field) {
    MergeRewardItem r;
    if (!text(col, t)) return;
    if (MergeRewardItem::TryParseMergeRewardItem(t, r))
      field = r;
    else if (!t.empty())
      engine::Debug::LogError("[MergeItemRemoteConfig] item " + BoardText::Printable(d.PrefabName) + ": " + col +
                              " \"" + BoardText::Printable(t) +
                              "\" is not a reward (name,count); the item keeps its own");
  };

  if (text("Pond", t)) d.ReadPond(t);
  intField("Level", d.Level);
  int32_t rarity = 0;
  if (text("Rarity", t) && TryInt(t, rarity)) d.RarityType = static_cast<ItemRarityType>(rarity);
  reward("PrefabUnlockReward", d.BookUnlockReward);
  if (text("Categories", t)) {
    // Parsed into a local first, so an unknown category name keeps the item's own.
    MergeItemCategoryType c{};
    if (TryParseCategory(t, c)) d.CategoryType = c;
  }
  if (text("WindowType", t)) {
    MergeItemWindowType w{};
    if (TryParseWindowType(t, w)) d.WindowType = w;
  }
  if (text("AutomaticOutput", t)) d.autoSpawnPrefab = t;
  mark("CanSelect", d.CanSelect);
  mark("CanMove", d.CanMove);
  mark("CanMerge", d.CanMerge);
  mark("NeedEnergy", d.NeedEnergy);
  intField("PriceCoins", d.PriceCoins);
  intField("PriceGems", d.PriceGems);
  intField("SellValue", d.SellValue);
  intField("DupeCost", d.BubbleUnlockCost);
  intField("unlockcost", d.UnLockCost);
  if (text("DefaultOutput", t)) d.MergeOutputPrefab = t;
  intField("Hierarchy", d.Hierarchy);
  int32_t pct = 0;
  if (text("Bubble_equl", t) && TryInt(t, pct)) d.BubbleEqul = static_cast<float>(pct);
  intField("BubbleBreakTime", d.DieTime);
  if (text("BubbleDieCoin", t)) d.BubbleDieOutputPrefab = t;
  intField("BoxOpenTime", d.BoxOpenTime);
  if (text("FixdSpawn", t)) d.fixedSpawnList = MergeItemDefinition::ParseFixedSpawn(t);
  intField("ResetCDCost", d.FinishChargeCost);
  if (text("CreateCount", t)) d.ReadCreateCount(t);
  intField("ShopRandomBagID", d.ShopRandomBagID);
  if (text("SameKind", t)) d.SameKind = t;
  intField("GemsRandomBagID", d.GemsRandomBagID);
  intField("CoinsRandomBagID", d.CoinsRandomBagID);
  if (text("LoopTime", t)) d.ReadLoopTime(t);
  if (text("LoopCD", t)) d.ReadLoopCD(t);
  if (text("DieCreate", t)) d.DieCreatePrefab = t;
  // Origin is merged by position, not replaced. An empty piece keeps the entry at its index:
  // "a;;c" over [x, y] gives [a, y, c]. Past the end of the list pieces are appended, so over [x]
  // the same text gives [a, c]. Existing entries can't be removed this way.
  if (text("Origin", t)) {
    auto parts = Split(t, ';');
    for (size_t i = 0; i < parts.size(); ++i) {
      if (parts[i].empty()) continue;
      if (i < d.originList.size())
        d.originList[i] = parts[i];
      else
        d.originList.push_back(parts[i]);
    }
  }
  reward("Strength", d.Strength);
  if (text("Key_Name", t)) d.locKey_Name = t;
  if (text("Key_Desc", t)) d.locKey_Description = t;
  if (text("Key - Chain", t)) d.locKey_Chain = t;
  if (text("Key-Output", t)) d.locKey_Output = t;
  if (text("Parameters", t)) d.ReadParameters(t);
}

}  // namespace

// Runs the whole override text against one Staging and commits after the last row, so an error
// thrown while reading leaves the catalogue as it was. Empty text counts as success because there
// is nothing to apply; false means the error has been logged.
bool MergeItemDefinition::ApplyRemoteConfigObject(const std::string& text, const std::string& appVersion) {
  if (text.empty()) return true;
  try {
    JSONNode root = CustomJSON::Deserialize(text, false);
    if (!root || !root->isDict()) throw std::runtime_error("object_config is not an object");
    Staging staging;
    for (auto& [condition, group] : *root->dict()) {
      // Groups for other versions are skipped before their shape is checked, so a malformed one
      // does not stop the pass.
      if (!GroupApplies(condition, appVersion)) continue;
      if (!group || !group->isDict()) throw std::runtime_error("group " + condition + " is not an object");
      for (auto& [rowKey, row] : *group->dict()) {
        if (rowKey.empty()) continue;
        ApplyRow(staging.Get(rowKey), row);
      }
    }
    staging.Commit();
    return true;
  } catch (const std::exception& e) {
    Torvel::LogUtils::LogErrorToSDK("[LoadRemoteConfigObject]", e);
    return false;
  }
}

// Failing to fetch the text, or to apply it, is logged and not passed on; the caller goes on with
// the catalogue it already has.
void MergeItemDefinition::LoadRemoteConfigObject() {
  std::string text;
  try {
    text = BoardServices::RemoteConfigString("object_config");
  } catch (const std::exception& e) {
    Torvel::LogUtils::LogErrorToSDK("[LoadRemoteConfigObject]", e);
    return;
  }
  if (text.empty()) return;
  ApplyRemoteConfigObject(text, BoardServices::AppVersion());
}
