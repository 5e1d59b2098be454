// The main menu's play page, top bar and tab bar are drawn from the art table's shapes, as the board
// panel and the shop are: no bare colour block, no labelled placeholder, and every nine-slice shape
// drawn sliced (stretched whole, a round red point turns into a squashed lozenge).
#include <string>
#include <vector>

#include "ShellTestSupport.h"
#include "engine/render/Texture.h"
#include "shell/TopResourceManager.h"
#include "shell/UI_MainMenu.h"

namespace kastel::test {
namespace {

class MainMenuLookTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    ASSERT_TRUE(Boot());
    RunFrames(20);
  }

  // What is wrong with how one image is drawn, or empty.
  static std::string Fault(const engine::Image& img) {
    if (img.color.a <= 0.01f) return {};  // a holder for a picture that arrives later
    const auto& s = img.activeSprite();
    if (!s) return "a bare colour block";
    if (s->placeholder) return "the placeholder of '" + s->name + "'";
    bool nineSlice = s->border.x > 0 || s->border.y > 0 || s->border.z > 0 || s->border.w > 0;
    if (nineSlice && img.type != engine::Image::Type::Sliced && img.type != engine::Image::Type::Filled)
      return "the shape '" + s->name + "' stretched whole instead of sliced";
    return {};
  }

  // Inactive parts too (red points, the ready chest, timed entries): they show as the game goes on.
  static void Walk(engine::Transform* t, const std::string& path, bool deep, std::vector<std::string>& faults) {
    std::vector<engine::Image*> images;
    t->gameObject()->GetComponents(images);
    for (engine::Image* img : images)
      if (std::string f = Fault(*img); !f.empty()) faults.push_back(path + ": " + f);
    if (!deep) return;
    for (auto& c : t->children()) Walk(c->transform(), path + "/" + c->name(), true, faults);
  }
};

TEST_F(MainMenuLookTest, ThePlayPageTopBarAndTabBarAreDrawnWithStyledShapes) {
  UI_MainMenu* menu = UI_MainMenu::Instance();
  ASSERT_NE(menu, nullptr);
  TopResourceManager* bar = TopResourceManager::Instance();
  ASSERT_NE(bar, nullptr);
  engine::Transform* root = menu->transform();
  struct Part {
    const char* what;
    engine::Transform* at;
    bool deep;  // the menu's own backdrop alone: the other pages belong to their own screens
  } parts[] = {
      {"menu backdrop", root, false},
      {"play page", Find(root, "Page2"), true},
      {"tab bar", Find(root, "Tabbar"), true},
      {"top bar", bar->transform(), true},
  };
  for (const Part& p : parts) {
    ASSERT_NE(p.at, nullptr) << p.what;
    std::vector<std::string> faults;
    Walk(p.at, p.at->name(), p.deep, faults);
    for (const std::string& f : faults) ADD_FAILURE() << p.what << ": " << f;
  }
  for (auto& e : RealErrors()) ADD_FAILURE() << e;
}

}  // namespace
}  // namespace kastel::test
