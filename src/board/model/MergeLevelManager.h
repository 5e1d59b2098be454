/*
 * Declares the owner of the boards and the kinds they come in. Boards live in one ordered
 * dictionary as shared MergeMapData objects, while the board in play is reached through a plain
 * pointer and its kind. Other classes use that pointer: StoreManager, for instance, looks up top
 * storage entries on the current board. A reset may replace a board that is still in play, so the
 * replaced object is kept alive for as long as the pointer may need it.
 */
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/CustomJSONObject.h"
#include "core/MergeRewardItem.h"
#include "core/OrderedDict.h"
#include "engine/Math.h"

class MergeMapData;

// The numbers do not run in blocks by kind: branch1 is 7, branch_halloween is 11 and
// branch_SpurLine4 is 18, while daily6 is 19 and sits between two branches. A range test such as
// "7 to 12" would therefore pick up wrong boards; use the Is... tests below. RewardBoxManager
// saves the member names, so renaming a member makes older reward box text unreadable.
enum class MergeLevelType : int32_t {
  none = 0,
  mainLine = 1,
  dungeon1 = 2,
  dungeon2 = 3,
  dungeon3 = 4,
  dungeon4 = 5,
  dungeon5 = 6,
  branch1 = 7,
  halloween = 8,
  christmas = 9,
  lover = 10,
  branch_halloween = 11,
  branch_christmas = 12,
  daily1 = 13,
  daily2 = 14,
  daily3 = 15,
  daily4 = 16,
  daily5 = 17,
  branch_SpurLine4 = 18,
  daily6 = 19,
  branch_SpurLine5 = 20,
  branch_SpurLine6 = 21,
  branch_SpurLine7 = 22,
  daily7 = 23,
  thanksgiving = 24,
  branch_SpurLine8 = 25,
  newYear = 26,
};

// Member names of the board kinds (the reward box's save form); empty outside the enumeration.
const char* MergeLevelTypeName(MergeLevelType t);
// The reward box loader turns a false result into an exception, so one unknown name rejects its
// whole saved text.
bool TryParseMergeLevelType(const std::string& name, MergeLevelType& out);

// Every board of the game and the one in play.
class MergeLevelManager {
 public:
  static MergeLevelManager& Instance();

  // Holds the shared ownership of the boards; the pointers returned by GetMapData do not extend a
  // board's life.
  OrderedDict<std::shared_ptr<MergeMapData>> totalMapDataDict;
  // Does not own the board. It is null until a board is chosen, so test it before use, as
  // StoreManager::GetTopItemData does.
  MergeMapData* CurrentMapData = nullptr;
  MergeLevelType CurrentLevelType = MergeLevelType::none;

  static std::string MapName_Main() { return "MergeMapConfig"; }
  static std::string MapName_Dungeon1() { return "MergeDungeon1Config"; }
  static std::string MapName_Dungeon2() { return "MergeDungeon2Config"; }
  static std::string MapName_Dungeon3() { return "MergeDungeon3Config"; }
  static std::string MapName_Dungeon4() { return "MergeDungeon4Config"; }
  static std::string MapName_Dungeon5() { return "MergeDungeon5Config"; }
  static std::string MapName_Branch1() { return "MergeSpurLine1Config"; }
  // The digit in the text is not the enum value: branch_halloween is 11, yet its configuration is
  // number 2. Never build one from the other.
  static std::string MapName_BranchHalloween() { return "MergeSpurLine2Config"; }
  static std::string MapName_BranchChristmas() { return "MergeSpurLine3Config"; }
  static std::string MapName_Branch4() { return "MergeSpurLine4Config"; }
  static std::string MapName_Branch5() { return "MergeSpurLine5Config"; }
  static std::string MapName_Branch6() { return "MergeSpurLine6Config"; }
  static std::string MapName_Branch7() { return "MergeSpurLine7Config"; }
  static std::string MapName_Branch8() { return "MergeSpurLine8Config"; }
  // Festival boards have a numbering of their own, so this "1" is unrelated to the branch and
  // daily boards with the same digit.
  static std::string MapName_Halloween() { return "MergeFestival1Config"; }
  static std::string MapName_Christmas() { return "MergeFestival2Config"; }
  static std::string MapName_Lover() { return "MergeFestival3Config"; }
  static std::string MapName_Thanksgiving() { return "MergeFestival4Config"; }
  static std::string MapName_NewYear() { return "MergeFestival5Config"; }
  static std::string MapName_Daily1() { return "MergeDailyEvent1Config"; }
  static std::string MapName_Daily2() { return "MergeDailyEvent2Config"; }
  static std::string MapName_Daily3() { return "MergeDailyEvent3Config"; }
  static std::string MapName_Daily4() { return "MergeDailyEvent4Config"; }
  static std::string MapName_Daily5() { return "MergeDailyEvent5Config"; }
  static std::string MapName_Daily6() { return "MergeDailyEvent6Config"; }
  static std::string MapName_Daily7() { return "MergeDailyEvent7Config"; }

  static bool IsFestivalBranch(MergeLevelType t);
  static bool IsDailyActive(MergeLevelType t);
  static bool IsBranch(MergeLevelType t);
  static bool IsDungeon(MergeLevelType t);
  static std::string GetLevelNameByLevelType(MergeLevelType t);

  void InitManager();
  bool ChangeMergeLevelByDungeonType(MergeLevelType t);
  void CloseMapData();
  // Both callbacks default to an empty std::function. Calling an empty one throws
  // std::bad_function_call, so each must be tested before it is called.
  void ShowMergePanelByDungeonType(MergeLevelType t, std::function<void()> startCb = {},
                                   std::function<void()> endCb = {});
  void TryDeleteMapDataByDungeonType(MergeLevelType t);
  void TryNewDiscoveryItemByEnterNewDungeon();
  int32_t ReturnItemNumByPrefabName(const std::string& itemName, MergeLevelType t) const;
  std::vector<std::pair<std::string, engine::Vector3>> RemoveDateFromMap(MergeLevelType t,
                                                                         const std::vector<MergeRewardItem>* list,
                                                                         bool removeViews);
  Sorvex::Utils::JSONNode GetSaveDataToFirestore(int32_t group) const;
  void SetSaveDataFromFirestore(const Sorvex::Utils::JSONNode& map);

  // The cloud document's field for a board group: "totalMapDataDict" for group 1,
  // "totalMapDataDict" + the group number for the others.
  static std::string CloudFieldOfGroup(int32_t group);
  // Every group that holds a board, keyed by its cloud field, so that no board is left out of the
  // cloud copy.
  Sorvex::Utils::JSONNode GetAllSaveDataToFirestore() const;
  // Group 0 is a real entry, so zero cannot serve as "no group".
  static constexpr int32_t kCloudGroups[] = {0, 1, 2, 3, 4};

  int32_t ReturnCurrentChargeOverTime() const;
  int32_t ReturnCurrentBoxOpenTime() const;

  MergeMapData* GetMapData(MergeLevelType t) const;
  MergeMapData* GetMapData(const std::string& name) const;

 private:
  static MergeLevelType GetLevelTypeByName(const std::string& name);
  // Boards replaced by a reset while in play, kept alive for CurrentMapData.
  std::vector<std::shared_ptr<MergeMapData>> retired_;
};
