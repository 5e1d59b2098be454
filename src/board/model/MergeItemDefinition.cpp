/*
 * Builds the item catalogue from table rows and answers lookups by asset name and category.
 * LoadDefinition passes each named row to ReadRow, applies the remote overrides, then links items
 * to their chains. ReadRow settles the category before it reads the columns whose target field
 * depends on it. A numeric cell that is absent or does not convert leaves the field's default, so
 * one bad cell does not cost the whole row. The catalogue, the category lists and the read flag
 * are function-local statics, each registered with a reset action.
 */
#include "board/model/MergeItemDefinition.h"

#include "board/model/BoardServices.h"
#include "board/model/MergeItemChain.h"
#include "board/model/StoreManager.h"
#include "core/BoardText.h"
#include "core/Resettable.h"
#include "engine/Debug.h"

using BoardText::Cell;
using BoardText::Split;
using BoardText::TextOf;
using BoardText::TryInt;
using Sorvex::Utils::JSONNode;

namespace {

// The position in this list is the enum value, so the order must follow MergeItemCategoryType:
// "boxed" at index 4 becomes boxed = 4. Add new names at the place of their number.
const char* const kCategoryNames[] = {
    "simple",  "container",  "consumable",  "finiteContainer", "boxed",      "opened",   "produced",
    "wake",    "dualSkills", "modelSwitch", "booster",         "timeBoster", "taskBox",  "universal",
    "splitUp", "used",       "clean",       "swallowC",        "swallowZ",   "swallowT", "swallowF"};
// Indexed by MergeItemWindowType in the same way, for example "rare" at index 4.
const char* const kWindowNames[] = {"universal", "count", "output", "special", "rare", "showBG"};

// N is deduced from the array, so a longer name list needs no change here. Names match exactly,
// including case; other text is tried as a number, which is not compared with the length of the
// list.
template <size_t N>
bool ParseEnum(const std::string& text, const char* const (&names)[N], int32_t& out) {
  for (size_t i = 0; i < N; ++i)
    if (text == names[i]) {
      out = static_cast<int32_t>(i);
      return true;
    }
  return TryInt(text, out);
}

}  // namespace

// On failure out is left untouched, which lets ReadRow keep the default category.
bool TryParseCategory(const std::string& text, MergeItemCategoryType& out) {
  int32_t v = 0;
  if (!ParseEnum(text, kCategoryNames, v)) return false;
  out = static_cast<MergeItemCategoryType>(v);
  return true;
}

bool TryParseWindowType(const std::string& text, MergeItemWindowType& out) {
  int32_t v = 0;
  if (!ParseEnum(text, kWindowNames, v)) return false;
  out = static_cast<MergeItemWindowType>(v);
  return true;
}

const char* CategoryName(MergeItemCategoryType c) {
  // A negative value turns into a huge size_t, so the single upper bound test below covers both
  // ends.
  auto i = static_cast<size_t>(c);
  return i < std::size(kCategoryNames) ? kCategoryNames[i] : "";
}

// The halving happens on read and the field keeps the table value, so a change of IsPay shows at
// the next call. 45 seconds becomes 22, and 1 becomes 0.
int32_t MergeItemDefinition::ChargeLoopCDSecond() const {
  return BoardServices::IsPay() ? _chargeLoopCDSecond / 2 : _chargeLoopCDSecond;
}

int32_t MergeItemDefinition::ChargeLoopCDSecond_Auto() const {
  return BoardServices::IsPay() ? _chargeLoopCDSecond_Auto / 2 : _chargeLoopCDSecond_Auto;
}

std::string MergeItemDefinition::ItemDescription() const {
  return locKey_Description.empty() ? std::string() : BoardServices::Localize(locKey_Description);
}

// Asked anew on each call and converted by number, so the values from BoardServices must use the
// numbering of MergeItemDiscoveryState.
MergeItemDiscoveryState MergeItemDefinition::m_discoveryState() const {
  return static_cast<MergeItemDiscoveryState>(BoardServices::DiscoveryState(PrefabName));
}

