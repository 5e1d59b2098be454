/*
 * Checks what ends up on the screen by drawing a scene, saving it as a PNG and reading single
 * pixels back. RenderTest covers prefabs, masks, stencil holes and sprite files, while ScriptTest
 * builds a small scene and drives it with ScriptPlayer commands, from text or through a pipe.
 * Expected points are worked out from a 1080 by 1920 screen: the interface measures from the
 * centre with y upwards, the picture from the top left with y downwards. The last test starts the
 * real program as a separate process and judges its exit code and picture.
 */
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "UIFixture.h"
#include "engine/prefab/Prefab.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ScriptPlayer.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"

using namespace engine;

namespace kastel::test {
namespace {

struct Rgb {
  int r, g, b;
};
// Pixels are stored row by row, four bytes each, with row 0 at the top; alpha is dropped. Nothing
// checks the range, so x and y must lie inside the picture.
Rgb At(const Texture2D& t, int x, int y) {
  const uint8_t* p = t.pixels().data() + (size_t(y) * t.width() + x) * 4;
  return {p[0], p[1], p[2]};
}
// Compares each channel on its own. The default tolerance of 3 allows for rounding in blending.
bool Near(Rgb a, Rgb b, int tol = 3) {
  return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}
// Reads a whole file in binary. A file that can't be opened gives an empty string, so two missing
// files would compare as equal; callers check that the file exists first.
std::string Bytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

class RenderTest : public UITest {
 protected:
  // Uses EXPECT because gtest's ASSERT macros can't be used in a function that returns a value.
  // After a failed load the caller therefore gets null.
  GameObject* ShowPrefab(const std::string& key) {
    GameObject* root = MakeCanvas("Preview");
    std::string error;
    GameObject* go = PrefabLoader::Instantiate(key, root->transform(), &error);
    EXPECT_NE(go, nullptr) << error;
    RunFrames(2);
    return go;
  }
  // Goes through a file on disk, so the pixels a test sees have passed through both the PNG writer
  // and the loader. The result may be null, which callers test before reading pixels.
  std::shared_ptr<Texture2D> Shot(const std::string& name) {
    std::string path = tmp.path() + "/" + name;
    EXPECT_TRUE(UI::SaveScreenshot(path));
    return Texture2D::LoadFile(path);
  }
  TempDir tmp;
};

TEST_F(RenderTest, PrefabDrawsBackgroundHalfFilledBarAndText) {
  GameObject* prefab = ShowPrefab("Test_Prefab");
  auto png = Shot("prefab.png");
  ASSERT_TRUE(png);
  ASSERT_EQ(png->width(), 1080);
  ASSERT_EQ(png->height(), 1920);
  const Rgb bg{0x20, 0x30, 0x40}, green{0x30, 0xC0, 0x50}, black{0, 0, 0};
  EXPECT_TRUE(Near(At(*png, 20, 20), bg));
  EXPECT_TRUE(Near(At(*png, 1060, 1900), bg));
  // Bar: 800 wide centred, 200 above the middle (rows 720..800 from the top); filled to half.
  EXPECT_TRUE(Near(At(*png, 150, 760), green));
  // The bar runs from x = 140 to 940, so half full ends at 540. This sample and the next lie 10
  // pixels either side of that edge.
  EXPECT_TRUE(Near(At(*png, 530, 760), green));
  EXPECT_TRUE(Near(At(*png, 550, 760), black));
  EXPECT_TRUE(Near(At(*png, 930, 760), black));
  // Title text: white pixels inside its box at the top, none outside it.
  int white = 0;
  // Counts white over the title's box instead of testing fixed points, since exact glyph shapes
  // depend on the font. The wide tolerance of 30 takes in softened edges.
  for (int y = 100; y < 240; ++y)
    for (int x = 90; x < 990; ++x)
      if (Near(At(*png, x, y), {255, 255, 255}, 30)) ++white;
  EXPECT_GT(white, 1000);
  // Radial timer filled three quarters clockwise from the top: its top-left quarter is empty.
  const Rgb amber{0xE0, 0xA0, 0x20};
  // The timer's centre is at (740, 1110), and each sample lies 60 pixels from it both across and
  // down, well inside its quarter.
  EXPECT_TRUE(Near(At(*png, 540 + 200 + 60, 960 + 150 - 60), amber));  // top-right
  EXPECT_TRUE(Near(At(*png, 540 + 200 - 60, 960 + 150 + 60), amber));  // bottom-left
  EXPECT_TRUE(Near(At(*png, 540 + 200 - 60, 960 + 150 - 60), bg));     // top-left
  // A transparent group hides its subtree; half alpha blends it.
  auto* group = prefab->transform()->Find("Progress")->gameObject()->AddComponent<CanvasGroup>();
  group->set_alpha(0);
  auto hidden = Shot("hidden.png");
  EXPECT_TRUE(Near(At(*hidden, 150, 760), bg));
  // At half alpha the black bar first halves the background, then the green goes over that at
  // half. For the green channel, 48 becomes 24 and then 12, and half of 192 adds 96, giving 108.
  group->set_alpha(0.5f);
  auto half = Shot("half.png");
  // Each graphic fades on its own: green at half over (black at half over the background).
  EXPECT_TRUE(Near(At(*half, 150, 760), {0x30 / 2 + 0x20 / 4, 0xC0 / 2 + 0x30 / 4, 0x50 / 2 + 0x40 / 4}, 4));
}

TEST_F(RenderTest, MaskClipsChildrenToItsRectangle) {
  GameObject* canvas = MakeCanvas();
  // The view covers x from 440 to 640 and y from 860 to 1060. The red child reaches 300 pixels
  // from the centre each way, so the samples 150 away are inside the child but outside the mask.
  GameObject* view = Box(canvas, "View", {0, 0}, {200, 200});
  view->AddComponent<Image>()->color = Color(0, 0, 1, 1);
  // The blue image still gives the mask its shape although it is not drawn itself.
  view->AddComponent<Mask>()->showMaskGraphic = false;
  GameObject* big = Box(view, "Big", {0, 0}, {600, 600});
  big->AddComponent<Image>()->color = Color(1, 0, 0, 1);
  RunFrames(1);
  auto png = Shot("mask.png");
  EXPECT_TRUE(Near(At(*png, 540, 960), {255, 0, 0}));
  EXPECT_FALSE(Near(At(*png, 540 + 150, 960), {255, 0, 0}));
  EXPECT_FALSE(Near(At(*png, 540, 960 - 150), {255, 0, 0}));
}

// A dim that skips what hole images marked before it, as a tutorial layer draws it.
TEST_F(RenderTest, HoleImagesMarkWhereTheDimDoesNotDraw) {
  // A round hole picture: opaque inside its circle, clear outside.
  auto disc = std::make_shared<Texture2D>(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      // Measures from the middle of each pixel, which keeps the circle centred on the 64-pixel
      // square.
      float dx = x + 0.5f - 32, dy = y + 0.5f - 32;
      uint8_t* p = disc->pixels().data() + (size_t(y) * 64 + x) * 4;
      p[0] = p[1] = p[2] = 255;
      p[3] = dx * dx + dy * dy <= 30.0f * 30.0f ? 255 : 0;
    }
  disc->Apply();
  GameObject* canvas = MakeCanvas();
  canvas->AddComponent<Image>()->color = Color(1, 1, 1, 1);
  // Siblings draw in the order they are created, so where a call stands relative to the dim
  // decides whether its mark has an effect. Stretched to 300, the circle of radius 30 becomes
  // about 140 pixels in radius.
  auto hole = [&](const char* name, Vector2 at, float alpha) {
    auto* img = Box(canvas, name, at, {300, 300})->AddComponent<Image>();
    img->sprite = Sprite::Create(disc);
    img->color = Color(1, 1, 1, alpha);
    img->stencil = Graphic::Stencil::Mark;
    return img;
  };
  hole("Hole", {0, 0}, 1);
  hole("HalfHole", {0, 600}, 0.5f);
  auto* dim = Box(canvas, "Dim", {0, 0}, {1080, 1920})->AddComponent<Image>();
  dim->color = Color(0, 0, 0, 0.8f);
  dim->stencil = Graphic::Stencil::SkipMarked;
  hole("Late", {0, -600}, 1);  // marks after the dim cut nothing
  // Another canvas's dim is not cut by these marks.
  GameObject* above = MakeCanvas("Above", 5);
  auto* other = Box(above, "OtherDim", {-400, 0}, {200, 1920})->AddComponent<Image>();
  other->color = Color(0, 0, 0, 0.8f);
  other->stencil = Graphic::Stencil::SkipMarked;
  RunFrames(1);
  auto png = Shot("holes.png");
  ASSERT_TRUE(png);
  // White under a dim of 0.8 keeps a fifth, 255 * 0.2 = 51, and a second dim leaves about 10.
  // Under the half-marked hole the dim works at half strength, 0.4, which leaves 255 * 0.6 = 153.
  const Rgb white{255, 255, 255}, dimmed{51, 51, 51}, twiceDimmed{10, 10, 10};
  struct Case {
    const char* what;
    int x, y;
    Rgb expect;
  } cases[] = {
      {"hole centre", 540, 960, white},
      {"inside the circle near its edge", 540 + 130, 960, white},
      {"the hole's corner, outside its circle", 540 + 145, 960 - 145, dimmed},
      {"far from any hole", 900, 200, dimmed},
      {"half-marked hole", 540, 960 - 600, {153, 153, 153}},
      {"a mark drawn after the dim", 540, 960 + 600, dimmed},
      {"another canvas", 540 - 400, 960, twiceDimmed},
  };
  for (const Case& c : cases) {
    Rgb got = At(*png, c.x, c.y);
    EXPECT_TRUE(Near(got, c.expect, 6)) << c.what << ": " << got.r << "," << got.g << "," << got.b;
  }
}

TEST_F(RenderTest, PlaceholdersAreDeterministicAndLabelled) {
  auto a = Sprites::Placeholder("Items[Bread_3]");
  auto b = Sprites::Placeholder("Items[Bread_3]");
  auto c = Sprites::Placeholder("Items[Bread_4]");
  EXPECT_TRUE(a->placeholder);
  EXPECT_EQ(a->texture->pixels(), b->texture->pixels());
  EXPECT_NE(a->texture->pixels(), c->texture->pixels());
  struct L {
    const char* key;
    const char* label;
  };
  // The labels show the rule: a bracketed key uses the name inside the brackets, initials come
  // from words split by underscores or capitals, and a number is kept whole, as in E12. A key with
  // nothing to take an initial from gives a question mark.
  for (L l : {L{"Items[Bread_3]", "B3"}, L{"icon_coin", "IC"}, L{"UI/GoldChest", "GC"}, L{"Chains[Energy_12]", "E12"},
              L{"bg", "B"}, L{"__", "?"}})
    EXPECT_EQ(Sprites::PlaceholderLabel(l.key), l.label) << l.key;
  // A key can never reach outside the sprites folder.
  EXPECT_EQ(Sprites::PathForKey("../../etc/passwd"), "");
  EXPECT_EQ(Sprites::PathForKey("/etc/passwd"), "");
  // The bracket form maps to a folder and a file: the part before the bracket is the folder, the
  // part inside is the file name.
  EXPECT_NE(Sprites::PathForKey("Items[Bread_3]").find("sprites/Items/Bread_3.png"), std::string::npos);
}

TEST_F(RenderTest, SpriteFilesLoadByKeyAndPath) {
  // Write a tiny PNG through the renderer, then load it back as a sprite file.
  auto r = Renderer::CreateOffscreen(4, 2);
  ASSERT_TRUE(r);
  // The clear colour alone fills the picture, so nothing has to be drawn between Begin and End.
  r->Begin(Color(1, 0, 0, 1));
  r->End();
  std::string path = tmp.path() + "/red.png";
  ASSERT_TRUE(r->SavePng(path));
  auto s = Sprites::LoadFile(path);
  ASSERT_TRUE(s);
  EXPECT_FALSE(s->placeholder);
  EXPECT_EQ(s->rect.width, 4);
  EXPECT_EQ(s->rect.height, 2);
  // (3, 1) is the last pixel of a 4 by 2 picture, so a truncated or wrongly sized read would show
  // here.
  EXPECT_TRUE(Near(At(*s->texture, 3, 1), {255, 0, 0}));
  // LoadFile answers null for a missing file; it does not make a placeholder itself.
  EXPECT_EQ(Sprites::LoadFile(tmp.path() + "/missing.png"), nullptr);
}

// A whole PNG file is only measured when its sprite is loaded and decoded when first drawn, to the
// same pixels; a file that is not a whole PNG (cut short, not a PNG at all) is decoded at load as
// before, so a broken one fails there and the sprite loader falls back.
TEST_F(RenderTest, SpriteFilesAreDecodedWhenFirstDrawn) {
  auto r = Renderer::CreateOffscreen(40, 20);
  ASSERT_TRUE(r);
  r->Begin(Color(0, 0, 1, 1));
  r->FillRect(Rect(0, 0, 20, 20), Color(1, 0, 0, 1));
  r->End();
  const std::string whole = tmp.path() + "/whole.png";
  ASSERT_TRUE(r->SavePng(whole));
  // The broken files are all made from this one good picture, so each differs from it in a known
  // way.
  const std::string bytes = Bytes(whole);
  ASSERT_GT(bytes.size(), 60u);
  // The 12 bytes dropped from no-end.png are the PNG end chunk: four for its length, four for its
  // name and four for its checksum. The picture data before it is intact, and longer.png is the
  // opposite case, complete but with extra bytes after the end.
  struct Case {
    const char* name;
    std::string content;
  } broken[] = {
      {"cut.png", bytes.substr(0, bytes.size() / 2)},
      {"no-end.png", bytes.substr(0, bytes.size() - 12)},
      {"longer.png", bytes + "trailing"},
      {"text.png", "not a picture"},
      {"empty.png", ""},
  };
  for (const Case& c : broken) {
    SCOPED_TRACE(c.name);
    const std::string path = tmp.path() + "/" + c.name;
    std::ofstream(path, std::ios::binary) << c.content;
    // Read at load, as every file was: what the decoder reads loads, the rest fails now.
    const bool decodes = Texture2D::LoadFile(path) != nullptr;
    // The sprite loader is held to whatever the texture loader just answered, so the test does not
    // fix which damaged files the decoder can still read.
    auto s = Sprites::LoadFile(path);
    EXPECT_EQ(bool(s), decodes);
    if (s) {
      // A file that is not a whole PNG has to be decoded at load, because that is when a failure
      // can still be reported to the caller.
      EXPECT_TRUE(s->texture->realized());
      EXPECT_EQ(s->rect.width, 40);
    }
  }
  auto s = Sprites::LoadFile(whole);
  ASSERT_TRUE(s);
  // The size is known although no pixels have been decoded, so code that lays out by rect works
  // before the first draw.
  EXPECT_FALSE(s->texture->realized());
  EXPECT_EQ(s->rect.width, 40);
  EXPECT_EQ(s->rect.height, 20);
  GameObject* canvas = MakeCanvas();
  auto* img = Box(canvas, "Picture", {0, 0}, {400, 200})->AddComponent<Image>();
  img->sprite = s;
  RunFrames(1);
  auto png = Shot("decoded.png");
  ASSERT_TRUE(png);
  EXPECT_TRUE(s->texture->realized());
  // The picture's left half red, its right half blue, around the screen's centre.
  EXPECT_TRUE(Near(At(*png, 540 - 100, 960), {255, 0, 0}));
  // The picture is 400 wide on screen, from x = 340 to 740, so 100 pixels either side of 540 falls
  // in the middle of each half.
  EXPECT_TRUE(Near(At(*png, 540 + 100, 960), {0, 0, 255}));
}

// Script playback ----------------------------------------------------------------------------

class ScriptTest : public UITest {
 protected:
  // A button that turns a panel green, and a list that scrolls.
  void BuildScene() {
    GameObject* canvas = MakeCanvas();
    canvas->AddComponent<Image>()->color = Color(0.1f, 0.1f, 0.1f, 1);
    // 500 above the centre is row 460 in a screenshot, where the tests look for green. The button,
    // 200 above, is at row 760, which is where the scripts tap.
    GameObject* panel = Box(canvas, "Panel", {0, 500}, {600, 200});
    auto* img = panel->AddComponent<Image>();
    img->color = Color(0.5f, 0.5f, 0.5f, 1);
    GameObject* btn = Box(canvas, "Btn", {0, 200}, {300, 100});
    btn->AddComponent<Image>();
    // The listener copies this plain pointer, so the panel has to live as long as the button; both
    // hang under the same canvas.
    Image* target = img;
    btn->AddComponent<Button>()->onClick.AddListener([target] { target->color = Color(0, 1, 0, 1); });
    // Centred 400 below the middle, the view covers rows 1060 to 1660, so a drag from 1500 to 1200
    // stays inside it.
    GameObject* view = Box(canvas, "View", {0, -400}, {600, 600});
    view->AddComponent<Image>()->color = Color(0, 0, 0.3f, 1);
    view->AddComponent<Mask>();
    auto* sr = view->AddComponent<ScrollRect>();
    sr->horizontal = false;
    GameObject* content = GameObject::CreateChild(view->transform(), "Content", true);
    auto* crt = content->rectTransform();
    crt->anchorMin = {0, 1};
    crt->anchorMax = {1, 1};
    crt->pivot = {0.5f, 1};
    // Ten rows at a pitch of 200 make 2000, against a view 600 high, which leaves 1400 to scroll.
    crt->sizeDelta = {0, 2000};
    sr->content = crt;
    for (int i = 0; i < 10; ++i) {
      GameObject* row = Box(content, "Row" + std::to_string(i), {0, 0}, {0, 180});
      auto* rt = row->rectTransform();
      rt->anchorMin = {0, 1};
      rt->anchorMax = {1, 1};
      rt->pivot = {0.5f, 1};
      rt->anchoredPosition = {0, -200.0f * i};
      // With the anchors stretched across the parent, -40 is relative to its width and leaves 20
      // free on each side. The height of 180 leaves a gap of 20 before the next row.
      rt->sizeDelta = {-40, 180};
      // Each row has its own colour, so a list that has moved gives a different picture.
      row->AddComponent<Image>()->color = Color(0.2f + 0.08f * i, 0.4f, 0.9f - 0.08f * i, 1);
      auto* t = GameObject::CreateChild(rt, "Label", true);
      t->rectTransform()->anchorMin = {0, 0};
      t->rectTransform()->anchorMax = {1, 1};
      t->rectTransform()->sizeDelta = {0, 0};
      auto* text = t->AddComponent<Text>();
      text->text = "Row " + std::to_string(i);
      text->fontSize = 48;
      text->alignment = TextAnchor::MiddleCenter;
    }
  }
  // Hands the player to UI and runs frames until the script is done, with a limit of 30 on the
  // wait. A failed ASSERT in here leaves this function but not the test that called it.
  void Play(const std::string& text) {
    auto p = std::make_unique<ScriptPlayer>();
    std::string error;
    ASSERT_TRUE(p->LoadText(text, error)) << error;
    UI::PlayScript(std::move(p));
    ASSERT_TRUE(RunUntil([] { return UI::script()->done(); }, 30));
    RunFrames(2);
  }
  TempDir tmp;
};

TEST_F(ScriptTest, SameScriptGivesIdenticalScreenshots) {
  std::string a = tmp.path() + "/a.png", b = tmp.path() + "/b.png", mid = tmp.path() + "/mid.png";
  std::string script =
      "# tap the button, fling the list, look\n"
      "tap 540 760\n"
      "wait 0.1\n"
      "screenshot " +
      mid +
      "\n"
      "drag 540 1500 540 1200 0.25\n"
      "wait 0.4\n"
      "key Escape\n"
      "screenshot SHOT\n";
  BuildScene();
  std::string s1 = script;
  // SHOT stands for the output path, so the two runs play the same commands and differ only in the
  // file they write at the end.
  s1.replace(s1.find("SHOT"), 4, a);
  Play(s1);
  auto first = Texture2D::LoadFile(a);
  ASSERT_TRUE(first);
  // The tap turned the panel green.
  auto m = Texture2D::LoadFile(mid);
  ASSERT_TRUE(m);
  EXPECT_TRUE(Near(At(*m, 540, 460), {0, 255, 0}));

  // The second run has to begin from the same state as the first, so the interface is restarted
  // and the scene built anew.
  Restart();
  BuildScene();
  std::string s2 = script;
  s2.replace(s2.find("SHOT"), 4, b);
  Play(s2);
  // Checked first because Bytes gives an empty string for a file it can't open.
  ASSERT_TRUE(std::filesystem::exists(b));
  EXPECT_EQ(Bytes(a), Bytes(b));
  // And the fling moved the list (the frame differs from one without the drag).
  Restart();
  BuildScene();
  std::string still = tmp.path() + "/still.png";
  // 0.75 is the sum of the waits and the drag above, 0.1 + 0.25 + 0.4, so both pictures are taken
  // at about the same point in script time.
  Play("tap 540 760\nwait 0.75\nscreenshot " + still + "\n");
  EXPECT_NE(Bytes(a), Bytes(still));
}

// A program playing through a pipe: lines are taken as they come, a bad one is passed over, and the
// script ends with the pipe.
TEST_F(ScriptTest, APipeIsPlayedLineByLine) {
  const std::string fifo = tmp.path() + "/play", shot = tmp.path() + "/after.png";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening a pipe for writing blocks until someone opens it for reading, so the writer needs its
  // own thread. Its stream closes when the lambda ends, and that end of file is what finishes the
  // script.
  std::thread writer([&] {
    std::ofstream out(fifo);
    // Flushing sends the lines in separate pieces, so the player has to cope with input that
    // arrives while it is running.
    out << "tap 540 760\n" << std::flush;
    out << "fly 2 3\nwait 0.1\n" << std::flush;
    out << "screenshot " << shot << "\n";
  });
  BuildScene();
  auto p = std::make_unique<ScriptPlayer>();
  std::string error;
  ASSERT_TRUE(p->LoadFile(fifo, error)) << error;
  // Kept because PlayScript takes ownership, and the errors are read through it after the script
  // has finished.
  ScriptPlayer* player = p.get();
  UI::PlayScript(std::move(p));
  ASSERT_TRUE(RunUntil([] { return UI::script()->done(); }, 30));
  RunFrames(2);
  // A thread must be joined before its object is destroyed, or the program is terminated.
  writer.join();
  ASSERT_EQ(player->errors().size(), 1u);
  // Line numbers keep counting across the separate writes, and the commands after the bad line
  // still run, as the screenshot shows.
  EXPECT_EQ(player->errors()[0], "script line 2: unknown command 'fly'");
  auto after = Texture2D::LoadFile(shot);
  ASSERT_TRUE(after);
  EXPECT_TRUE(Near(At(*after, 540, 460), {0, 255, 0}));
}

TEST(ScriptParse, ErrorsNameTheLine) {
  struct C {
    const char* text;
    const char* error;
  };
  // Text loaded in one go is checked as a whole: a fault on any line refuses all of it, unlike a
  // pipe, where a bad line is passed over.
  for (C c : {C{"tap 1\n", "script line 1: expected 'tap X Y'"},
              C{"wait 1\nfly 2 3\n", "script line 2: unknown command 'fly'"},
              C{"key Hyper\n", "script line 1: unknown key 'Hyper'"},
              C{"drag 1 2 3 4\n", "script line 1: expected 'drag X1 Y1 X2 Y2 SECONDS'"},
              C{"wait -1\n", "script line 1: expected 'wait SECONDS'"},
              C{"screenshot\n", "script line 1: expected 'screenshot FILE'"},
              C{"type   # nothing to type\n", "script line 1: expected 'type TEXT'"}}) {
    ScriptPlayer p;
    std::string error;
    EXPECT_FALSE(p.LoadText(c.text, error));
    EXPECT_EQ(error, c.error);
  }
  ScriptPlayer ok;
  std::string error;
  ASSERT_TRUE(ok.LoadText(
      "# comment\n\ntap 1 2 # trailing\nkey escape\nscreenshot out dir/x.png\ntype  Ann Lee+1@ex.org  # who\r\n",
      error));
  // The comment and the blank line produce no command, which leaves four. Trailing comments and
  // the carriage return are cut off, while spaces inside an argument stay, as the file name and
  // the typed text show.
  ASSERT_EQ(ok.commands().size(), 4u);
  EXPECT_EQ(ok.commands()[2].text, "out dir/x.png");
  EXPECT_EQ(ok.commands()[3].text, "Ann Lee+1@ex.org");
}

TEST(KastelCommand, RendersAPrefabHeadless) {
  TempDir tmp;
  std::string out = tmp.path() + "/prefab.png";
  // The dummy video driver lets the program run without a display. Paths stand in single quotes
  // for the shell, and the output is thrown away so it does not mix with the test log.
  std::string cmd = std::string("SDL_VIDEODRIVER=dummy '") + KASTEL_KASTEL_EXE +
                    "' --headless --virtual-time --profile '" + tmp.path() + "/profile' --render-prefab Test_Prefab '" +
                    out + "' > /dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  auto png = Texture2D::LoadFile(out);
  ASSERT_TRUE(png);
  EXPECT_EQ(png->width(), 1080);
  // The same point in the filled half of the bar that the in-process prefab test samples, so both
  // ways of drawing must agree there.
  EXPECT_TRUE(Near(At(*png, 150, 760), {0x30, 0xC0, 0x50}));
  std::string bad = std::string("SDL_VIDEODRIVER=dummy '") + KASTEL_KASTEL_EXE + "' --headless --profile '" +
                    tmp.path() + "/profile' --render-prefab No_Such_Prefab '" + out + "' > /dev/null 2>&1";
  // Judged by the exit code, since the picture from the successful run is still at the same path.
  EXPECT_NE(std::system(bad.c_str()), 0);
}

}  // namespace
}  // namespace kastel::test
