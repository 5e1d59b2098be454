/*
 * Keeps the changing state of one board item (position, covers, spawn counters, countdown dates)
 * beside a shared pointer to the catalogue entry that holds its fixed values. Category and loop
 * intervals are not stored here but read through that entry on each call, with a fallback when
 * there is none. DataToJson and JsonToData turn the state into a record and back.
 */
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "board/model/MergeItemDefinition.h"
#include "board/model/MergeItemViews.h"
#include "core/CustomJSONObject.h"
#include "core/GridPos.h"
#include "engine/DateTime.h"
#include "engine/Object.h"

using SwallowDic = std::map<std::string, int32_t>;

// The live state of one item on a board cell, in a bubble, or in a storage list.
class MergeItemData {
 public:
  using Date = engine::DateTimeOffset;
  // The extremes are the fresh values of the date fields: bubble, charge and booster death dates
  // start at MaxDate, the others at MinDate. A new date field needs the right end, because against
  // the present MaxDate is still ahead and MinDate is long past.
  static Date MinDate() { return engine::DateTimeOffset::MinValue(); }
  static Date MaxDate() { return engine::DateTimeOffset::MaxValue(); }

  engine::Ref<MergeItemBase> ItemGO;
  engine::Ref<BubbleItemBase> BubbleGO;
  // May be null: Category, Interval and IntervalAuto test it first, and new code that reads it
  // needs the same test.
  std::shared_ptr<MergeItemDefinition> Definition;
  std::string PrefabName;
  Vector2Int GridPos;
  bool IsLocked = false;
  bool IsInBox = false;
  bool IsInBubble = false;
  Date bubbleDieTime = MaxDate();
  // Charge state comes in two parallel sets, plain and _Auto, matching two sets of limits in the
  // definition; a dualSkills row can fill both.
  int32_t chargeRemainUseTimes = 0;
  int32_t totalChargedCount = 0;
  Date ChargeFinishDate = MaxDate();
  int32_t chargeRemainUseTimes_Auto = 0;
  int32_t totalChargedCount_Auto = 0;
  Date ChargeFinishDate_Auto = MaxDate();
  bool boxOpenDelayStart = false;
  Date boxOpenDelayEndTime = MinDate();
  int32_t spawnCount = 0;
  int32_t autoSpawnCount = 0;
  int32_t poolSpawnCount = 0;
  bool canSwallow = false;
  int32_t swallowCount = 0;
  // Both maps start empty and non-null, one pair per new item. After Clone, a key added through
  // either item shows in both, while assigning a new map to one leaves the other's pointer alone.
  std::shared_ptr<SwallowDic> curSwallowItemDic = std::make_shared<SwallowDic>();
  std::shared_ptr<SwallowDic> swallowedItemDic = std::make_shared<SwallowDic>();
  Date modelSwitchStartTime = MinDate();
  bool modelSwitchChanged = false;
  Date boosterDieTime = MaxDate();
  Date boosterAffectEndTime = MinDate();
  Date boosterAffectLastCheckTime = MinDate();
  std::string firstOpenTaskBoxPond;
  bool ISReduceCD = false;
  double tempCdSpeedUp = 0;

  // The three adjacent flags come as bubble, locked, box, while the fields are declared locked,
  // box, bubble. Swapped arguments still compile, so check the order at each call.
  MergeItemData(std::string prefabName, Vector2Int gridPos, std::shared_ptr<MergeItemDefinition> definition,
                bool isInBubble, bool isLocked, bool isInBox, Date bubbleDieTime, int32_t chargeRemainUseTimes,
                int32_t totalChargedCount, Date chargeFinishDate, int32_t chargeRemainUseTimes_Auto,
                int32_t totalChargedCount_Auto, Date chargeFinishDate_Auto, bool boxOpenDelayStart,
                Date boxOpenDelayEndTime, int32_t spawnCount, int32_t autoSpawnCount, int32_t poolSpawnCount,
                bool canSwallow, int32_t swallowCount, Date modelSwitchStartTime, bool modelSwitchChanged,
                Date boosterDieTime, Date boosterAffectEndTime, Date boosterAffectLastCheckTime,
                std::string firstOpenTaskBoxPond, bool ISReduceCD);
  // Every other saved field at its fresh value.
  static std::shared_ptr<MergeItemData> Create(const std::string& prefabName, Vector2Int gridPos,
                                               std::shared_ptr<MergeItemDefinition> definition);

