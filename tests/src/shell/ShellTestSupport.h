#pragma once
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/StartupSteps.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Input.h"
#include "engine/ui/RectTransformUtility.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UI.h"
#include "game/Currencies.h"
#include "game/GameLoader.h"
#include "game/GameManager.h"
#include "harness/BootedGame.h"
#include "harness/Harness.h"
#include "native/StandIn.h"
#include "sdk/NuvaSdk.h"
#include "sdk/NuvaSdkBase.h"
#include "sdk/SaveUtils.h"
#include "shell/ShellNeighbours.h"
#include "shell/ShellSetup.h"
#include "startup/GameBoot.h"
#include "ui/UISystem.h"

namespace kastel::test {

// The whole game booted with the shell in place, on a fresh profile; engine errors are recorded.
class ShellTest : public BootedGame<> {
 protected:
  void OnRuntimeCreated() override {
    BootedGame::OnRuntimeCreated();
    native::Install(profileDir());
    errors_.clear();
    logSub_ = engine::Debug::logMessageReceived().Add([this](engine::LogType t, const std::string& m) {
      if (t == engine::LogType::Error) errors_.push_back(m);
    });
  }
  void OnRuntimeDestroying() override {
    logSub_ = engine::Subscription{};
    native::Uninstall();
    BootedGame::OnRuntimeDestroying();
  }
  // Boots and, when the first entry opened the main board, closes it again: the main menu shows.
  bool Boot() {
    if (!StartGame()) return false;
    // As a player past the tutorials: the first board's guide, whose layer would take the touches,
    // ends, and none starts until the next run.
    core::StartupSteps::Step("UI_TutorManager.CloseTutor");
    UISystem* ui = UISystem::Instance();
    UIPanelBase* board = nullptr;
    if (ui->TryGetUIOnlyOpen("UIPanel_Merge", board)) ui->HideUI(board);
    return RunUntil(
        [ui] {
          UIPanelBase* b = nullptr;
          return !ui->TryGetUIOnlyOpen("UIPanel_Merge", b) && ui->uiMainMenu()->activeInHierarchy() &&
                 !ui->HasUIInShow();
        },
        10, 1.0 / 30.0);
  }
  static engine::Transform* Find(engine::Transform* root, const std::string& name) {
    if (!root) return nullptr;
    for (auto& c : root->children()) {
      if (c->name() == name) return c->transform();
      if (auto* f = Find(c->transform(), name)) return f;
    }
    return nullptr;
  }
  static std::string TextOf(engine::Transform* root, const std::string& name) {
    engine::Transform* t = Find(root, name);
    auto* text = t ? t->gameObject()->GetComponent<engine::Text>() : nullptr;
    return text ? text->text : "<missing " + name + ">";
  }
  static void Click(engine::Transform* root, const std::string& name) {
    engine::Transform* t = Find(root, name);
    ASSERT_TRUE(t) << name;
    auto* b = t->gameObject()->GetComponent<engine::Button>();
    ASSERT_TRUE(b) << name;
    b->onClick.Invoke();
  }
  using EngineTest::TapOn;
  // A tap on the widget of that name below the root.
  void TapOn(engine::Transform* root, const std::string& name) {
    engine::Transform* t = Find(root, name);
    ASSERT_TRUE(t) << name;
    TapOn(t);
  }
  static bool Shown(engine::Transform* root, const std::string& name) {
    engine::Transform* t = Find(root, name);
    return t && t->gameObject()->activeInHierarchy();
  }
  template <class P>
  static P* OpenPanel(const std::string& name) {
    UIPanelBase* p = nullptr;
    return UISystem::Instance()->TryGetUIOnlyOpen(name, p) ? dynamic_cast<P*>(p) : nullptr;
  }
  // Errors other than the tables of subsystems not built yet.
  std::vector<std::string> RealErrors() const {
    std::vector<std::string> out;
    for (auto& e : errors_)
      if (e.find("Data not exist") == std::string::npos) out.push_back(e);
    return out;
  }
  bool Logged(const std::string& part) const {
    for (auto& e : errors_)
      if (e.find(part) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> errors_;
  engine::Subscription logSub_;
};

}  // namespace kastel::test
