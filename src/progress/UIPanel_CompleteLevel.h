#pragma once
#include "ui/UIPanelBase.h"

namespace engine {
class Text;
}

// The short celebration after a level: a growing caption, then the chapter jigsaw.
class UIPanel_CompleteLevel : public UIPanelBase {
 public:
  engine::Text* t_Complete = nullptr;
  static void Register();
  engine::Routine OnShowUI() override;
  engine::Routine ShowJigsaw();
};
