// A label is drawn as one picture of its glyphs, composed again only when it changes: it must look
// as its glyphs drawn one by one did, and never show what it said before a change.
#include <cmath>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "UIFixture.h"
#include "engine/render/Texture.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/TextEffect.h"
#include "engine/ui/UIRenderer.h"

using namespace engine;

namespace kastel::test {
namespace {

// The glyphs of another object's label drawn one rectangle each, in its place; with an outline,
// the label, its eight rings and the label again, as a label and its outline drew them.
class GlyphByGlyph : public Graphic {
 public:
  // Must outlive each frame in which this is drawn, since Draw reads its colour and layout afresh.
  // It may be disabled meanwhile.
  Text* source = nullptr;
  // Null for a label without an outline, which is then drawn in a single pass.
  Outline* outline = nullptr;
  void Draw(UIDrawContext& ctx) override {
    Rect r = rectTransform()->rect();
    const Color col = source->color;
    const TextLayout& lay = source->DrawnLayout();
    // Draws one pass of the glyphs, shifted by `by`. With `all` set that colour replaces even the
    // tags' colours, as the rings need; with null each glyph keeps its own.
    auto glyphs = [&](Vector2 by, const Color* all) {
      for (const PlacedGlyph& g : lay.glyphs) {
        // Leaves out lines that are not wholly inside the box, with half a unit of slack for
        // rounding. A lone line is kept even if it is too tall, so the label does not vanish.
        if (source->verticalOverflow == VerticalWrapMode::Truncate && lay.lines > 1 &&
            (g.y < -0.5f || g.y + lay.lineHeight > r.height + 0.5f))
          continue;
        // A glyph coloured by a tag keeps its own red, green and blue but fades with the label:
        // alpha 1 in a label of alpha 0.6 is drawn at 0.6.
        Color gc = all ? *all : g.tinted ? Color(g.color.r, g.color.g, g.color.b, g.color.a * col.a) : col;
        // Glyph offsets count down from the top left of the box while the rectangle wants its
        // lower edge, hence yMax minus both g.y and the height.
        ctx.Quad(g.texture.get(), Rect(r.xMin() + g.x + by.x, r.yMax() - g.y - g.h + by.y, g.w, g.h), Rect(0, 0, 1, 1),
                 gc);
      }
    };
    // This pass still matters under the rings: see-through glyph edges add up with each pass, so
    // leaving it out would change the blend.
    glyphs({0, 0}, nullptr);
    if (!outline) return;
    const Color fx = outline->color;
    const float dx = outline->effectDistance.x, dy = outline->effectDistance.y;
    for (Vector2 by : {Vector2{dx, dy}, {-dx, dy}, {dx, -dy}, {-dx, -dy}, {dx, 0}, {-dx, 0}, {0, dy}, {0, -dy}})
      glyphs(by, &fx);
    glyphs({0, 0}, nullptr);
  }
};

// The cases below fill this by position, so the order of the fields matters; those left out keep
// the defaults, and {} is a plain "1200".
struct Label {
  std::string text = "1200";
  Color color = Color(0.196f, 0.196f, 0.196f, 1);
  int32_t size = 44;
  TextAnchor anchor = TextAnchor::MiddleCenter;
  Vector2 pos{0, 0}, box{420, 120};
};

// Compares whole frames, so a test must leave just the labels it means to compare on the canvas.
class TextRunTest : public UITest {
 protected:
  void SetUp() override {
    UITest::SetUp();
    canvas = MakeCanvas();
    // A backdrop of two colours, so see-through edges blend over something.
    Box(canvas, "Left", {-270, 0}, {540, 1920})->AddComponent<Image>()->color = Color(0.9f, 0.8f, 0.3f, 1);
    // Each half is 540 wide with its centre 270 from the middle, so the two meet at x = 0, right
    // under a centred label.
    Box(canvas, "Right", {270, 0}, {540, 1920})->AddComponent<Image>()->color = Color(0.2f, 0.5f, 0.7f, 1);
  }
  Text* Make(const Label& l, const std::string& name = "Label") {
    GameObject* go = Box(canvas, name, l.pos, l.box);
    auto* t = go->AddComponent<Text>();
    Set(*t, l);
    return t;
  }
  // Sets each field of Label, so a changed label and a new one end up with the same settings.
  // Anything else, such as the font style, is left as it was.
  static void Set(Text& t, const Label& l) {
    t.text = l.text;
    t.color = l.color;
    t.fontSize = l.size;
    t.alignment = l.anchor;
    t.rectTransform()->anchoredPosition = l.pos;
    t.rectTransform()->sizeDelta = l.box;
  }
  // The whole frame as the screenshot shows it, RGB a pixel.
  std::vector<uint32_t> Frame() {
    // Changes made since the last frame show in the picture only after another one has run.
    RunFrames(1);
    const std::string path = tmp.path() + "/frame.png";
    EXPECT_TRUE(UI::SaveScreenshot(path));
    auto png = Texture2D::LoadFile(path);
    std::vector<uint32_t> px;
    // An empty result makes Differ report a mismatch, so a failed load cannot pass as two equal
    // frames.
    if (!png) return px;
    const auto& b = png->pixels();
    px.reserve(b.size() / 4);
    // Red goes in the lowest byte, then green, then blue; alpha is dropped. Bytes 1, 2, 3 become
    // 0x030201.
    for (size_t i = 0; i + 3 < b.size(); i += 4) px.push_back(b[i] | b[i + 1] << 8 | b[i + 2] << 16);
    return px;
  }
  // Pixels that differ, and the largest difference of a channel.
  static std::pair<int, int> Differ(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    // Frames that are empty or of different size give -1 and 255, which fails both kinds of check:
    // a largest difference of at most 2 and a count of exactly 0.
    if (a.size() != b.size() || a.empty()) return {-1, 255};
    int n = 0, most = 0;
    for (size_t i = 0; i < a.size(); ++i) {
      if (a[i] == b[i]) continue;
      ++n;
      // Channels are taken apart first, because a difference of 1 in blue would count as 65536 in
      // the packed value.
      for (int s = 0; s < 24; s += 8) most = std::max(most, std::abs(int(a[i] >> s & 255) - int(b[i] >> s & 255)));
    }
    return {n, most};
  }
  GameObject* canvas = nullptr;
  TempDir tmp;
};

TEST_F(TextRunTest, ALabelLooksAsItsGlyphsDrawnOneByOne) {
  struct Case {
    const char* what;
    Label label;
    std::function<void(Text&)> more;
  };
  const Case cases[] = {
      {"grey digits", {}, nullptr},
      {"white words over both colours",
       {"Collect all rewards", Color::white(), 52, TextAnchor::MiddleCenter, {0, 0}, {900, 120}},
       nullptr},
      {"a see-through colour", {"Level 12", Color(0.1f, 0.2f, 0.9f, 0.6f), 40}, nullptr},
      {"a coloured tag inside",
       {"Get <color=#ff3030>250</color> coins", Color::white(), 40, TextAnchor::MiddleLeft, {0, 0}, {800, 100}},
       nullptr},
      {"placed on half pixels",
       {"Shop", Color(0.1f, 0.1f, 0.1f, 1), 36, TextAnchor::UpperLeft, {10.5f, -20.25f}, {300, 90}},
       nullptr},
      {"wrapped and cut to two lines",
       {"One two three four five six seven eight nine ten",
        Color(1, 1, 1, 1),
        40,
        TextAnchor::UpperLeft,
        {0, 0},
        {330, 100}},
       [](Text& t) { t.lineSpacing = 1.1f; }},
      {"bold", {"Play", Color(0.9f, 0.9f, 1, 1), 60}, [](Text& t) { t.fontStyle = FontStyle::Bold; }},
      {"outlined",
       {"x25 <color=#ffe040>Free</color>", Color::white(), 48},
       [](Text& t) {
         auto* o = t.gameObject()->AddComponent<Outline>();
         o->color = Color(0.1f, 0.2f, 0.5f, 1);
         o->effectDistance = {3, -3};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Text* t = Make(c.label);
    if (c.more) c.more(*t);
    GameObject* ref = Box(canvas, "Reference", c.label.pos, c.label.box);
    auto* glyphs = ref->AddComponent<GlyphByGlyph>();
    glyphs->source = t;
    // Looked up after `more` has run, as that is what adds the outline.
    glyphs->outline = t->gameObject()->GetComponent<Outline>();
    glyphs->raycastTarget = false;
    // Only one of the two may show in a frame: the label first, then its reference. Both together
    // would blend twice.
    glyphs->set_enabled(false);
    const auto asRun = Frame();
    t->set_enabled(false);
    if (glyphs->outline) glyphs->outline->set_enabled(false);
    glyphs->set_enabled(true);
    const auto oneByOne = Frame();
    auto [n, most] = Differ(asRun, oneByOne);
    // Where two glyphs' edges overlap, composing them first rounds once more.
    EXPECT_LE(most, 2) << n << " pixels differ";
    // No frame runs between these two lines, so the reference is not drawn with its source gone.
    Object::DestroyImmediate(t->gameObject());
    Object::DestroyImmediate(ref);
  }
}

TEST_F(TextRunTest, AChangedLabelLooksLikeANewOneWithTheSameSettings) {
  struct Case {
    const char* what;
    Label before, after;
  };
  Label base;
  // Works on a copy of base, so each case differs from the default label only in what its function
  // sets.
  auto with = [&](std::function<void(Label&)> f) {
    Label l = base;
    f(l);
    return l;
  };
  const Case cases[] = {
      {"another number of the same width", base, with([](Label& l) { l.text = "1300"; })},
      {"a longer text", base, with([](Label& l) { l.text = "1200000"; })},
      {"another colour", base, with([](Label& l) { l.color = Color(0.9f, 0.1f, 0.1f, 1); })},
      {"faded", base, with([](Label& l) { l.color.a = 0.4f; })},
      {"another size", base, with([](Label& l) { l.size = 52; })},
      {"another alignment", base, with([](Label& l) { l.anchor = TextAnchor::LowerRight; })},
      {"moved", base, with([](Label& l) {
         l.pos = {37, -81};
       })},
      {"a tag's colour", with([](Label& l) { l.text = "<color=#ff0000>12</color>00"; }),
       with([](Label& l) { l.text = "<color=#00ff00>12</color>00"; })},
      {"colour around a tag", with([](Label& l) { l.text = "<color=#ff0000>12</color>00"; }), with([](Label& l) {
         l.text = "<color=#ff0000>12</color>00";
         l.color = Color(0.2f, 0.9f, 0.9f, 1);
       })},
      {"a line cut away by a lower box", with([](Label& l) {
         l.text = "first line\nsecond line";
         l.box = {420, 160};
       }),
       with([](Label& l) {
         l.text = "first line\nsecond line";
         l.box = {420, 70};
       })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Text* t = Make(c.before);
    // Without this frame the change would come before anything was drawn, and a stale picture
    // could not show up.
    Frame();  // its picture is composed
    Set(*t, c.after);
    const auto changed = Frame();
    // The old label has to go before the new one is drawn in the same place.
    Object::DestroyImmediate(t->gameObject());
    Text* fresh = Make(c.after);
    const auto wanted = Frame();
    // No tolerance here: both labels are drawn the same way, so any differing pixel is left over
    // from before the change.
    EXPECT_EQ(Differ(changed, wanted).first, 0);
    Object::DestroyImmediate(fresh->gameObject());
  }
}

// A label cloned from a shown one (a list row made from a template) keeps its own picture.
TEST_F(TextRunTest, AClonedLabelChangedAloneLeavesTheOriginalAsItWas) {
  Label a, b;
  // Far enough apart that the two labels do not overlap.
  a.pos = {0, 300};
  b.pos = {0, -300};
  b.text = "9876";
  Text* original = Make(a, "Original");
  // The original must have been drawn before it is cloned, so that there is a picture the copy
  // could wrongly share.
  Frame();
  GameObject* copy = GameObject::Instantiate(*original->gameObject(), canvas->transform());
  Text* clone = copy->GetComponent<Text>();
  ASSERT_NE(clone, nullptr);
  Set(*clone, b);
  // One frame with both labels catches a mix-up either way: the original taking on "9876" or the
  // clone still showing "1200".
  const auto both = Frame();
  Object::DestroyImmediate(copy);
  Object::DestroyImmediate(original->gameObject());
  Make(a, "A");
  Make(b, "B");
  EXPECT_EQ(Differ(both, Frame()).first, 0);
}

}  // namespace
}  // namespace kastel::test
