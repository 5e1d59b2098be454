// The UI does work only for what changed: layout runs when something a group or fitter reads
// changed, cached matrices follow their parents, and a window draws only a frame that differs.

// Sections:
//   layout - layout runs and cached positions
//   pictures - pictures painted when first drawn, and not when hidden
//   window - frames drawn only when they change, and fills laid as SDL lays them
//   partial redraw - only the changed areas redrawn

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include <SDL.h>
#include <gtest/gtest.h>

#include "UIFixture.h"
#include "engine/render/ArtBook.h"
#include "engine/render/EmojiGlyphs.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shapes.h"
#include "engine/render/Texture.h"
#include "engine/tween/Targets.h"
#include "engine/tween/UiTargets.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/TextEffect.h"
#include "engine/ui/UIRenderer.h"

using namespace engine;

namespace kastel::test {
namespace {

// --- layout --------------------------------------------------------------------------------------

// A canvas with a vertical group of three cells sized by the group; the middle one holds a text.
class DirtyTest : public UITest {
 public:
  void SetUp() override {
    UITest::SetUp();
    Build();
  }
  void Build() {
    if (canvas) Object::DestroyImmediate(canvas);
    canvas = MakeCanvas();
    group = Box(canvas, "Group", {0, 0}, {400, 900});
    auto* v = group->AddComponent<VerticalLayoutGroup>();
    v->childControlHeight = true;
    v->childForceExpandHeight = false;
    for (int i = 0; i < 3; ++i) cells[i] = Box(group, "Cell" + std::to_string(i), {0, 0}, {400, 100});
    for (int i : {0, 2}) cells[i]->AddComponent<LayoutElement>()->set_preferredHeight(100);
    text = cells[1]->AddComponent<Text>();
    text->text = "one line";
    text->fontSize = 30;
    RunFrames(2);
  }
  // Layout runs in the frame after `change`, and one more frame lays nothing out.
  bool RelaysOut(const std::function<void()>& change) {
    uint64_t before = LayoutRebuilder::rebuildCount();
    change();
    RunFrames(1);
    bool ran = LayoutRebuilder::rebuildCount() > before;
    uint64_t settled = LayoutRebuilder::rebuildCount();
    RunFrames(1);
    EXPECT_EQ(LayoutRebuilder::rebuildCount(), settled) << "layout kept running on an unchanged frame";
    return ran;
  }
  float Y(int i) const { return cells[i]->rectTransform()->anchoredPosition.y; }

