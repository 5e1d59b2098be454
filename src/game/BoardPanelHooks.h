#pragma once
#include <functional>
#include <string>

#include "core/Slots.h"

namespace engine {
class Transform;
}

// What the game core asks of the board panel "UIPanel_Merge". The board panels fill them at start-up;
// an unset entry does nothing or answers the neutral value noted beside it.
struct BoardPanelHooks {
#define KASTEL_BOARD_PANEL_HOOKS(SLOT)                                                \
  /* The board panel "UIPanel_Merge" is open and active. */                           \
  SLOT(isMergePanelActive, bool(), "board/panels", false)                             \
  /* Opens the main board (first run); the loader then waits for "UIPanel_Merge". */  \
  SLOT(showMainBoard, void(), "board/panels", void())                                 \
  /* Objects of the board panel; null when the panel or the widget is missing. */     \
  SLOT(mergePanelNeedleCounter, engine::Transform*(), "board/panels", nullptr)        \
  SLOT(mergePanelLoveCounter, engine::Transform*(), "board/panels", nullptr)          \
  SLOT(mergePanelBranchCounter, engine::Transform*(), "board/panels", nullptr)        \
  SLOT(mergePanelSpawnButton, engine::Transform*(), "board/panels", nullptr)          \
  /* "UIPanel_Merge" found and active, and whether it carries its panel component. */ \
  SLOT(mergePanelObjectActive, bool(), "board/panels", false)                         \
  SLOT(mergePanelHasComponent, bool(), "board/panels", false)                         \
  SLOT(refreshSelectItemInfo, void(), "board/panels", void())
  KASTEL_SLOTS(BoardPanelHooks, KASTEL_BOARD_PANEL_HOOKS)

  static BoardPanelHooks& Get();
};