  // ---- state setters
  void SetData_GridPos(Vector2Int pos) { GridPos = pos; }
  void SetData_ItemGO(MergeItemBase* view) { ItemGO = view; }
  void SetData_BubbleGO(BubbleItemBase* view) { BubbleGO = view; }
  void SetData_OpenBubble();
  void SetData_OpenPack();
  void SetData_OpenBox();
  void AddPoolSpawnCount() { ++poolSpawnCount; }
  void ResetPoolSpawnCount() { poolSpawnCount = 0; }
  void ResetSwallowCount() { swallowCount = 0; }
  void SetSwallowDic(std::shared_ptr<SwallowDic> wanted, std::shared_ptr<SwallowDic> swallowed);
  // Member-wise copy sharing the maps and links.
  std::shared_ptr<MergeItemData> Clone() const { return std::make_shared<MergeItemData>(*this); }

  // ---- the per-item JSON record
  static Sorvex::Utils::JSONNode DataToJson(const MergeItemData* item);
  static std::shared_ptr<MergeItemData> JsonToData(const Sorvex::Utils::JSONNode& record);
  // The compact text of DataToJson's record appended to `out`, written directly: the board saves
  // run every frame a board is left and must stay cheap.
  static void AppendJson(const MergeItemData* item, std::string& out);
  // The date text of the record ("3/14/2024 5:07:09 PM +00:00").
  static void AppendDate(const Date& d, std::string& out);

  // ---- production and cool-downs
  bool IsInCD() const;
  bool IsInOpenDelay() const;
  bool CanSpawnItem_ByContainer() const;
  void SpawnOneItem_ByInfiniteContainer();
  void SpawnOneItem_ByFiniteContainer();
  void SpawnOneItem_ByBoxed();
  void SpawnOneItem_ByAutoContainer();
  void SpawnOneItem_BySwallowC();
  // Forwards to the finite container, as IsSpawnFinish_BySwallowF does; the pair must change
  // together or the end test no longer fits the spawning.
  void SpawnOneItem_BySwallowF() { SpawnOneItem_ByFiniteContainer(); }
  void SpawnOneItem_ByModelSwitch();
  bool IsSpawnFinish_ByFiniteContainer() const;
  bool IsSpawnFinish_ByBoxed() const;
  bool IsSpawnFinish_BySwallowF() const { return IsSpawnFinish_ByFiniteContainer(); }
  bool IsSpawnFinish_BySwallowZ() const;
  bool IsSpawnFinish_ByModelSwitch() const;
  void TryRefreshChargeDate_ByInfiniteContainer();
  void TryRefreshChargeDate_ByAutoContainer();
  void StartOpenDelay();
  void CheckFirstOpenTaskBoxPond();
  void CheckModelSwitch();
  void ClearCD();
  void ClearCD(double seconds, bool save, bool refresh);
  int32_t GetClearCDCost();
  bool CanMerge() const;

  // ---- boosters, neighbours, swallowing
  void StartUpBooster();
  // Tells only whether a death date was set. A booster whose date has already passed still counts
  // as started; CheckBoosterDie is the separate question.
  bool IsBoosterStart() const { return !(boosterDieTime == MaxDate()); }
  bool CheckBoosterDie() const;
  bool CheckAffectByBooster();
  void ReduceCDTime();
  void ResetCDTime();
  void CalculateAroundAllGrid(std::vector<Vector2Int>& positions) const;
  void CalculateAroundGridItem(std::vector<std::shared_ptr<MergeItemData>>& items) const;
  std::vector<Vector2Int> CalculateEmptyGrid() const;
  bool TryGetEmptyGridPosition(std::vector<Vector2Int>& positions) const;
  void ResetSwallowItem();
  // Whether the item would take one more `name` now; records nothing.
  bool CanSwallowMergeItem(const std::string& name) const;
  bool SwallowMergeItem(const std::string& name);
  bool IsFullSwallow() const;

  // Free on the board: not boxed, in a bubble or locked.
  bool IsFree() const { return !IsInBox && !IsInBubble && !IsLocked; }
  // An item without a definition counts as simple, so callers can branch on the result without a
  // null test.
  MergeItemCategoryType Category() const {
    return Definition ? Definition->CategoryType : MergeItemCategoryType::simple;
  }

 private:
  // Seconds, after the halving done in ChargeLoopCDSecond: a table value of 300 gives 150 while
  // that applies. Zero also stands for a missing definition.
  int32_t Interval() const { return Definition ? Definition->ChargeLoopCDSecond() : 0; }
  int32_t IntervalAuto() const { return Definition ? Definition->ChargeLoopCDSecond_Auto() : 0; }
  void RefreshView();
  // The countdown this record's rules change, by category; null when it has none.
  Date* CountdownDate();
  static void SaveBoardInPlay();
};