OrderedDict<std::shared_ptr<MergeItemDefinition>>& MergeItemDefinition::TotalDefinitionsDict() {
  static OrderedDict<std::shared_ptr<MergeItemDefinition>> d;
  static bool registered = false;
  // The action can name d without capturing it because d is static. Clearing releases the
  // catalogue's references only; a definition still held elsewhere by shared_ptr lives on.
  core::EnsureReset(&d, registered, [] { d.Clear(); });
  return d;
}

std::map<MergeItemCategoryType, std::vector<std::shared_ptr<MergeItemDefinition>>>&
MergeItemDefinition::TotalCategoryObjects() {
  static std::map<MergeItemCategoryType, std::vector<std::shared_ptr<MergeItemDefinition>>> d;
  static bool registered = false;
  core::EnsureReset(&d, registered, [] { d.clear(); });
  return d;
}

// Hands out a shared reference, so the result stays valid even if the catalogue is cleared
// afterwards.
std::shared_ptr<MergeItemDefinition> MergeItemDefinition::Find(const std::string& prefabName) {
  auto* d = TotalDefinitionsDict().Find(prefabName);
  return d ? *d : nullptr;
}

void MergeItemDefinition::LoadDefinition() {
  LoadDefinition(BoardServices::GetConfig(k_DataResourceFileName));
}

bool& MergeItemDefinition::TableRead() {
  static bool read = false;
  static bool registered = false;
  core::EnsureReset(&read, registered, [] { read = false; });
  return read;
}

void MergeItemDefinition::LoadDefinition(const JSONNode& table) {
  // Set on both outcomes, so a load without rows also turns an earlier true back to false. The
  // overrides and the chain pass below still run then.
  TableRead() = BoardText::SheetRows(table) != nullptr;
  if (auto* rows = BoardText::SheetRows(table)) {
    for (auto& [key, row] : *rows) {
      // The name is the catalogue key, so a row without that cell cannot be stored and is skipped.
      if (!Cell(row, "PrefabName")) continue;
      auto def = ReadRow(row);
      // A repeated asset name keeps its first place and takes the later row.
      TotalDefinitionsDict().Set(def->PrefabName, def);
    }
  }
  // Must come before the loop, which copies Level and reads locKey_Chain; a later override of
  // either would not reach the chain data.
  LoadRemoteConfigObject();
  for (auto& [name, def] : TotalDefinitionsDict()) {
    // Items without a chain key keep ChainPosition -1 and a null ChainObj.
    if (def->locKey_Chain.empty()) continue;
    def->ChainPosition = def->Level;
    def->ChainObj = MergeItemChain::AddToChain(def.get());
  }
}

