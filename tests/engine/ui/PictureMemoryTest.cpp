// Pictures kept within their memory budgets: pixels of pictures not drawn for a while and sized
// copies pushed out by others are let go, and a picture drawn again after that looks the same.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "UIFixture.h"
#include "engine/render/Font.h"
#include "engine/render/Texture.h"
#include "engine/ui/Graphic.h"

using namespace engine;

namespace kastel::test {
namespace {

class PictureMemoryTest : public UITest {
 public:
  void SetUp() override {
    UITest::SetUp();
    budget_ = Texture2D::PixelBudget();
    canvas = MakeCanvas();
  }
  void TearDown() override {
    Texture2D::SetPixelBudget(budget_);
    UITest::TearDown();
  }
  // Draws the frame (headless frames draw when saved) and gives its pixels.
  std::vector<uint8_t> Frame() {
    RunFrames(1);
    const std::string path = tmp.path() + "/f" + std::to_string(shots_++) + ".png";
    EXPECT_TRUE(UI::SaveScreenshot(path));
    auto png = Texture2D::LoadFile(path);
    return png ? png->pixels() : std::vector<uint8_t>{};
  }
  Image* Picture(GameObject* parent, const std::string& name, std::shared_ptr<Sprite> sprite, Vector2 at,
                 Vector2 size) {
    auto* img = Box(parent, name, at, size)->AddComponent<Image>();
    img->sprite = std::move(sprite);
    return img;
  }
  // A page of other pictures, each at a size of its own (further crowds at other sizes): four
  // crowds' pixels and sized copies go over every budget (sized copies: three frames of output),
  // so what was drawn before them is the oldest and goes first.
  GameObject* Crowd(int variant) {
    GameObject* page = Box(canvas, "Crowd", {0, 0}, {1080, 1920});
    for (int i = 0; i < 15; ++i)
      Picture(page, "Other" + std::to_string(i),
              Sprites::Placeholder("Crowd[Other_" + std::to_string(variant * 100 + i) + "]"),
              {float(-360 + (i % 3) * 360), float(-760 + (i / 3) * 380)},
              {float(300 + i * 2 + variant * 10), float(320 + i * 2 + variant * 10)});
    return page;
  }
  GameObject* canvas = nullptr;
  TempDir tmp;

