#pragma once
#include <functional>
#include <string>

namespace engine {
class Transform;
}

// What the game core asks of the board panel "UIPanel_Merge". The board panels fill them at start-up;
// an unset entry does nothing or answers the neutral value noted beside it.
struct BoardPanelHooks {
  // The board panel "UIPanel_Merge" is open and active.
  std::function<bool()> isMergePanelActive;
  // Opens the main board (first run); the loader then waits for "UIPanel_Merge".
  std::function<void()> showMainBoard;
  // Objects of the board panel; null when the panel or the widget is missing.
  std::function<engine::Transform*()> mergePanelNeedleCounter;
  std::function<engine::Transform*()> mergePanelLoveCounter;
  std::function<engine::Transform*()> mergePanelBranchCounter;
  std::function<engine::Transform*()> mergePanelSpawnButton;
  // "UIPanel_Merge" found and active, and whether it carries its panel component.
  std::function<bool()> mergePanelObjectActive;
  std::function<bool()> mergePanelHasComponent;
  std::function<void()> refreshSelectItemInfo;

  static BoardPanelHooks& Get();
};