namespace {

// The row being read, for naming a cell that does not convert.
std::string gRowName;

// Every item row is read at start: the cells are read in place.
void ReadInt(const JSONNode& row, const char* col, int32_t& field) {
  // An absent cell or an empty text keeps the default silently; only text that is present and not
  // a number is logged.
  if (const auto* c = BoardText::CellIn(row, col)) {
    int32_t v = 0;
    if (BoardText::TryIntIn(c, v)) {
      field = v;
      return;
    }
    // The returned view may point into scratch, so scratch has to outlive every use of text.
    std::string scratch;
    const std::string_view text = BoardText::TextIn(c, scratch);
    if (!text.empty())
      engine::Debug::LogError("[MergeItemDefinition] MergeObjectConfig, item " + gRowName + ": " + col + " \"" +
                              BoardText::Printable(text) + "\" is not a whole number; " + std::to_string(field) +
                              " is used");
  }
}
void ReadText(const JSONNode& row, const char* col, std::string& field) {
  std::string scratch;
  if (const auto* c = BoardText::CellIn(row, col)) field = BoardText::TextIn(c, scratch);
}
// Only a lower-case "x" counts as set. Any other text in a present cell writes false, while an
// absent cell leaves the field alone.
void ReadMark(const JSONNode& row, const char* col, bool& field) {
  std::string scratch;
  if (const auto* c = BoardText::CellIn(row, col)) field = BoardText::TextIn(c, scratch) == "x";
}
void ReadWord(const JSONNode& row, const char* col, bool& field) {
  std::string scratch;
  if (const auto* c = BoardText::CellIn(row, col))
    field = BoardText::EqualsIgnoreCase(BoardText::TextIn(c, scratch), "true");
}
void ReadReward(const JSONNode& row, const char* col, MergeRewardItem& field) {
  if (auto c = Cell(row, col)) {
    // Parsed into a temporary so that a failed parse cannot leave the field half written.
    MergeRewardItem r;
    if (MergeRewardItem::TryParseMergeRewardItem(TextOf(c), r)) field = r;
  }
}

// Split forms: part 1 and part 2 to two fields; a part that does not parse leaves its field.
void ReadPair(const std::string& text, int32_t& first, int32_t& second) {
  // "10;3" sets both fields, "10" only the first, and parts after the second are ignored.
  auto parts = Split(text, ';');
  int32_t v = 0;
  if (parts.size() >= 1 && TryInt(parts[0], v)) first = v;
  if (parts.size() >= 2 && TryInt(parts[1], v)) second = v;
}

}  // namespace

// "a,2;b" yields the single entry a with count 2 and one log line, which quotes the whole text and
// not just the bad part.
std::vector<MergeRewardItem> MergeItemDefinition::ParseFixedSpawn(const std::string& text) {
  std::vector<MergeRewardItem> list;
  if (text.empty()) return list;
  for (auto& part : Split(text, ';')) {
    auto pieces = Split(part, ',');
    int32_t n = 0;
    if (pieces.size() == 2 && TryInt(pieces[1], n))
      list.emplace_back(pieces[0], n);
    else
      engine::Debug::LogError("data error！" + text);
  }
  return list;
}

void MergeItemDefinition::ReadPond(const std::string& text) {
  if (CategoryType == MergeItemCategoryType::modelSwitch) {
    auto parts = Split(text, ';');
    // Both ids are taken together or not at all: a modelSwitch text with a single part changes
    // nothing.
    if (parts.size() >= 2) {
      ModelSwitchPondID1 = parts[0];
      ModelSwitchPondID2 = parts[1];
    }
  } else {
    PondId = text;
  }
}

// CategoryType must already be set, since it picks the target. "6;2" gives a dualSkills item 6 per
// charge and 2 per automatic charge, whereas produced and swallowZ take one number into the _Auto
// field.
void MergeItemDefinition::ReadCreateCount(const std::string& text) {
  int32_t v = 0;
  switch (CategoryType) {
    case MergeItemCategoryType::dualSkills:
      ReadPair(text, CanSpawnCountByOneCharge, CanSpawnCountByOneCharge_Auto);
      break;
    case MergeItemCategoryType::modelSwitch:
      ReadPair(text, ModelSwitchSpawnCount1, ModelSwitchSpawnCount2);
      break;
    case MergeItemCategoryType::produced:
    case MergeItemCategoryType::swallowZ:
      if (TryInt(text, v)) CanSpawnCountByOneCharge_Auto = v;
      break;
    default:
      if (TryInt(text, v)) CanSpawnCountByOneCharge = v;
  }
}

// Unlike in ReadCreateCount, modelSwitch has no case of its own here and reads one number into
// TotalChargeCount.
void MergeItemDefinition::ReadLoopTime(const std::string& text) {
  int32_t v = 0;
  switch (CategoryType) {
    case MergeItemCategoryType::dualSkills:
      ReadPair(text, TotalChargeCount, TotalChargeCount_Auto);
      break;
    case MergeItemCategoryType::produced:
    case MergeItemCategoryType::swallowZ:
      if (TryInt(text, v)) TotalChargeCount_Auto = v;
      break;
    default:
      if (TryInt(text, v)) TotalChargeCount = v;
  }
}

