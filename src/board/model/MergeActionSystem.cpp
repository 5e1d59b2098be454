/*
 * Spreads board actions to their listeners. OnMergeActionEvent takes an action type with loosely
 * typed arguments, gives a haptic pulse for the player-facing kinds, unpacks the argument where
 * one is needed and raises the matching typed event. The accessors hand out those same events for
 * subscribing, and all of them live in one lazily made Events object. A reset destroys that object
 * with its listeners, so subscribers have to fetch the event and subscribe again afterwards.
 */
#include "board/model/MergeActionSystem.h"

#include <memory>

#include "board/model/BoardServices.h"
#include "core/LogUtils.h"
#include "core/Resettable.h"

namespace {

// One event per action type, plus refreshTaskNum, which has no type of its own and is raised along
// with taskComplete and mapDataChange.
struct Events {
  engine::Event<const std::string&> merge, taskPrefabComplete;
  engine::Event<> taskComplete, refreshTaskNum, shopBuy, addEnergy, mapDataChange, addOrRemoveItem;
  engine::Event<int32_t> spendEnergy;
};

Events& E() {
  static std::unique_ptr<Events> e;
  static bool registered = false;
  core::EnsureReset(&e, registered, [] { e.reset(); });
  if (!e) e = std::make_unique<Events>();
  return *e;
}

// The text form of a payload value; empty for kinds that have none.
std::string TextOf(const std::any& v) {
  // The pointer form of any_cast gives null on a type mismatch instead of throwing, so the kinds
  // can be tried in turn. The match is exact: a string literal arrives as const char*, and an
  // unsigned number matches nothing and gives an empty text.
  if (auto* s = std::any_cast<std::string>(&v)) return *s;
  if (auto* c = std::any_cast<const char*>(&v)) return *c ? *c : "";
  if (auto* i = std::any_cast<int32_t>(&v)) return std::to_string(*i);
  if (auto* l = std::any_cast<int64_t>(&v)) return std::to_string(*l);
  if (auto* b = std::any_cast<bool>(&v)) return *b ? "True" : "False";
  return "";
}

void Pulse(bool success) {
  BoardServices::Haptic(success);
}

}  // namespace

const char* MergeActionTypeName(MergeActionType t) {
  switch (t) {
    case MergeActionType::Merge:
      return "Merge";
    case MergeActionType::TaskPrefabComplete:
      return "TaskPrefabComplete";
    case MergeActionType::TaskComplete:
      return "TaskComplete";
    case MergeActionType::ShopBuy:
      return "ShopBuy";
    case MergeActionType::AddEnergy:
      return "AddEnergy";
    case MergeActionType::SpendEnergy:
      return "SpendEnergy";
    case MergeActionType::MapDataChange:
      return "MapDataChange";
    case MergeActionType::AddOrRemoveItem:
      return "AddOrRemoveItem";
  }
  // Reached only by a value outside the enum, such as one cast from a number.
  return "";
}

engine::Event<const std::string&>& MergeActionSystem::GameActionEvent_Merge() {
  return E().merge;
}
engine::Event<const std::string&>& MergeActionSystem::GameActionEvent_TaskPrefabComplete() {
  return E().taskPrefabComplete;
}
engine::Event<>& MergeActionSystem::GameActionEvent_TaskComplete() {
  return E().taskComplete;
}
engine::Event<>& MergeActionSystem::GameActionEvent_RefreshTaskNum() {
  return E().refreshTaskNum;
}
engine::Event<>& MergeActionSystem::GameActionEvent_ShopBuy() {
  return E().shopBuy;
}
engine::Event<>& MergeActionSystem::GameActionEvent_AddEnergy() {
  return E().addEnergy;
}
engine::Event<int32_t>& MergeActionSystem::GameActionEvent_SpendEnergy() {
  return E().spendEnergy;
}
engine::Event<>& MergeActionSystem::GameActionEvent_MapDataChange() {
  return E().mapDataChange;
}
engine::Event<>& MergeActionSystem::GameActionEvent_AddOrRemoveItem() {
  return E().addOrRemoveItem;
}

void MergeActionSystem::OnMergeActionEvent(MergeActionType actionType, const std::vector<std::any>& msg) {
  // An exception from a listener ends here and is logged, so it does not reach the game code that
  // reported the action. Events still to be raised for that action are skipped.
  try {
    auto& e = E();
    switch (actionType) {
      case MergeActionType::Merge: {
        Pulse(false);
        if (!msg.empty()) {
          std::string t = TextOf(msg[0]);
          // A merge without a usable name raises nothing, whereas TaskPrefabComplete below passes
          // on even an empty text.
          if (!t.empty()) e.merge.Invoke(t);
        }
        break;
      }
      case MergeActionType::TaskPrefabComplete:
        Pulse(true);
        if (!msg.empty()) e.taskPrefabComplete.Invoke(TextOf(msg[0]));
        break;
      case MergeActionType::TaskComplete:
        Pulse(true);
        e.taskComplete.Invoke();
        e.refreshTaskNum.Invoke();
        break;
      case MergeActionType::ShopBuy:
        Pulse(false);
        e.shopBuy.Invoke();
        break;
      case MergeActionType::AddEnergy:
        Pulse(false);
        e.addEnergy.Invoke();
        break;
      case MergeActionType::SpendEnergy:
        Pulse(false);
        // The amount must be stored as exactly int32_t. An int64_t payload still gives the pulse
        // but raises no event.
        if (!msg.empty())
          if (auto* v = std::any_cast<int32_t>(&msg[0])) e.spendEnergy.Invoke(*v);
        break;
      case MergeActionType::MapDataChange:
        e.mapDataChange.Invoke();
        e.refreshTaskNum.Invoke();
        break;
      case MergeActionType::AddOrRemoveItem:
        e.addOrRemoveItem.Invoke();
        break;
      default:
        break;
    }
  } catch (const std::exception& ex) {
    Torvel::LogUtils::LogErrorToSDK(std::string("[MergeController][OnMergeActionEvent] type:") +
                                    MergeActionTypeName(actionType) + ",error:" + ex.what());
  }
}
