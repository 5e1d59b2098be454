/*
 * Connects the collection book and the daily tasks to the rest of the game through stored
 * callbacks, so the board can ask about items without including the book. Install fills the
 * callbacks and RegisterScripts makes the page's script classes known to the prefab loader.
 */
#include "progress/collection/CollectionSetup.h"

#include "board/model/MergeItemDefinition.h"
#include "board/panels/BoardPanelLinks.h"
#include "core/StartupSteps.h"
#include "engine/prefab/Prefab.h"
#include "game/BoardHooks.h"
#include "progress/collection/BookSaveSystem.h"
#include "progress/collection/CollectionItems.h"
#include "progress/collection/CollectionsFrame.h"
#include "progress/collection/DailyTaskSystem.h"
#include "progress/collection/UIPanel_Collection.h"
#include "progress/collection/UIPanel_DailyTask.h"
#include "progress/collection/UI_DailyTaskItem.h"
#include "ui/UIDrag_Collection.h"

void CollectionSetup::Install() {
  // Only stores the step; the book is read when the start-up sequence runs it.
  core::StartupSteps::Get().steps["BookSaveSystem.LoadData"] = [] { BookSaveSystem::Instance()->LoadData(); };
  BoardHooks& g = BoardHooks::Get();
  g.discoveryState = [](const std::string& name) -> int32_t {
    // -1 marks a name with no definition, which keeps it apart from a known item that is merely
    // undiscovered.
    if (!MergeItemDefinition::Find(name)) return -1;
    return static_cast<int32_t>(BookSaveSystem::Instance()->StateOf(name));
  };
  g.recordDiscovery = [](const std::string& name) {
    // A discovery is recorded as Unlock, the state in which the cell shows its box and the reward
    // can be claimed.
    BookSaveSystem::Instance()->SaveData(name, MergeItemDiscoveryState::Unlock);
  };
  // The board's and the storage's mark on an item that a daily task collects (none while the
  // daily tasks are not started).
  BoardPanelLinks::Get().isDailyTaskItem = [](const std::string& name) {
    return DailyTaskSystem::Instance()->IsCollectTarget(name);
  };
}

void CollectionSetup::RegisterScripts() {
  UIPanel_Collection::Register();
  CollectionsFrame::Register();
  CollectionItems::Register();
  UIPanel_DailyTask::Register();
  UI_DailyTaskItem::Register();
  // This class has no bindings, so it is registered directly, behind the same guard against a
  // second registration.
  if (!engine::ScriptRegistry::Find("UIDrag_Collection"))
    engine::ScriptRegistry::Register<UIDrag_Collection>("UIDrag_Collection");
}
