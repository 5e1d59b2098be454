#pragma once
#include "engine/Component.h"

namespace TorvelCore {

// Marks the root of a window.
class UI_Window : public engine::MonoBehaviour {
 public:
  // Enter actions of every UI_Base on this object and its active descendants.
  void RunEnterAction();
  // A window's out action is closing its panel.
  void RunOutAction();
};

}  // namespace TorvelCore