// Stores the unhalved seconds; readers should go through ChargeLoopCDSecond and
// ChargeLoopCDSecond_Auto.
void MergeItemDefinition::ReadLoopCD(const std::string& text) {
  int32_t v = 0;
  switch (CategoryType) {
    case MergeItemCategoryType::dualSkills:
      ReadPair(text, _chargeLoopCDSecond, _chargeLoopCDSecond_Auto);
      break;
    case MergeItemCategoryType::produced:
    case MergeItemCategoryType::swallowZ:
      if (TryInt(text, v)) _chargeLoopCDSecond_Auto = v;
      break;
    default:
      if (TryInt(text, v)) _chargeLoopCDSecond = v;
  }
}

// One column with two meanings: the switch time for modelSwitch, the speed-up seconds for all
// other categories.
void MergeItemDefinition::ReadParameters(const std::string& text) {
  int32_t v = 0;
  if (!TryInt(text, v)) return;
  if (CategoryType == MergeItemCategoryType::modelSwitch)
    ModelSwitchCDTime = v;
  else
    SpeedUpSenconds = v;
}

std::shared_ptr<MergeItemDefinition> MergeItemDefinition::ReadRow(const JSONNode& row) {
  auto d = std::make_shared<MergeItemDefinition>();
  int32_t rarity = 0;
  // Set before the first ReadInt, whose log message names the item by it.
  gRowName = TextOf(Cell(row, "PrefabName"));
  ReadInt(row, "ItemID", d->ItemId);
  ReadInt(row, "ContainerChain", d->ContainerChainLevel);
  ReadInt(row, "Level", d->Level);
  if (auto c = Cell(row, "Rarity"); c && TryInt(TextOf(c), rarity)) d->RarityType = static_cast<ItemRarityType>(rarity);
  ReadInt(row, "Hierarchy", d->Hierarchy);
  ReadInt(row, "PriceCoins", d->PriceCoins);
  ReadInt(row, "PriceGems", d->PriceGems);
  ReadInt(row, "SellValue", d->SellValue);
  ReadInt(row, "Dupe Cost", d->BubbleUnlockCost);
  ReadInt(row, "unlockcost", d->UnLockCost);
  ReadInt(row, "BubbleBreakTime", d->DieTime);
  ReadInt(row, "BoxOpenTime", d->BoxOpenTime);
  ReadInt(row, "ResetCDCost", d->FinishChargeCost);
  ReadInt(row, "ShopRandomBagID", d->ShopRandomBagID);
  ReadInt(row, "GemsRandomBagID", d->GemsRandomBagID);
  ReadInt(row, "CoinsRandomBagID", d->CoinsRandomBagID);
  if (auto c = Cell(row, "Bubble_equl")) {
    float f = 0;
    if (BoardText::TryFloat(TextOf(c), f)) d->BubbleEqul = f;
  }

  ReadText(row, "PrefabName", d->PrefabName);
  ReadText(row, "AutomaticOutput", d->autoSpawnPrefab);
  ReadText(row, "Default Output", d->MergeOutputPrefab);
  ReadText(row, "BubbleDieCoin", d->BubbleDieOutputPrefab);
  ReadText(row, "SameKind", d->SameKind);
  ReadText(row, "DieCreate", d->DieCreatePrefab);
  ReadText(row, "Key - Name", d->locKey_Name);
  ReadText(row, "Key - Desc", d->locKey_Description);
  ReadText(row, "Key - Chain", d->locKey_Chain);
  ReadText(row, "Key-GiftName", d->KeyGiftName);
  ReadText(row, "Key-Output", d->locKey_Output);

  // Comes before the category-dependent columns at the end. The list receives the same object that
  // is still being filled, so later cells show there too. An item whose category does not parse
  // stays simple but is not listed.
  if (auto c = Cell(row, "Categories")) {
    MergeItemCategoryType cat{};
    if (TryParseCategory(TextOf(c), cat)) {
      d->CategoryType = cat;
      TotalCategoryObjects()[cat].push_back(d);
    }
  }
  if (auto c = Cell(row, "WindowType")) {
    MergeItemWindowType w{};
    if (TryParseWindowType(TextOf(c), w)) d->WindowType = w;
  }

  ReadMark(row, "Can Select", d->CanSelect);
  ReadMark(row, "Can Move", d->CanMove);
  ReadMark(row, "Can Merge", d->CanMerge);
  ReadMark(row, "NeedEnergy", d->NeedEnergy);
  ReadWord(row, "LightningDisplay", d->NeedShowChargeIcon);
  ReadWord(row, "StarDisplay", d->NeedShowParticle);
  ReadWord(row, "OutputDisplay", d->NeedShowSpawnEffect);
  ReadWord(row, "IllustrationJoin", d->NeedJoinCollection);

  ReadReward(row, "PrefabUnlockReward", d->BookUnlockReward);
  ReadReward(row, "Strength", d->Strength);

  if (auto c = Cell(row, "FixdSpawn")) d->fixedSpawnList = ParseFixedSpawn(TextOf(c));
  if (auto c = Cell(row, "EatenProps")) {
    for (auto& part : Split(TextOf(c), ';')) {
      auto pieces = Split(part, ',');
      int32_t n = 0;
      // Both lists grow together, so index i in one belongs to index i in the other: "p,3;q,5"
      // gives p, q and 3, 5. A malformed part is skipped without a log line.
      if (pieces.size() == 2 && TryInt(pieces[1], n)) {
        d->swallowPondIdList.push_back(pieces[0]);
        d->swallowCountList.push_back(n);
      }
    }
  }
  if (auto c = Cell(row, "Origin"))
    for (auto& part : Split(TextOf(c), ';'))
      if (!part.empty()) d->originList.push_back(part);
  if (auto c = Cell(row, "UnlockChapter")) {
    for (auto& part : Split(TextOf(c), ';')) {
      if (part.empty()) continue;
      auto pieces = Split(part, ',');
      int32_t lv = 0;
      if (pieces.size() != 2 || !TryInt(pieces[0], lv) || pieces[1].empty()) continue;
      // A repeated level keeps its first place and takes the later pond: "1,a;3,b;1,c" ends as 1
      // with c, then 3 with b.
      bool replaced = false;
      for (auto& [k, v] : d->taskBoxPondDict)
        if (k == lv) {
          v = pieces[1];
          replaced = true;
        }
      if (!replaced) d->taskBoxPondDict.emplace_back(lv, pieces[1]);
    }
  }
  if (auto c = Cell(row, "TopStoreLevel")) {
    int32_t lv = 0;
    // Writes to the store's table and not to the definition, keyed by the PrefabName read above.
    // Zero and negative levels are not recorded.
    if (TryInt(TextOf(c), lv) && lv > 0) StoreManager::TopStoreInfoData().Set(d->PrefabName, lv);
  }

  // These five readers branch on CategoryType, so they must stay below the Categories cell;
  // earlier they would treat the item as simple.
  if (auto c = Cell(row, "Pond")) d->ReadPond(TextOf(c));
  if (auto c = Cell(row, "CreateCount")) d->ReadCreateCount(TextOf(c));
  if (auto c = Cell(row, "LoopTime")) d->ReadLoopTime(TextOf(c));
  if (auto c = Cell(row, "LoopCD")) d->ReadLoopCD(TextOf(c));
  if (auto c = Cell(row, "Parameters")) d->ReadParameters(TextOf(c));
  return d;
}
