#pragma once
#include <memory>
#include <string>

#include "../ShellTestSupport.h"
#include "engine/ui/ScriptPlayer.h"
#include "shell/settings/Page_Setting.h"

namespace kastel::test {

// The booted game on the main menu, played through scripts of taps and typed text.
class SettingsTest : public ShellTest {
 protected:
  void Play(const std::string& script) {
    auto p = std::make_unique<engine::ScriptPlayer>();
    std::string error;
    ASSERT_TRUE(p->LoadText(script, error)) << error;
    engine::UI::PlayScript(std::move(p));
    ASSERT_TRUE(RunUntil([] { return engine::UI::script()->done(); }, 30));
    EXPECT_TRUE(engine::UI::script()->errors().empty()) << engine::UI::script()->errors().front();
    RunFrames(2);
  }
  static bool Open(const std::string& name) {
    UIPanelBase* p = nullptr;
    return UISystem::Instance()->TryGetUIOnlyOpen(name, p);
  }
  // Opens the settings page from the play page's button, as a player does, once the curtain of
  // the closed first board has gone up.
  Page_Setting* OpenSettings() {
    Play("wait 3\ntapobject Btn_Setting\nwait 1\n");
    return OpenPanel<Page_Setting>("UIPanel_Setting");
  }
  static bool Active(engine::GameObject* go) { return go && go->activeInHierarchy(); }
};

}  // namespace kastel::test