  GameObject* canvas = nullptr;
  GameObject* group = nullptr;
  GameObject* cells[3] = {};
  Text* text = nullptr;
};

TEST_F(DirtyTest, UnchangedFramesLayNothingOut) {
  uint64_t before = LayoutRebuilder::rebuildCount();
  RunFrames(5);
  EXPECT_EQ(LayoutRebuilder::rebuildCount(), before);
}

TEST_F(DirtyTest, EachInputOfAGroupLaysItOutAgain) {
  struct Case {
    const char* what;
    std::function<void(DirtyTest&)> change;
    std::function<bool(DirtyTest&, float)> placed;  // given the third cell's old y
  };
  const Case cases[] = {
      {"size of a controlled child",
       [](DirtyTest& t) { t.cells[0]->GetComponent<LayoutElement>()->set_preferredHeight(300); },
       [](DirtyTest& t, float y) { return t.Y(2) < y - 150; }},
      {"child deactivated", [](DirtyTest& t) { t.cells[0]->SetActive(false); },
       [](DirtyTest& t, float y) { return t.Y(2) > y; }},
      {"text of a child", [](DirtyTest& t) { t.text->text = "one\ntwo\nthree\nfour"; },
       [](DirtyTest& t, float y) { return t.Y(2) < y; }},
      {"child reparented away", [](DirtyTest& t) { t.cells[1]->transform()->SetParent(t.canvas->transform(), false); },
       [](DirtyTest& t, float y) { return t.Y(2) > y; }},
      {"order of the children", [](DirtyTest& t) { t.cells[2]->transform()->SetAsFirstSibling(); },
       [](DirtyTest& t, float) { return t.Y(2) > t.Y(0); }},
      {"group setting", [](DirtyTest& t) { t.group->GetComponent<VerticalLayoutGroup>()->padding.top = 200; },
       [](DirtyTest& t, float y) { return t.Y(2) < y - 150; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Build();  // each case starts from a fresh tree
    float y = Y(2);
    EXPECT_TRUE(RelaysOut([&] { c.change(*this); }));
    EXPECT_TRUE(c.placed(*this, y)) << "third cell at " << Y(2) << ", was " << y;
  }
}

TEST_F(DirtyTest, MovingAChildOfAGroupIsNotUndoneAndLaysNothingOut) {
  // Positions are not inputs: a tween or drag moving a placed child keeps its place.
  EXPECT_FALSE(RelaysOut([&] { cells[0]->rectTransform()->anchoredPosition += Vector2(35, 0); }));
  EXPECT_FLOAT_EQ(cells[0]->rectTransform()->anchoredPosition.x - cells[1]->rectTransform()->anchoredPosition.x, 35);
}

TEST_F(DirtyTest, MarkLayoutForRebuildPlacesAMovedChildAgain) {
  float x = cells[0]->rectTransform()->anchoredPosition.x;
  cells[0]->rectTransform()->anchoredPosition += Vector2(35, 0);
  EXPECT_TRUE(RelaysOut([&] { LayoutRebuilder::MarkLayoutForRebuild(cells[0]->rectTransform()); }));
  EXPECT_FLOAT_EQ(cells[0]->rectTransform()->anchoredPosition.x, x);
}

TEST_F(DirtyTest, CachedWorldPositionsFollowEveryChange) {
  RectTransform* outer = group->rectTransform();
  RectTransform* inner = Box(cells[0], "Inner", {10, 0}, {20, 20})->rectTransform();
  RunFrames(1);
  Vector3 p = inner->position();
  struct Case {
    const char* what;
    std::function<void()> change;
    Vector3 delta;
  };
  const Case cases[] = {
      {"parent moved", [&] { outer->anchoredPosition += Vector2(100, 0); }, {100, 0, 0}},
      {"parent resized around its pivot", [&] { outer->sizeDelta += Vector2(0, 200); }, {0, 100, 0}},
      {"own offset", [&] { inner->anchoredPosition += Vector2(0, -7); }, {0, -7, 0}},
      {"canvas scaled",
       [&] {
         canvas->transform()->set_localScale({2, 2, 1});
       },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    Vector3 now = inner->position();  // read at once, without a frame
    if (c.delta.x != 0 || c.delta.y != 0) {
      EXPECT_NEAR(now.x - p.x, c.delta.x, 0.01f);
      EXPECT_NEAR(now.y - p.y, c.delta.y, 0.01f);
    } else {
      EXPECT_GT((now - p).magnitude(), 1.0f);
    }
    p = now;
  }
  // Reparenting keeps the world position and re-bases the cache on the new parent.
  inner->SetParent(cells[2]->transform(), true);
  EXPECT_NEAR((inner->position() - p).magnitude(), 0, 0.01f);
  cells[2]->rectTransform()->anchoredPosition += Vector2(0, 40);
  EXPECT_NEAR(inner->position().y - p.y, 80, 0.01f);  // the canvas is scaled by 2
}

// --- pictures ------------------------------------------------------------------------------------

TEST_F(DirtyTest, PlaceholdersAreRasterisedWhenFirstDrawn) {
  auto sprite = Sprites::Load("Nowhere[Unknown_7]");
  ASSERT_TRUE(sprite && sprite->placeholder);
  auto* img = Box(canvas, "Picture", {0, 0}, {128, 128})->AddComponent<Image>();
  img->sprite = sprite;
  RunFrames(2);  // headless frames lay out but draw nothing
  EXPECT_FALSE(sprite->texture->realized());
  EXPECT_EQ(img->preferredWidth(), 128);  // its size is known without pixels
  TempDir tmp;
  ASSERT_TRUE(UI::SaveScreenshot(tmp.path() + "/p.png"));
  EXPECT_TRUE(sprite->texture->realized());
  // The same picture as one made at once.
  auto direct = Sprites::Placeholder("Nowhere[Unknown_7]");
  EXPECT_EQ(direct->texture->pixels(), sprite->texture->pixels());
}

// Art-table pictures too are painted when first drawn, not when looked up: a loaded page of
// pictures that is never shown costs no painting. Their size and slices are known at once.
TEST_F(DirtyTest, ArtPicturesArePaintedWhenFirstDrawn) {
  if (!EmojiGlyphs::Available()) GTEST_SKIP() << "no colour emoji font";
  ASSERT_TRUE(ArtBook::LoadText(R"({
    "styles": {"pill": {"top": "#88EE66", "bottom": "#33AA33", "outline": "#226622", "outlineWidth": 4,)"
                                R"( "radius": 24, "shadow": 6}},
    "sprites": [
      {"key": "Apple", "glyph": "🍎", "backing": "circle", "tint": "#FFD090"},
      {"key": "Sale", "glyphs": [{"text": "SALE"}], "backing": "square", "badge": {"glyph": "⭐", "corner": "tr"}},
      {"key": "Btn*", "style": "pill"}
    ]})",
                                "lazy"))
      << ArtBook::Errors()[0];
  struct Case {
    const char* key;
    bool sliced;
  };
  const Case cases[] = {{"Items[Apple]", false}, {"Tags[Sale]", false}, {"UI[BtnGreen]", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    Sprites::ClearCache();
    ArtBook::ClearCache();
    auto sprite = Sprites::Load(c.key);
    ASSERT_TRUE(sprite && !sprite->placeholder);
    auto* img = Box(canvas, std::string("Art") + c.key, {0, 0}, {300, 300})->AddComponent<Image>();
    img->sprite = sprite;
    img->type = c.sliced ? Image::Type::Sliced : Image::Type::Simple;
    RunFrames(2);
    EXPECT_FALSE(sprite->texture->realized());
    int32_t w = sprite->texture->width(), h = sprite->texture->height();
    EXPECT_GT(w, 0);
    EXPECT_EQ(c.sliced, sprite->border.x > 0);
    TempDir tmp;
    ASSERT_TRUE(UI::SaveScreenshot(tmp.path() + "/a.png"));
    ASSERT_TRUE(sprite->texture->realized());
    EXPECT_EQ(sprite->texture->width(), w);
    EXPECT_EQ(sprite->texture->height(), h);
    size_t opaque = 0;
    const auto& px = sprite->texture->pixels();
    for (size_t i = 3; i < px.size(); i += 4) opaque += px[i] > 128;
    EXPECT_GT(opaque, px.size() / 4 / 5) << "painted almost nothing";
    if (c.sliced) {
      // The same pixels and slices as a style texture painted at once.
      float border = 0;
      auto direct = ShapePainter::NineSlice(*ArtBook::Style("pill"), border);
      EXPECT_EQ(sprite->border.x, border);
      EXPECT_EQ(direct->pixels(), px);
    }
    Object::DestroyImmediate(img->gameObject());
  }
  ArtBook::Reset();
  Sprites::ClearCache();
}

// A picture wholly under an opaque draw, or off the screen (a pager's other page), is not drawn,
// so it is not painted either; one that can show anywhere (a see-through or partial cover) is.
TEST_F(DirtyTest, PicturesUnderAnOpaqueCoverOrOffTheScreenAreNotPainted) {
  struct Case {
    const char* what;
    Color cover;
    Vector2 at, offset;   // of the picture, and of the cover from it
    bool coverIsPicture;  // a rounded placeholder: its corners show what lies under them
    bool painted;
  };
  const Color blue(0.2f, 0.4f, 0.8f, 1);
  const Case cases[] = {
      {"opaque cover", blue, {0, -400}, {0, 0}, false, false},
      {"see-through cover", Color(0.2f, 0.4f, 0.8f, 0.5f), {0, -400}, {0, 0}, false, true},
      {"cover beside it", blue, {0, -400}, {150, 0}, false, true},
      {"cover with see-through corners", Color::white(), {0, -400}, {0, 0}, true, true},
      {"off the screen", Color::clear(), {1200, -400}, {0, 0}, false, false},
      {"partly on the screen", Color::clear(), {600, -400}, {0, 0}, false, true},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto sprite = Sprites::Load("Hidden[Under_" + std::to_string(++i) + "]");
    auto* under = Box(canvas, "Under", c.at, {200, 200})->AddComponent<Image>();
    under->sprite = sprite;
    auto* cover = Box(canvas, "Cover", c.at + c.offset, {240, 240})->AddComponent<Image>();
    cover->color = c.cover;
    if (c.coverIsPicture) cover->sprite = Sprites::Load("Hidden[Cover_" + std::to_string(i) + "]");
    RunFrames(1);
    TempDir tmp;
    ASSERT_TRUE(UI::SaveScreenshot(tmp.path() + "/c.png"));
    EXPECT_EQ(sprite->texture->realized(), c.painted);
    Object::DestroyImmediate(under->gameObject());
    Object::DestroyImmediate(cover->gameObject());
  }
}

// A full-screen picture under a full-screen panel of nine opaque slices (a loading screen over a
// page) is neither painted nor drawn: the slices together hide it. Where the panel can let a pixel
// of it show (a see-through corner, edges between pixels, a column short of the screen), it is.
TEST_F(DirtyTest, APictureUnderAPanelOfOpaqueSlicesIsNotPainted) {
  struct Case {
    const char* what;
    Vector2 at, size;  // of the panel
    bool seeThroughCorner;
    bool painted;
  };
  const Case cases[] = {
      {"panel filling the screen", {0, 0}, {1080, 1920}, false, false},
      {"panel with a see-through corner", {0, 0}, {1080, 1920}, true, true},
      {"panel edges between pixels", {0, 0}, {1079, 1919}, false, true},
      {"panel a column short of the screen", {-0.5f, 0}, {1079, 1920}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto slices = std::make_shared<Texture2D>(16, 16);
    auto& px = slices->pixels();
    for (size_t i = 0; i < px.size(); i += 4) {
      px[i] = 51;
      px[i + 1] = 128;
      px[i + 2] = 77;
      px[i + 3] = 255;
    }
    if (c.seeThroughCorner) px[3] = 0;
    slices->Apply();
    auto sliced = Sprite::Create(slices, "Slices");
    sliced->border = Vector4(5, 5, 5, 5);
    auto page = std::make_shared<Sprite>();
    page->texture = Texture2D::Deferred(1080, 1920, [](Texture2D& t) {
      auto& p = t.pixels();
      for (size_t i = 0; i < p.size(); i += 4) p[i] = p[i + 3] = 255;
    });
    page->rect = Rect(0, 0, 1080, 1920);
    auto* under = Box(canvas, "Page", {0, 0}, {1080, 1920})->AddComponent<Image>();
    under->sprite = page;
    auto* over = Box(canvas, "Panel", c.at, c.size)->AddComponent<Image>();
    over->sprite = sliced;
    over->type = Image::Type::Sliced;
    RunFrames(1);
    TempDir tmp;
    ASSERT_TRUE(UI::SaveScreenshot(tmp.path() + "/p.png"));
    EXPECT_EQ(page->texture->realized(), c.painted);
    if (!c.painted) {
      auto shot = Texture2D::LoadFile(tmp.path() + "/p.png");
      ASSERT_TRUE(shot);
      const auto& s = shot->pixels();
      const size_t w = size_t(shot->width()), h = size_t(shot->height());
      for (size_t at : {size_t(0), w - 1, (h - 1) * w, h * w - 1, h / 2 * w + w / 2}) {
        EXPECT_EQ(s[at * 4], 51) << "pixel " << at;
        EXPECT_EQ(s[at * 4 + 1], 128) << "pixel " << at;
      }
    }
    Object::DestroyImmediate(under->gameObject());
    Object::DestroyImmediate(over->gameObject());
  }
}

// The clear colour is the camera's, found again when one is added to an object already there.
TEST_F(DirtyTest, ClearColourFollowsACameraAddedLater) {
  TempDir tmp;
  auto shot = [&](const char* name) {
    std::string path = tmp.path() + "/" + name;
    EXPECT_TRUE(UI::SaveScreenshot(path));
    auto png = Texture2D::LoadFile(path);
    return png ? png->pixels()[0] : -1;  // red of the top-left pixel, outside every rectangle
  };
  EXPECT_LT(shot("before.png"), 40);
  GameObject* holder = GameObject::Create("Holder");
  RunFrames(1);
  holder->AddComponent<Camera>()->backgroundColor = Color(1, 0, 0, 1);
  EXPECT_GT(shot("after.png"), 240);
}

// --- window --------------------------------------------------------------------------------------

// With a window, a frame that would look the same is not drawn again.
class WindowDirtyTest : public UITest {
 protected:
  void OnRuntimeCreated() override {
    Screen::SetSize(1080, 1920);
    UIOptions o;
    o.window = true;
    windowed = UI::Attach(runtime(), o);
  }
  // Under the test run's virtual display a window must open; elsewhere the tests skip.
  void NoWindow() {
    if (std::getenv("KASTEL_REQUIRE_WINDOW")) FAIL() << "no window could be opened in the virtual display";
    GTEST_SKIP() << "no window could be opened";
  }
  // The window's kept picture against a whole frame drawn now: the count of differing bytes.
  size_t KeptDiffersFromWhole(const std::string& dir) {
    Renderer* r = UI::renderer();
    auto shown = [&](const std::string& name) {
      EXPECT_TRUE(r->SavePng(dir + "/" + name));
      auto png = Texture2D::LoadFile(dir + "/" + name);
      return png ? png->pixels() : std::vector<uint8_t>{};
    };
    std::vector<uint8_t> got = shown("kept.png");
    UIRenderer::DrawAll(*r, Color(1, 0, 1, 1), false);
    std::vector<uint8_t> want = shown("whole.png");
    EXPECT_EQ(got.size(), want.size());
    EXPECT_FALSE(got.empty());
    size_t differ = 0;
    for (size_t i = 0; i < got.size() && i < want.size(); ++i) differ += got[i] != want[i];
    return differ;
  }
  bool windowed = false;
};

TEST_F(WindowDirtyTest, DrawsOnlyFramesThatChanged) {
  if (!windowed) return NoWindow();
  GameObject* canvas = MakeCanvas();
  GameObject* box = Box(canvas, "Box", {0, 0}, {200, 200});
  auto* img = box->AddComponent<Image>();
  auto* label = Box(canvas, "Label", {0, 300}, {400, 80})->AddComponent<Text>();
  label->text = "12";
  auto* group = label->gameObject()->AddComponent<CanvasGroup>();
  RunFrames(3);
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"colour", [&] { img->color = Color(1, 0, 0, 1); }},
      {"size",
       [&] {
         box->rectTransform()->sizeDelta = {250, 200};
       }},
      {"position",
       [&] {
         box->rectTransform()->anchoredPosition = {5, 0};
       }},
      {"text", [&] { label->text = "13"; }},
      {"deactivated", [&] { box->SetActive(false); }},
      {"activated", [&] { box->SetActive(true); }},
      {"sprite", [&] { img->SetSpriteKey("Items[Bread_2]"); }},
      {"one channel of the colour", [&] { img->color.a = 0.5f; }},
      {"text appended", [&] { label->text += "4"; }},
      {"graphic switched off", [&] { img->set_enabled(false); }},
      {"graphic switched on", [&] { img->set_enabled(true); }},
      {"turned",
       [&] {
         box->transform()->set_localEulerAngles({0, 0, 15});
       }},
      {"group alpha", [&] { group->set_alpha(0.4f); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uint64_t before = UIRenderer::framesDrawn();
    RunFrames(1);  // settles what the last change started
    before = UIRenderer::framesDrawn();
    uint64_t walks = UIRenderer::walks();
    RunFrames(3);
    EXPECT_EQ(UIRenderer::framesDrawn(), before) << "an unchanged frame was drawn";
    EXPECT_EQ(UIRenderer::walks(), walks) << "an unchanged frame walked the drawn trees";
    c.change();
    RunFrames(1);
    EXPECT_EQ(UIRenderer::framesDrawn(), before + 1);
  }
  // A requested screenshot is always drawn.
  TempDir tmp;
  uint64_t before = UIRenderer::framesDrawn();
  UI::RequestScreenshot(tmp.path() + "/shot.png");
  RunFrames(1);
  EXPECT_EQ(UIRenderer::framesDrawn(), before + 1);
  EXPECT_EQ(UI::screenshotsSaved(), 1);
}

// A window scaled to fit the display shows, after each partly redrawn frame, the picture a whole
// frame makes: the redrawn areas land on the same window pixels as the draws inside them.
// A window shown at half its frame's size (the frame 1080x1920, the window 540x960): fills,
// opaque and see-through (a guide's dim) and under clips, at odd places and sizes, land on the
// output pixels SDL's own software renderer fills, in the colours it gives them.
TEST_F(WindowDirtyTest, FillsInAHalfSizeWindowAreLaidAsSdlLaysThem) {
  if (!windowed) return NoWindow();
  Renderer* r = UI::renderer();
  SDL_Surface* ref = SDL_CreateRGBSurfaceWithFormat(0, 540, 960, 32, SDL_PIXELFORMAT_RGB888);
  ASSERT_TRUE(ref);
  SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(ref);
  ASSERT_TRUE(sdl);
  SDL_RenderSetLogicalSize(sdl, 1080, 1920);
  auto byte = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  struct Fill {
    Rect rect;
    Color colour;
    const Rect* clip;
  };
  const Rect box(120, 100, 200, 160), strip(300, 40, 100, 60);
  const Fill fills[] = {
      {Rect(101, 77, 333, 211), Color(0.2f, 0.6f, 0.9f, 1), nullptr},
      {Rect(51, 31, 501, 403), Color(0.1f, 0.0f, 0.2f, 0.8f), nullptr},
      {Rect(0, 0, 1080, 1920), Color(0.3f, 0.2f, 0.1f, 0.5f), &box},  // a dim around a hole, in one band
      {Rect(283, 13, 97, 255), Color(0.9f, 0.1f, 0.4f, 1), &strip},
      {Rect(11, 401, 1, 57), Color(1, 1, 1, 0.6f), nullptr},  // half an output pixel wide: one pixel
      {Rect(37, 5, 3, 3), Color(0, 0, 0, 1), nullptr},
  };
  const Color clear(0.8f, 0.5f, 0.3f, 1);
  r->Begin(clear);
  SDL_SetRenderDrawColor(sdl, byte(clear.r), byte(clear.g), byte(clear.b), 255);
  SDL_RenderClear(sdl);
  for (const Fill& f : fills) {
    r->SetClip(f.clip);
    r->FillRect(f.rect, f.colour);
    SDL_Rect clip{0, 0, 0, 0};
    if (f.clip)
      clip = {static_cast<int>(f.clip->x), static_cast<int>(f.clip->y), static_cast<int>(f.clip->width),
              static_cast<int>(f.clip->height)};
    SDL_RenderSetClipRect(sdl, f.clip ? &clip : nullptr);
    const bool opaque = byte(f.colour.a) == 255;
    SDL_SetRenderDrawBlendMode(sdl, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(sdl, byte(f.colour.r), byte(f.colour.g), byte(f.colour.b), byte(f.colour.a));
    const SDL_FRect at{f.rect.x, f.rect.y, f.rect.width, f.rect.height};
    SDL_RenderFillRectF(sdl, &at);
  }
  r->SetClip(nullptr);
  r->End();
  SDL_RenderFlush(sdl);
  int wrong = 0;
  std::string first;
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 300; ++x) {
      const Color got = r->ReadPixel(x, y);  // a window reads its own (output) pixels
      uint32_t px;
      std::memcpy(&px, static_cast<uint8_t*>(ref->pixels) + size_t(y) * size_t(ref->pitch) + size_t(x) * 4, 4);
      uint8_t wr = 0, wg = 0, wb = 0;
      SDL_GetRGB(px, ref->format, &wr, &wg, &wb);
      if ((byte(got.r) != wr || byte(got.g) != wg || byte(got.b) != wb) && wrong++ == 0)
        first = std::to_string(x) + "," + std::to_string(y);
    }
  EXPECT_EQ(wrong, 0) << "first at " << first;
  SDL_DestroyRenderer(sdl);
  SDL_FreeSurface(ref);
}

TEST_F(WindowDirtyTest, PartlyRedrawnFramesShowWhatAWholeFrameShows) {
  if (!windowed) return NoWindow();
  GameObject* canvas = MakeCanvas();
  // Wider than the screen: the clear colour shows nowhere.
  Box(canvas, "Back", {0, 0}, {1200, 2100})->AddComponent<Image>()->color = Color(0.2f, 0.3f, 0.5f, 1);
  auto* pic = Box(canvas, "Pic", {-201, 301}, {157, 163})->AddComponent<Image>();
  pic->sprite = Sprites::Load("Nowhere[Round_1]");  // see-through corners
  auto* label = Box(canvas, "Label", {3, -97}, {401, 81})->AddComponent<Text>();
  label->text = "score 12";
  label->fontSize = 40;
  auto* gone = Box(canvas, "Gone", {251, 501}, {99, 99})->AddComponent<Image>();
  gone->color = Color(0, 1, 0, 1);
  auto* hole = Box(canvas, "Hole", {-199, -401}, {121, 121})->AddComponent<Image>();
  hole->sprite = Sprites::Load("Nowhere[Hole_1]");
  hole->stencil = Graphic::Stencil::Mark;
  auto* dim = Box(canvas, "Dim", {0, -400}, {1001, 601})->AddComponent<Image>();
  dim->color = Color(0, 0, 0, 0.6f);
  dim->stencil = Graphic::Stencil::SkipMarked;
  auto* hand = Box(canvas, "Hand", {-151, -351}, {71, 71})->AddComponent<Image>();
  hand->color = Color(1, 0.8f, 0.6f, 1);
  RunFrames(3);
  Renderer* r = UI::renderer();
  ASSERT_TRUE(r && r->keepsPicture());
  TempDir tmp;
  auto shown = [&](const std::string& name) {
    EXPECT_TRUE(r->SavePng(tmp.path() + "/" + name));
    auto png = Texture2D::LoadFile(tmp.path() + "/" + name);
    return png ? png->pixels() : std::vector<uint8_t>{};
  };
  struct Case {
    const char* what;
    int frames;
    std::function<void(int)> step;  // before each frame
  };
  const Case cases[] = {
      {"moved by odd steps", 3, [&](int f) { pic->rectTransform()->anchoredPosition += Vector2(3.0f + f, -5.0f); }},
      {"colour", 1, [&](int) { pic->color = Color(1, 0.5f, 0.5f, 1); }},
      {"text", 1, [&](int) { label->text = "score 1337"; }},
      {"hole moved", 2, [&](int) { hole->rectTransform()->anchoredPosition += Vector2(7, -3); }},
      {"one gone while the hand moves", 1,
       [&](int) {
         gone->gameObject()->SetActive(false);
         hand->rectTransform()->anchoredPosition += Vector2(5, 9);
       }},
      {"one back while the hand grows", 1,
       [&](int) {
         gone->gameObject()->SetActive(true);
         hand->rectTransform()->sizeDelta += Vector2(3, 3);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int f = 0; f < c.frames; ++f) {
      RunFrames(1);  // the window keeps a frame drawn through the game's own path again
      uint64_t drawn = UIRenderer::framesDrawn();
      c.step(f);
      RunFrames(1);
      ASSERT_EQ(UIRenderer::framesDrawn(), drawn + 1) << "frame " << f << " was not drawn";
      EXPECT_LT(UIRenderer::lastDrawnArea(), 1080.0 * 1920 / 3) << "more than the change was redrawn";
      std::vector<uint8_t> got = shown("kept.png");
      UIRenderer::DrawAll(*r, Color(1, 0, 1, 1), false);
      std::vector<uint8_t> want = shown("whole.png");
      ASSERT_EQ(got.size(), want.size());
      ASSERT_FALSE(got.empty());
      size_t differ = 0;
      for (size_t i = 0; i < got.size(); ++i) differ += got[i] != want[i];
      EXPECT_EQ(differ, 0u) << "frame " << f << ": the window shows other pixels than a whole frame";
    }
  }
}

// Coins flying over a scrolled page (the shop after a purchase) leave no trail: each partly redrawn
// frame shows what a whole frame shows, where the page was scrolled and while it scrolls on.
TEST_F(WindowDirtyTest, AFlightOverAScrolledPageLeavesNoTrail) {
  if (!windowed) return NoWindow();
  GameObject* pageCanvas = MakeCanvas("Page", 0);
  Box(pageCanvas, "Back", {0, 0}, {1200, 2100})->AddComponent<Image>()->color = Color(0.95f, 0.9f, 0.8f, 1);
  GameObject* view = Box(pageCanvas, "Scroll", {0, 0}, {1000, 1600});
  auto* scroll = view->AddComponent<ScrollRect>();
  GameObject* viewport = Box(view, "Viewport", {0, 0}, {1000, 1600});
  viewport->AddComponent<Image>()->color = Color(0.8f, 0.85f, 0.9f, 1);
  viewport->AddComponent<Mask>();
  GameObject* content = Box(viewport, "Content", {0, 0}, {1000, 4000});
  content->rectTransform()->anchorMin = {0, 1};
  content->rectTransform()->anchorMax = {1, 1};
  content->rectTransform()->pivot = {0.5f, 1};
  content->rectTransform()->sizeDelta = {0, 4000};
  for (int i = 0; i < 12; ++i) {
    auto* cell = Box(content, "Cell" + std::to_string(i), {0, -160.0f - 320.0f * i}, {900, 280})->AddComponent<Image>();
    cell->color = Color(0.3f + 0.05f * i, 0.5f, 0.7f - 0.04f * i, 1);
    auto* price = Box(cell->gameObject(), "Price", {0, 0}, {400, 80})->AddComponent<Text>();
    price->text = std::to_string(100 + i);
    price->fontSize = 44;
  }
  scroll->content = content->rectTransform();
  scroll->viewport = viewport->rectTransform();
  scroll->horizontal = false;
  GameObject* flights = MakeCanvas("Flights", 10);
  std::vector<Image*> coins;
  for (int i = 0; i < 4; ++i) {
    auto* coin = Box(flights, "Coin" + std::to_string(i), {-300.0f + 90 * i, -500}, {90, 90})->AddComponent<Image>();
    coin->sprite = Sprites::Load("Nowhere[Round_1]");  // see-through corners over the page
    coin->color = Color(1, 0.8f, 0.1f, 1);
    coins.push_back(coin);
  }
  RunFrames(3);
  scroll->set_verticalNormalizedPosition(0.6f);  // the page was scrolled before the purchase
  RunFrames(3);
  ASSERT_TRUE(UI::renderer() && UI::renderer()->keepsPicture());
  TempDir tmp;
  const std::string dir = std::getenv("KASTEL_DIRTY_SHOTS") ? std::getenv("KASTEL_DIRTY_SHOTS") : tmp.path();
  // The flight over the still page, then on while the page scrolls on: a trail left by any of the
  // partly redrawn frames stays in the window's picture until something redraws it.
  for (bool scrolling : {false, true}) {
    SCOPED_TRACE(scrolling ? "while the page scrolls" : "over the still page");
    RunFrames(1);  // a whole frame: the window's picture starts right
    for (int f = 0; f < 16; ++f) {
      for (size_t i = 0; i < coins.size(); ++i)
        coins[i]->rectTransform()->anchoredPosition +=
            Vector2(13.0f + 3 * i, 31.0f + 2 * i) * (scrolling ? -1.0f : 1.0f);
      if (scrolling) scroll->set_verticalNormalizedPosition(0.6f - 0.013f * (f + 1));
      uint64_t drawn = UIRenderer::framesDrawn();
      RunFrames(1);
      ASSERT_EQ(UIRenderer::framesDrawn(), drawn + 1) << "frame " << f << " was not drawn";
    }
    EXPECT_EQ(KeptDiffersFromWhole(dir), 0u) << "the window shows other pixels than a whole frame";
  }
}

// --- partial redraw ------------------------------------------------------------------------------

// A renderer that keeps its picture gets only the changed areas redrawn, and the picture is
// the one a whole redraw makes: overlaps above a change, clips and see-through edges included.
class PartialRedrawTest : public UITest {
 protected:
  void OnRuntimeCreated() override {
    Screen::SetSize(360, 640);
    UI::Attach(runtime());
  }
  static std::vector<uint8_t> Pixels(Renderer& r, const std::string& path) {
    EXPECT_TRUE(r.SavePng(path));
    auto png = Texture2D::LoadFile(path);
    return png ? png->pixels() : std::vector<uint8_t>{};
  }
};

TEST_F(PartialRedrawTest, RedrawsOnlyWhatChangedAndMatchesAWholeFrame) {
  GameObject* canvas = MakeCanvas();
  auto* back = Box(canvas, "Back", {0, 0}, {340, 620})->AddComponent<Image>();
  back->color = Color(0.2f, 0.3f, 0.5f, 1);
  auto* under = Box(canvas, "Under", {-60, 150}, {100, 100})->AddComponent<Image>();
  under->sprite = Sprites::Load("Nowhere[Round_1]");  // see-through corners
  auto* over = Box(canvas, "Over", {-20, 170}, {90, 90})->AddComponent<Image>();
  over->color = Color(1, 1, 0, 0.6f);
  auto* label = Box(canvas, "Label", {0, -50}, {300, 60})->AddComponent<Text>();
  label->text = "score 12";
  label->fontSize = 32;
  GameObject* window = Box(canvas, "Window", {60, -200}, {120, 120});
  window->AddComponent<RectMask2D>();
  auto* inside = Box(window, "Inside", {0, 0}, {80, 80})->AddComponent<Image>();
  inside->sprite = Sprites::Load("Nowhere[Gem_3]");
  // A dim over the top half with a hole marked in it.
  auto* hole = Box(canvas, "Hole", {-60, 150}, {80, 80})->AddComponent<Image>();
  hole->sprite = Sprites::Load("Nowhere[Hole_1]");
  hole->stencil = Graphic::Stencil::Mark;
  auto* dim = Box(canvas, "Dim", {0, 120}, {340, 300})->AddComponent<Image>();
  dim->color = Color(0, 0, 0, 0.6f);
  dim->stencil = Graphic::Stencil::SkipMarked;
  // Drawn after the masking, as a guide's hand over its dim.
  auto* badge = Box(canvas, "Badge", {120, -280}, {40, 40})->AddComponent<Image>();
  badge->color = Color(1, 0.2f, 0.2f, 1);
  RunFrames(2);

  auto kept = Renderer::CreateOffscreen(360, 640), fresh = Renderer::CreateOffscreen(360, 640);
  ASSERT_TRUE(kept && fresh && kept->keepsPicture());
  const Color clear(0.1f, 0.1f, 0.1f, 1);
  ASSERT_TRUE(UIRenderer::DrawIfChanged(*kept, clear));
  EXPECT_FALSE(UIRenderer::DrawIfChanged(*kept, clear)) << "an unchanged frame was drawn";
  TempDir tmp;
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  GameObject* added = nullptr;
  const Case cases[] = {
      {"colour under an overlap", [&] { under->color = Color(1, 0.5f, 0.5f, 1); }},
      {"moved under an overlap", [&] { under->rectTransform()->anchoredPosition += Vector2(7, -5); }},
      {"text", [&] { label->text = "score 13"; }},
      {"moved partly out of a clip",
       [&] {
         inside->rectTransform()->anchoredPosition = {50, 30};
       }},
      {"deactivated", [&] { over->gameObject()->SetActive(false); }},
      {"added between others",
       [&] {
         added = Box(canvas, "Added", {100, 250}, {40, 40});
         added->AddComponent<Image>()->color = Color(0, 1, 0, 1);
         added->transform()->SetSiblingIndex(1);
       }},
      {"activated", [&] { over->gameObject()->SetActive(true); }},
      {"order of siblings", [&] { over->transform()->SetSiblingIndex(1); }},
      {"hole moved", [&] { hole->rectTransform()->anchoredPosition += Vector2(15, -10); }},
      {"under the dim", [&] { under->color = Color(0.5f, 1, 0.5f, 1); }},
      // The dim and its hole are composed once and laid again while they stay as they are.
      {"inside the hole alone", [&] { under->color = Color(1, 1, 0.5f, 1); }},
      {"hole's picture", [&] { hole->sprite = Sprites::Load("Nowhere[Round_1]"); }},
      {"hole grown past what changed",
       [&] {
         hole->rectTransform()->sizeDelta = {110, 110};
       }},
      {"one gone while one past the dim changes",
       [&] {
         added->SetActive(false);
         badge->color = Color(0.2f, 0.2f, 1, 1);
       }},
      {"one back while one past the dim moves",
       [&] {
         added->SetActive(true);
         badge->rectTransform()->anchoredPosition += Vector2(-6, 4);
       }},
      {"one gone beside one that changes",
       [&] {
         over->gameObject()->SetActive(false);
         under->color = Color(0.4f, 0.4f, 1, 1);
       }},
      {"one back beside one that moves",
       [&] {
         over->gameObject()->SetActive(true);
         under->rectTransform()->anchoredPosition += Vector2(-5, 3);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    RunFrames(1);
    ASSERT_TRUE(UIRenderer::DrawIfChanged(*kept, clear));
    EXPECT_LT(UIRenderer::lastDrawnArea(), 360.0 * 640 / 3) << "more than the change was redrawn";
    UIRenderer::DrawAll(*fresh, clear, false);
    std::vector<uint8_t> got = Pixels(*kept, tmp.path() + "/kept.png"),
                         want = Pixels(*fresh, tmp.path() + "/fresh.png");
    ASSERT_EQ(got.size(), want.size());
    size_t differ = 0;
    for (size_t i = 0; i < got.size(); ++i) differ += got[i] != want[i];
    EXPECT_EQ(differ, 0u) << "the redrawn picture differs from a whole frame";
  }
}

// Every kind of change a player meets is redrawn in the frame it is made, the kept picture stays
// the one a whole frame makes, and a frame after which nothing was written walks nothing.
TEST_F(PartialRedrawTest, EveryKindOfChangeIsRedrawnInItsFrameAndIdleFramesWalkNothing) {
  GameObject* canvas = MakeCanvas();
  auto* back = Box(canvas, "Back", {0, 0}, {340, 620})->AddComponent<Image>();
  back->color = Color(0.2f, 0.3f, 0.5f, 1);
  auto* pic = Box(canvas, "Pic", {-100, 220}, {80, 80})->AddComponent<Image>();
  pic->sprite = Sprites::Load("Nowhere[Gem_3]");
  auto* fill = Box(canvas, "Fill", {0, 220}, {80, 80})->AddComponent<Image>();
  fill->sprite = Sprites::Load("Nowhere[Round_1]");
  fill->type = Image::Type::Filled;
  auto* label = Box(canvas, "Label", {100, 220}, {140, 50})->AddComponent<Text>();
  label->text = "score 12";
  label->fontSize = 28;
  label->color = Color(1, 1, 1, 1);
  auto* shadow = label->gameObject()->AddComponent<Shadow>();
  GameObject* groupBox = Box(canvas, "Group", {-100, 100}, {100, 100});
  auto* group = groupBox->AddComponent<CanvasGroup>();
  auto* inGroup = Box(groupBox, "InGroup", {0, 0}, {80, 80})->AddComponent<Image>();
  inGroup->color = Color(1, 0.6f, 0.2f, 1);
  GameObject* parentA = Box(canvas, "ParentA", {0, 100}, {100, 100});
  GameObject* parentB = Box(canvas, "ParentB", {110, 100}, {100, 100});
  auto* mover = Box(parentA, "Mover", {0, 0}, {60, 60})->AddComponent<Image>();
  mover->color = Color(0.9f, 0.9f, 0.1f, 1);
  GameObject* clipBox = Box(canvas, "Clip", {-100, -30}, {100, 100});
  auto* clip = clipBox->AddComponent<RectMask2D>();
  Box(clipBox, "Clipped", {0, 0}, {160, 60})->AddComponent<Image>()->color = Color(0.1f, 0.9f, 0.4f, 1);
  GameObject* maskBox = Box(canvas, "Mask", {40, -30}, {100, 100});
  maskBox->AddComponent<Image>()->color = Color(0.6f, 0.1f, 0.6f, 1);
  auto* mask = maskBox->AddComponent<Mask>();
  Box(maskBox, "Masked", {20, 0}, {100, 40})->AddComponent<Image>()->color = Color(1, 1, 1, 1);
  auto* raw = Box(canvas, "Raw", {130, -30}, {60, 60})->AddComponent<RawImage>();
  raw->texture = std::make_shared<Texture2D>(8, 8);
  for (size_t i = 0; i < raw->texture->pixels().size(); ++i) raw->texture->pixels()[i] = 255;
  raw->texture->Apply();
  // A list scrolled by dragging it.
  GameObject* view = Box(canvas, "View", {0, -200}, {300, 160});
  view->AddComponent<Image>()->color = Color(0.15f, 0.15f, 0.15f, 1);
  view->AddComponent<RectMask2D>();
  auto* scroll = view->AddComponent<ScrollRect>();
  GameObject* content = Box(view, "Content", {0, -220}, {300, 600});
  scroll->content = content->rectTransform();
  scroll->horizontal = false;
  scroll->inertia = false;
  scroll->movementType = ScrollRect::MovementType::Clamped;
  for (int i = 0; i < 5; ++i)
    Box(content, "Row" + std::to_string(i), {0, 240.0f - 120 * i}, {280, 100})->AddComponent<Image>()->color =
        Color(0.2f * i, 1 - 0.2f * i, 0.5f, 1);
  // A second canvas drawn over the first.
  GameObject* top = MakeCanvas("Top", 1);
  auto* cover = Box(top, "Cover", {0, 160}, {120, 120})->AddComponent<Image>();
  cover->color = Color(0.3f, 0.8f, 0.9f, 1);
  auto* doomed = Box(canvas, "Doomed", {-130, 160}, {40, 40})->AddComponent<Image>();
  doomed->color = Color(1, 0, 0, 1);
  RunFrames(2);

  auto kept = Renderer::CreateOffscreen(360, 640), fresh = Renderer::CreateOffscreen(360, 640);
  ASSERT_TRUE(kept && fresh && kept->keepsPicture());
  const Color clear(0.1f, 0.1f, 0.1f, 1);
  ASSERT_TRUE(UIRenderer::DrawIfChanged(*kept, clear));
  TempDir tmp;
  auto same = [&] {
    UIRenderer::DrawAll(*fresh, clear, false);
    std::vector<uint8_t> got = Pixels(*kept, tmp.path() + "/kept.png"),
                         want = Pixels(*fresh, tmp.path() + "/fresh.png");
    if (got.size() != want.size() || got.empty()) return false;
    size_t differ = 0;
    for (size_t i = 0; i < got.size(); ++i) differ += got[i] != want[i];
    EXPECT_EQ(differ, 0u) << "the redrawn picture differs from a whole frame";
    return differ == 0;
  };
  const Vector2 grab(180, 120);  // the list's middle, in screen pixels from the bottom-left
  struct Case {
    const char* what;
    int frames;                     // frames the change takes, each redrawn and compared
    std::function<void(int)> step;  // before each frame
  };
  const Case cases[] = {
      {"colour", 1, [&](int) { pic->color = Color(1, 0.4f, 0.4f, 1); }},
      {"one channel of the colour", 1, [&](int) { pic->color.a = 0.5f; }},
      {"sprite", 1, [&](int) { pic->sprite = Sprites::Load("Nowhere[Bread_2]"); }},
      {"text", 1, [&](int) { label->text = "score 13"; }},
      {"text appended", 1, [&](int) { label->text += "!"; }},
      {"font size", 1, [&](int) { label->fontSize = 22; }},
      {"shadow offset", 1, [&](int) { shadow->effectDistance = Vector2(4, -4); }},
      {"fill", 1, [&](int) { fill->set_fillAmount(0.4f); }},
      {"graphic switched off", 1, [&](int) { pic->set_enabled(false); }},
      {"graphic switched on", 1, [&](int) { pic->set_enabled(true); }},
      {"object deactivated", 1, [&](int) { inGroup->gameObject()->SetActive(false); }},
      {"object activated", 1, [&](int) { inGroup->gameObject()->SetActive(true); }},
      {"moved to another parent", 1, [&](int) { mover->transform()->SetParent(parentB->transform(), false); }},
      {"its parent moved", 1, [&](int) { parentB->rectTransform()->anchoredPosition.y -= 12; }},
      {"turned", 1,
       [&](int) {
         pic->transform()->set_localEulerAngles({0, 0, 30});
       }},
      {"scaled", 1,
       [&](int) {
         mover->transform()->set_localScale({1.3f, 1.3f, 1});
       }},
      {"group alpha", 1, [&](int) { group->set_alpha(0.3f); }},
      {"clip switched off", 1, [&](int) { clip->set_enabled(false); }},
      {"clip switched on", 1, [&](int) { clip->set_enabled(true); }},
      {"clip moved", 1, [&](int) { clipBox->rectTransform()->anchoredPosition.x += 20; }},
      {"clip moved off the screen", 1, [&](int) { clipBox->rectTransform()->anchoredPosition.x -= 400; }},
      {"clip moved back", 1, [&](int) { clipBox->rectTransform()->anchoredPosition.x += 400; }},
      {"mask graphic hidden", 1, [&](int) { mask->showMaskGraphic = false; }},
      {"picture pixels", 1,
       [&](int) {
         for (size_t i = 0; i < raw->texture->pixels().size(); i += 4) raw->texture->pixels()[i + 1] = 0;
         raw->texture->Apply();
       }},
      {"canvas order", 1, [&](int) { top->GetComponent<Canvas>()->set_sortingOrder(-1); }},
      {"destroyed", 1, [&](int) { Object::Destroy(doomed->gameObject()); }},
      {"colour tween", 20,
       [&](int f) {
         if (f == 0) tween::Colour(inGroup, Color(0, 1, 0, 1), 0.2f);
       }},
      {"move tween", 20,
       [&](int f) {
         if (f == 0) tween::AnchorPos(parentB->rectTransform(), {90, 70}, 0.2f);
       }},
      {"list dragged", 6,
       [&](int f) {
         if (f == 0) {
           Input::QueueMouseMove(grab);
           Input::QueueMouseButton(0, true);
         } else if (f < 5) {
           Input::QueueMouseMove(grab + Vector2(0, 25.0f * f));
         } else {
           Input::QueueMouseButton(0, false);
         }
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool drawn = false;
    for (int f = 0; f < c.frames; ++f) {
      c.step(f);
      RunFrames(1);
      bool drew = UIRenderer::DrawIfChanged(*kept, clear);
      drawn = drawn || drew;
      if (c.frames == 1) ASSERT_TRUE(drew) << "the change was not redrawn in its frame";
      ASSERT_TRUE(same()) << "frame " << f;
    }
    ASSERT_TRUE(drawn) << "nothing of the change was redrawn";
    // Once what the change started has settled, frames with nothing written walk nothing.
    RunFrames(1);
    UIRenderer::DrawIfChanged(*kept, clear);
    RunFrames(2);
    uint64_t walks = UIRenderer::walks();
    EXPECT_FALSE(UIRenderer::DrawIfChanged(*kept, clear)) << "an idle frame was drawn";
    EXPECT_EQ(UIRenderer::walks(), walks) << "an idle frame walked the drawn trees";
  }
  EXPECT_GT(content->rectTransform()->anchoredPosition.y, -220 + 50) << "the drag did not scroll the list";
}

// An image that counts how often the walk draws it.
class CountedImage : public Image {
 public:
  void Draw(UIDrawContext& ctx) override {
    ++draws;
    Image::Draw(ctx);
  }
  int draws = 0;
};

// While a canvas hides the whole screen (a loading screen over the menu being built), the canvases
// under it are not walked, though they change; its own changes are drawn. The frame it stops hiding
// the screen in, however it stops, walks and shows everything under it.
TEST_F(PartialRedrawTest, CanvasesUnderAWholeScreenCoverAreNotWalkedUntilItStopsHiding) {
  GameObject* page = MakeCanvas("Page", 0);
  auto* back = Box(page, "Back", {0, 0}, {340, 620})->AddComponent<Image>();
  back->color = Color(0.2f, 0.3f, 0.5f, 1);
  auto* built = Box(page, "Built", {-60, 100}, {100, 100})->AddComponent<CountedImage>();
  built->color = Color(1, 0.5f, 0.2f, 1);
  GameObject* loading = MakeCanvas("Loading", 10);
  GameObject* panel = Box(loading, "Panel", {0, 0}, {0, 0});
  panel->rectTransform()->anchorMin = {0, 0};
  panel->rectTransform()->anchorMax = {1, 1};
  panel->AddComponent<Image>()->color = Color(0.1f, 0.6f, 0.3f, 1);
  auto* fade = panel->AddComponent<CanvasGroup>();
  auto* spinner = Box(panel, "Spinner", {0, -200}, {60, 60})->AddComponent<Image>();
  spinner->color = Color(1, 1, 1, 1);
  RunFrames(2);

  auto kept = Renderer::CreateOffscreen(360, 640), fresh = Renderer::CreateOffscreen(360, 640);
  ASSERT_TRUE(kept && fresh);
  const Color clear(0.1f, 0.1f, 0.1f, 1);
  TempDir tmp;
  auto same = [&] {
    UIRenderer::DrawAll(*fresh, clear, false);
    return Pixels(*kept, tmp.path() + "/kept.png") == Pixels(*fresh, tmp.path() + "/fresh.png");
  };
  struct Case {
    const char* what;
    std::function<void()> uncover;
  };
  const Case cases[] = {
      {"faded", [&] { fade->set_alpha(0.5f); }},
      {"slid aside",
       [&] {
         panel->rectTransform()->anchoredPosition = {90, 0};
       }},
      {"closed", [&] { panel->SetActive(false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fade->set_alpha(1);
    panel->rectTransform()->anchoredPosition = {0, 0};
    panel->SetActive(true);
    RunFrames(1);
    UIRenderer::DrawIfChanged(*kept, clear);
    const int walked = built->draws;
    for (int f = 0; f < 4; ++f) {
      built->rectTransform()->anchoredPosition += Vector2(5, -3);
      spinner->rectTransform()->set_localEulerAngles(Vector3(0, 0, 20.0f * (f + 1)));
      RunFrames(1);
      ASSERT_TRUE(UIRenderer::DrawIfChanged(*kept, clear)) << "the spinner's frame " << f << " was not drawn";
      EXPECT_TRUE(same()) << "frame " << f;
    }
    EXPECT_EQ(built->draws, walked) << "a covered page was walked";
    c.uncover();
    RunFrames(1);
    ASSERT_TRUE(UIRenderer::DrawIfChanged(*kept, clear));
    EXPECT_GT(built->draws, walked) << "the page was not walked once uncovered";
    EXPECT_TRUE(same()) << "the uncovered frame differs from a whole frame";
  }
}

}  // namespace
}  // namespace kastel::test
