#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/AudioClipSO.h"
#include "core/Slots.h"

// What the UI framework asks of the game systems built elsewhere (tutorial, shop), in their least
// form: each hook is set by its owner once it exists; an unset hook means that system is absent.
struct UINeighbours {
#define KASTEL_UI_NEIGHBOURS(SLOT)                               \
  /* UI_TutorManager.IsTutoring */                               \
  SLOT(isTutoring, bool(), "tutorial/guide", false)              \
  /* UI_TutorManager.IsMenuInputActive = value */                \
  SLOT(setMenuInputActive, void(bool), "tutorial/guide", void()) \
  /* ShopSystem.Instance.refreshShopAction, when set */          \
  SLOT(refreshShopAction, void(), "shop/page", void())
  KASTEL_STATIC_SLOTS(UINeighbours, KASTEL_UI_NEIGHBOURS)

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
#define KASTEL_UI_ACTION_REGISTRY(SLOT)                                                            \
  /* GameActionManager.GetActionByDescription(des).m_Action; null for no action or no sequence. */ \
  SLOT(getActionSequence, std::shared_ptr<UIActionSequence>(const std::string&), "tutorial", {})   \
  /* GameActionManager.GetAllActionsDescription() */                                               \
  SLOT(getAllActionsDescription, std::vector<std::string>(), "tutorial", {})
  KASTEL_STATIC_SLOTS(UIActionRegistry, KASTEL_UI_ACTION_REGISTRY)
};