 private:
  size_t budget_ = 0;
  int shots_ = 0;
};

// Hand-made pixels: a picture whose content only its maker knows.
std::shared_ptr<Sprite> HandMade() {
  auto tex = std::make_shared<Texture2D>(96, 96);
  auto& px = tex->pixels();
  for (size_t i = 0; i < px.size(); i += 4) {
    size_t p = i / 4;
    px[i] = uint8_t(p * 7);
    px[i + 1] = uint8_t(p / 96 * 3);
    px[i + 2] = uint8_t(200);
    px[i + 3] = uint8_t(p % 96 < 48 ? 255 : 128);
  }
  tex->Apply();
  return Sprite::Create(tex, "hand");
}

// A deferred picture whose pixels were then written over by hand: the written ones must stay.
std::shared_ptr<Sprite> DeferredThenWritten() {
  auto s = Sprites::Placeholder("Written[Over_1]");
  auto& px = s->texture->pixels();  // made, then written by hand
  for (size_t i = 0; i < px.size(); i += 4) {
    px[i] = 250;
    px[i + 1] = 20;
    px[i + 2] = uint8_t(i / 4 % 128 * 2);
    px[i + 3] = 255;
  }
  s->texture->Apply();
  return s;
}

TEST_F(PictureMemoryTest, APictureLetGoIsDrawnAgainTheSame) {
  struct Case {
    const char* what;
    std::function<std::shared_ptr<Sprite>()> make;
    bool letGo;  // its pixels may go (they can be made again)
  };
  const Case cases[] = {
      {"placeholder (made on use)", [] { return Sprites::Placeholder("Kept[Apple_3]"); }, true},
      {"placeholder drawn at its own size", [] { return Sprites::Placeholder("Kept[Pear_12]"); }, true},
      {"pixels written by hand", HandMade, false},
      {"made on use, then written over by hand", DeferredThenWritten, false},
  };
  Texture2D::SetPixelBudget(1);  // nothing is kept but what the frame drew
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto sprite = c.make();
    const bool ownSize = std::string(c.what).find("own size") != std::string::npos;
    Vector2 size = ownSize ? Vector2(128, 128) : Vector2(230, 170);
    GameObject* page = Box(canvas, "Page", {0, 0}, {1080, 1920});
    Picture(page, "Shown", sprite, {0, 300}, size);
    const std::vector<uint8_t> first = Frame();
    ASSERT_FALSE(first.empty());
    ASSERT_TRUE(sprite->texture->realized());

    page->SetActive(false);
    for (int variant : {0, 1, 2, 3}) {
      GameObject* crowd = Crowd(variant);
      Frame();
      Object::DestroyImmediate(crowd);
    }
    EXPECT_EQ(sprite->texture->realized(), !c.letGo) << "pixels not let go / let go though written by hand";

    page->SetActive(true);
    const std::vector<uint8_t> again = Frame();
    EXPECT_TRUE(again == first) << "the picture drawn again differs from its first drawing";
    Object::DestroyImmediate(page);
  }
}

TEST_F(PictureMemoryTest, PixelsOfPicturesNotDrawnStayWithinTheBudget) {
  const size_t one = size_t(128) * 128 * 4;  // a placeholder's pixels
  Texture2D::SetPixelBudget(3 * one);
  std::vector<std::shared_ptr<Sprite>> drawn;
  for (int i = 0; i < 12; ++i) {
    GameObject* page = Box(canvas, "Page", {0, 0}, {600, 600});
    drawn.push_back(Sprites::Placeholder("Many[Item_" + std::to_string(i) + "]"));
    Picture(page, "One", drawn.back(), {0, 0}, {200, 200});
    Frame();
    EXPECT_LE(Texture2D::HeldPixelBytes(), 3 * one) << "after picture " << i;
    EXPECT_TRUE(drawn.back()->texture->realized()) << "the picture just drawn was let go";
    Object::DestroyImmediate(page);
  }
  size_t kept = 0;
  for (auto& s : drawn) kept += s->texture->realized();
  EXPECT_EQ(kept, 3u) << "the three drawn last are kept, the rest let go";
  for (int i = 9; i < 12; ++i) EXPECT_TRUE(drawn[size_t(i)]->texture->realized()) << i;
}

// Glyphs rendered are kept within a budget too; a text laid out after its glyphs were let go is
// placed and drawn as before.
TEST_F(PictureMemoryTest, TextLaidOutAfterItsGlyphsWereLetGoIsTheSame) {
  TextSettings big;
  big.fontSize = 160;
  auto layout = [&](const std::string& s) { return TextEngine::Layout(*Font::Default(), s, big); };
  const TextLayout before = layout("Merge 42!");
  ASSERT_FALSE(before.glyphs.empty());
  std::vector<std::vector<uint8_t>> pixels;
  for (auto& g : before.glyphs) pixels.push_back(g.texture->pixels());
  // Many other large glyphs (Cyrillic and Greek letters) push the first ones out.
  for (uint32_t cp = 0x391; cp < 0x3C9; ++cp) layout(std::string{char(0xC0 | (cp >> 6)), char(0x80 | (cp & 0x3F))});
  for (uint32_t cp = 0x410; cp < 0x44F; ++cp) layout(std::string{char(0xC0 | (cp >> 6)), char(0x80 | (cp & 0x3F))});
  const TextLayout after = layout("Merge 42!");
  ASSERT_EQ(after.glyphs.size(), before.glyphs.size());
  EXPECT_EQ(after.width, before.width);
  EXPECT_EQ(after.height, before.height);
  for (size_t i = 0; i < after.glyphs.size(); ++i) {
    EXPECT_EQ(after.glyphs[i].x, before.glyphs[i].x) << i;
    EXPECT_EQ(after.glyphs[i].y, before.glyphs[i].y) << i;
    EXPECT_TRUE(after.glyphs[i].texture->pixels() == pixels[i]) << "glyph " << i << " drawn differently";
  }
}

}  // namespace
}  // namespace kastel::test
