#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>
#include <string>

#include "core/AudioClipSO.h"

// What the UI framework asks of the game systems built elsewhere (tutorial, shop), in their least
// form: each hook is set by its owner once it exists; an unset hook means that system is absent.
struct UINeighbours {
  // UI_TutorManager.IsTutoring
  static inline std::function<bool()> isTutoring;
  // UI_TutorManager.IsMenuInputActive = value
  static inline std::function<void(bool)> setMenuInputActive;
  // ShopSystem.Instance.refreshShopAction, when set
  static inline std::function<void()> refreshShopAction;

  // Plays a sound catalogue entry by its field; silent while the catalogue is not loaded.
  static void PlayEffect(AudioClipSO::Entry AudioClipSO::*entry);
};

namespace engine {
class GameObject;
namespace tween {
class Tween;
}
}  // namespace engine

// An action sequence of the action registry (GameActionManager, GameAction.m_Action): how many
// steps it has and how to run it on an object (ActionSequence.Run with no appended tween).
struct UIActionSequence {
  int32_t stepCount = 0;
  std::function<engine::tween::Tween(engine::GameObject*)> run;
  int32_t getActionCount() const { return stepCount; }
};

struct UIActionRegistry {
  // GameActionManager.GetActionByDescription(des).m_Action; null for no action or no sequence.
  static inline std::function<std::shared_ptr<UIActionSequence>(const std::string&)> getActionSequence;
  // GameActionManager.GetAllActionsDescription()
  static inline std::function<std::vector<std::string>()> getAllActionsDescription;
};
