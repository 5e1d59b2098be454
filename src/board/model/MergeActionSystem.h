/*
 * Declares the board's action types and the static hub that reports them, with one accessor per
 * event for subscribers and one dispatcher for senders.
 */
#pragma once
#include <any>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Event.h"

// The names of these values go into the error log through MergeActionTypeName, so a new value
// needs a case there and in OnMergeActionEvent.
enum class MergeActionType : int32_t {
  Merge = 0,
  TaskPrefabComplete = 1,
  TaskComplete = 2,
  ShopBuy = 3,
  AddEnergy = 4,
  SpendEnergy = 5,
  MapDataChange = 6,
  AddOrRemoveItem = 7,
};

const char* MergeActionTypeName(MergeActionType t);

// The board's event hub: one dispatcher, a haptic pulse per kind, and a typed event per kind.
class MergeActionSystem {
 public:
  static engine::Event<const std::string&>& GameActionEvent_Merge();
  static engine::Event<const std::string&>& GameActionEvent_TaskPrefabComplete();
  static engine::Event<>& GameActionEvent_TaskComplete();
  static engine::Event<>& GameActionEvent_RefreshTaskNum();
  static engine::Event<>& GameActionEvent_ShopBuy();
  static engine::Event<>& GameActionEvent_AddEnergy();
  static engine::Event<int32_t>& GameActionEvent_SpendEnergy();
  static engine::Event<>& GameActionEvent_MapDataChange();
  static engine::Event<>& GameActionEvent_AddOrRemoveItem();

  // Merge, TaskPrefabComplete and SpendEnergy read msg[0]; the other types ignore msg.
  static void OnMergeActionEvent(MergeActionType actionType, const std::vector<std::any>& msg = {});
};
