/*
 * Draws a white label with and without a red outline, then counts red and white pixels in a saved
 * screenshot. The plain drawing comes first because its white count is the yardstick for the
 * outlined ones. Those are drawn once for each order of adding the two components, and both must
 * meet the same limits.
 */
#include <gtest/gtest.h>

#include "engine/render/Texture.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/TextEffect.h"
#include "engine/ui/UIFixture.h"

using namespace engine;

namespace kastel::test {
namespace {

class TextEffectTest : public UITest {
 protected:
  // Counts of red (outline) and white (text) pixels around a white "HHH" on black.
  std::pair<int, int> Draw(bool effectFirst, bool withEffect) {
    GameObject* canvas = MakeCanvas();
    GameObject* go = Box(canvas, "Label", {0, 0}, {600, 200});
    auto addEffect = [&] {
      auto* o = go->AddComponent<Outline>();
      o->color = Color(1, 0, 0, 1);
      o->effectDistance = {4, -4};
    };
    if (withEffect && effectFirst) addEffect();
    auto* t = go->AddComponent<Text>();
    t->text = "HHH";
    t->fontSize = 90;
    t->color = Color::white();
    t->alignment = TextAnchor::MiddleCenter;
    if (withEffect && !effectFirst) addEffect();
    RunFrames(2);
    std::string path = tmp.path() + "/t.png";
    EXPECT_TRUE(UI::SaveScreenshot(path));
    auto png = Texture2D::LoadFile(path);
    int red = 0, white = 0;
    // The scanned area is 600 by 200, the size of the label's box, centred on (540, 960). Edge
    // pixels that blend two colours can fall between the thresholds and count as neither.
    for (int y = 860; y < 1060; ++y)
      for (int x = 240; x < 840; ++x) {
        const uint8_t* p = png->pixels().data() + (size_t(y) * png->width() + x) * 4;
        if (p[0] > 200 && p[1] < 60 && p[2] < 60) ++red;
        if (p[0] > 220 && p[1] > 220 && p[2] > 220) ++white;
      }
    // Destroyed at once, so this label can't show up in the next call's screenshot.
    Object::DestroyImmediate(canvas);
    return {red, white};
  }
  TempDir tmp;
};

// The outline rings the letters and the letters stay on top, wherever the effect is listed.
TEST_F(TextEffectTest, OutlineRingsTheTextInEitherComponentOrder) {
  auto [noRed, plainWhite] = Draw(false, false);
  EXPECT_EQ(noRed, 0);
  ASSERT_GT(plainWhite, 500);
  for (bool first : {true, false}) {
    SCOPED_TRACE(first ? "effect first" : "effect after the text");
    auto [red, white] = Draw(first, true);
    EXPECT_GT(red, plainWhite / 3);
    EXPECT_GT(white, plainWhite * 9 / 10);
  }
}

}  // namespace
}  // namespace kastel::test
