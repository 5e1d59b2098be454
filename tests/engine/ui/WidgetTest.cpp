/*
 * Drives UI widgets with simulated pointer input and game time on an offscreen screen, then checks
 * their values, callbacks and visuals. Each test builds its own canvas and widget tree with
 * MakeCanvas and Box, adds the components and wires their references by hand. Input is only
 * queued, so the pointer helpers run frames to have it processed. Pointer positions are worked out
 * from the screen centre (540, 960), where Box puts a child of the canvas at position zero.
 */
#include <fstream>

#include <gtest/gtest.h>

#include "UIFixture.h"
#include "engine/ui/GifPlayer.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"

using namespace engine;

namespace kastel::test {
namespace {

TEST_F(UITest, SliderFollowsThePointerAndMovesItsFill) {
  GameObject* canvas = MakeCanvas();
  GameObject* go = Box(canvas, "Slider", {0, 0}, {400, 40});
  go->AddComponent<Image>();
  GameObject* area = Box(go, "Fill Area", {0, 0}, {0, 0});
  area->rectTransform()->anchorMin = {0, 0};
  area->rectTransform()->anchorMax = {1, 1};
  GameObject* fill = Box(area, "Fill", {0, 0}, {0, 0});
  auto* s = go->AddComponent<Slider>();
  s->fillRect = fill->rectTransform();
  s->minValue = 0;
  s->maxValue = 10;
  s->wholeNumbers = true;
  std::vector<float> seen;
  s->onValueChanged.AddListener([&](float v) { seen.push_back(v); });
  // The slider is 400 wide around x = 540, so it spans 340 to 740 and this press at 440 gives 0.25
  // * 10 = 2.5.
  Press({540 - 200 + 100, 960});   // a quarter of the way
  EXPECT_FLOAT_EQ(s->value(), 2);  // 2.5 rounds half to even
  MoveTo({540 + 200, 960});
  Release();
  EXPECT_FLOAT_EQ(s->value(), 10);
  EXPECT_FLOAT_EQ(fill->rectTransform()->anchorMax.x, 1);
  s->set_value(5);
  EXPECT_FLOAT_EQ(fill->rectTransform()->anchorMax.x, 0.5f);
  s->set_value(50);
  EXPECT_FLOAT_EQ(s->value(), 10);
  // One entry per change, whether it came from the pointer or from set_value. The release adds
  // none, and 50 is reported already clamped to 10.
  EXPECT_EQ(seen, (std::vector<float>{2, 10, 5, 10}));
}

TEST_F(UITest, DropdownOpensAListAndPicksAnOption) {
  GameObject* canvas = MakeCanvas();
  GameObject* go = Box(canvas, "Dropdown", {0, 0}, {400, 80});
  go->AddComponent<Image>();
  GameObject* label = Box(go, "Label", {0, 0}, {400, 80});
  auto* caption = label->AddComponent<Text>();
  // The label covers the whole box, so it is left out of raycasts and the tap lands on the
  // dropdown's own Image.
  caption->raycastTarget = false;
  auto* d = go->AddComponent<Dropdown>();
  d->captionText = caption;
  d->AddOptions({"English", "Deutsch", "中文"});
  EXPECT_EQ(caption->text, "English");
  int picked = -1;
  d->onValueChanged.AddListener([&](int32_t v) { picked = v; });
  Tap({540, 960});
  ASSERT_TRUE(d->IsExpanded());
  // The box ends at y = 920. Two rows of 80 and half of a third lead down to 720, the middle of
  // the third row.
  Tap({540, 960 - 40 - 80 * 2 - 40});  // third item below the box
  EXPECT_EQ(picked, 2);
  EXPECT_EQ(caption->text, "中文");
  RunFrames(1);
  EXPECT_FALSE(d->IsExpanded());
}

TEST_F(UITest, GifPlayerStepsFramesOnGameTime) {
  // Two 1x1 frames (red for 0.1 s, blue for 0.2 s), looping.
  const unsigned char gif[] = {
      'G', 'I', 'F', '8', '9', 'a',  1,    0, 1, 0, 0x80, 0, 0, 0xFF, 0, 0, 0, 0,    0xFF, 0x21, 0xF9, 4,
      0,   10,  0,   0,   0,   0x2C, 0,    0, 0, 0, 1,    0, 1, 0,    0, 2, 2, 0x44, 0x01, 0,    0x21, 0xF9,
      4,   0,   20,  0,   0,   0,    0x2C, 0, 0, 0, 0,    1, 0, 1,    0, 0, 2, 2,    0x4C, 0x01, 0,    0x3B};
  TempDir tmp;
  std::string path = tmp.path() + "/anim.gif";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(gif), sizeof gif);
  GameObject* canvas = MakeCanvas();
  GameObject* go = Box(canvas, "Anim", {0, 0}, {10, 10});
  auto* img = go->AddComponent<RawImage>();
  auto* player = go->AddComponent<GifPlayer>();
  ASSERT_TRUE(player->Load(path));
  ASSERT_EQ(player->frameCount(), 2);
  auto red = [&] { return img->texture && img->texture->pixels()[0] == 255 && img->texture->pixels()[2] == 0; };
  EXPECT_TRUE(red());
  // Frames of 1/60 s bring the clock to about 0.133, past the 0.1 s of the first picture.
  Advance(0.12);
  EXPECT_EQ(player->currentFrame(), 1);
  EXPECT_FALSE(red());
  // Twelve more frames reach about 0.333, past the full cycle of 0.3 s, so the loop is back at its
  // first picture.
  Advance(0.2);
  EXPECT_EQ(player->currentFrame(), 0);
  EXPECT_FALSE(player->Load(tmp.path() + "/none.gif"));
}

}  // namespace
}  // namespace kastel::test
