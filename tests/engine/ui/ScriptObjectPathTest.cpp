// A script names the object it taps by its name or by a path of names: "Popup/btn_Close" is the
// popup's own close button, not the one of the panel under it.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "UIFixture.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ScriptPlayer.h"
#include "engine/ui/Selectable.h"

namespace kastel::test {
namespace {

using namespace engine;

class ScriptObjectPathTest : public UITest {};

TEST_F(ScriptObjectPathTest, APathTapsTheButtonInsideItsParent) {
  struct Case {
    const char* name;
    int settingsClicks, languageClicks;
    bool error;
  } cases[] = {
      {"btn_Close", 1, 0, false},           // the first in the hierarchy: the panel below
      {"Language/btn_Close", 0, 1, false},  // the popup's own
      {"Settings/btn_Close", 1, 0, false}, {"Root/Language/btn_Close", 0, 1, false},  // any depth
      {"Shop/btn_Close", 0, 0, true},                                                 // no such parent
      {"Language/btn_Open", 0, 0, true},                                              // no such child inside it
      {"Hidden/btn_Close", 0, 0, true},                                               // an inactive parent is not shown
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject* canvas = MakeCanvas("Root");
    int clicks[2] = {0, 0};
    const char* panels[] = {"Settings", "Language"};
    for (int i = 0; i < 2; ++i) {
      GameObject* panel = Box(canvas, panels[i], {0, 0}, {900, 1200});
      // Side by side, so a tap lands on exactly one of them.
      GameObject* close = Box(panel, "btn_Close", {i == 0 ? -300.0f : 300.0f, 500}, {120, 120});
      close->AddComponent<Image>();
      close->AddComponent<Button>()->onClick.AddListener([&clicks, i] { ++clicks[i]; });
    }
    GameObject* hidden = Box(canvas, "Hidden", {0, 0}, {100, 100});
    Box(hidden, "btn_Close", {0, 0}, {50, 50});
    hidden->SetActive(false);
    RunFrames(1);

    auto player = std::make_unique<ScriptPlayer>();
    std::string error;
    ASSERT_TRUE(player->LoadText(std::string("tapobject ") + c.name + "\nwait 0.1\n", error)) << error;
    ScriptPlayer* p = player.get();
    UI::PlayScript(std::move(player));
    ASSERT_TRUE(RunUntil([] { return UI::script()->done(); }, 5));
    EXPECT_EQ(clicks[0], c.settingsClicks);
    EXPECT_EQ(clicks[1], c.languageClicks);
    EXPECT_EQ(p->errors().size(), c.error ? 1u : 0u);
    Restart();
  }
}

}  // namespace
}  // namespace kastel::test
