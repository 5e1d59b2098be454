/*
 * Loads the daily task sheet into two static dictionaries: definitions by task id, and one slot
 * per location listing the tasks that location can offer. Init reads each row once and writes to
 * both, so a slot's ids can be looked up through Find. Rows are added to what is already held, so
 * Clear has to run before a reload or random ids would be listed twice.
 */
#include "progress/collection/DailyTaskDefinition.h"

#include "core/BoardText.h"
#include "core/Resettable.h"
#include "engine/Debug.h"
#include "game/GameConfig.h"

using BoardText::Cell;
using BoardText::TextOf;

namespace {
struct KindName {
  DailyTaskType type;
  const char* name;
};
// None has no row here, so the text "None" does not parse, and a kind outside the table is named
// "None".
constexpr KindName kKinds[] = {{DailyTaskType::TaskComplete, "TaskComplete"},
                               {DailyTaskType::ShopBuy, "ShopBuy"},
                               {DailyTaskType::AddEnergy, "AddEnergy"},
                               {DailyTaskType::SpendEnergy, "SpendEnergy"},
                               {DailyTaskType::Collect, "Collect"}};
}  // namespace

const char* DailyTaskTypeName(DailyTaskType t) {
  for (auto& k : kKinds)
    if (k.type == t) return k.name;
  return "None";
}

// The match is exact and case-sensitive; on false, out keeps its previous value.
bool TryParseDailyTaskType(const std::string& text, DailyTaskType& out) {
  for (auto& k : kKinds)
    if (text == k.name) {
      out = k.type;
      return true;
    }
  return false;
}

OrderedDict<std::shared_ptr<DailyTaskDefinition>>& DailyTaskDefinition::dailyTaskDefinitionDic() {
  static OrderedDict<std::shared_ptr<DailyTaskDefinition>> d;
  static bool registered = false;
  core::EnsureReset(&d, registered, [] { d.Clear(); });
  return d;
}

OrderedDict<DailyTaskData>& DailyTaskDefinition::locationDataDic() {
  static OrderedDict<DailyTaskData> d;
  static bool registered = false;
  core::EnsureReset(&d, registered, [] { d.Clear(); });
  return d;
}

// An unknown id gives an empty pointer, so callers must test the result.
std::shared_ptr<DailyTaskDefinition> DailyTaskDefinition::Find(const std::string& id) {
  auto* d = dailyTaskDefinitionDic().Find(id);
  return d ? *d : nullptr;
}

void DailyTaskDefinition::Clear() {
  dailyTaskDefinitionDic().Clear();
  locationDataDic().Clear();
}

void DailyTaskDefinition::Init() {
  Init(GameConfig::GetConfig(k_DataResourceFileName));
}

void DailyTaskDefinition::Init(const Sorvex::Utils::JSONNode& table) {
  auto* rows = BoardText::SheetRows(table);
  // Without rows both dictionaries stay as they were.
  if (!rows) return;
  for (auto& [key, row] : *rows) {
    auto def = std::make_shared<DailyTaskDefinition>();
    def->dailyTaskId = TextOf(Cell(row, "ID"));
    def->LocationID = TextOf(Cell(row, "LocationID"));
    def->Icon = TextOf(Cell(row, "Icon"));
    // Any other text, an empty cell included, leaves the default, fix.
    std::string where = TextOf(Cell(row, "LocationType"));
    if (where == "common")
      def->LocationType = DailyTaskLocationType::common;
    else if (where == "random")
      def->LocationType = DailyTaskLocationType::random;
    def->Text_Key = TextOf(Cell(row, "Text_Key"));
    std::string kind = TextOf(Cell(row, "Type"));
    // A row with an unknown kind is still kept, as None. That kind gets no progress entry, so its
    // count reads -1.
    if (!TryParseDailyTaskType(kind, def->taskType)) engine::Debug::LogError("taskType解析错误:" + kind);
    int32_t v = 0;
    if (BoardText::TryInt(TextOf(Cell(row, "Rate")), v)) def->maxRateProgress = v;
    def->targetPrefab = TextOf(Cell(row, "Aim"));
    std::string next = TextOf(Cell(row, "ContinueTask"));
    // An empty cell gives -1, "7" gives 7 and text that is not a number gives 0. v is read only
    // after a successful parse, so the rate parsed above cannot leak in.
    def->continueTask = next.empty() ? -1 : BoardText::TryInt(next, v) ? v : 0;
    // Empty reward cells are skipped silently, so the list holds zero to three rewards in column
    // order.
    for (const char* col : {"Reward1", "Reward2", "Reward3"}) {
      MergeRewardItem r;
      const std::string cell = TextOf(Cell(row, col));
      if (MergeRewardItem::TryParseMergeRewardItem(cell, r))
        def->rewardItemList.push_back(r);
      else if (!cell.empty())
        engine::Debug::LogError("[DailyTaskDefinition] task " + BoardText::Printable(def->dailyTaskId) + ": " + col +
                                " \"" + BoardText::Printable(cell) + "\" is not a reward (name,count); it is left out");
    }
    // A repeated id replaces the earlier definition.
    dailyTaskDefinitionDic().Set(def->dailyTaskId, def);
    // Rows with the same LocationID build up one slot, for example one common row and several
    // random ones.
    DailyTaskData& slot = locationDataDic()[def->LocationID];
    switch (def->LocationType) {
      case DailyTaskLocationType::fix:
        slot.fixTaskId = def->dailyTaskId;
        break;
      case DailyTaskLocationType::common:
        slot.commonTaskId = def->dailyTaskId;
        slot.taskLevel = def->continueTask;
        break;
      case DailyTaskLocationType::random:
        slot.randomTaskIdList.push_back(def->dailyTaskId);
        break;
    }
    // The last row of a location decides the type. The daily draw only asks whether it is fix, so
    // the order of common and random rows does not matter.
    slot.dailyTaskLocationType = def->LocationType;
  }
}
