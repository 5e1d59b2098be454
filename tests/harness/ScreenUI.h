#pragma once
#include "engine/Application.h"
#include "engine/ui/UI.h"
#include "harness/Harness.h"

namespace kastel::test {

// The game's screen around any engine fixture: a drawing UI without a window on the 1080x1920
// screen the layouts are made for, attached before the base's layers and detached after them.
template <class Base = EngineTest>
class ScreenUI : public Base {
 protected:
  void OnRuntimeCreated() override {
    engine::Screen::SetSize(1080, 1920);
    engine::UIOptions ui;
    ui.window = false;
    engine::UI::Attach(this->runtime(), ui);
    Base::OnRuntimeCreated();
  }
  void OnRuntimeDestroying() override {
    Base::OnRuntimeDestroying();
    engine::UI::Detach();
  }
};

}  // namespace kastel::test
