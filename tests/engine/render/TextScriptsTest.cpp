#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Debug.h"
#include "engine/render/Font.h"
#include "engine/render/Texture.h"
#include "harness/Harness.h"

namespace engine {
namespace {

TextSettings Size(int32_t px) {
  TextSettings s;
  s.fontSize = px;
  return s;
}

// How far a glyph's picture is from grey: a colour emoji has colour, a text glyph none.
int32_t Colourfulness(const Texture2D& t) {
  int32_t most = 0;
  const std::vector<uint8_t>& px = t.pixels();
  for (size_t i = 0; i + 3 < px.size(); i += 4) {
    if (px[i + 3] < 128) continue;
    int32_t r = px[i], g = px[i + 1], b = px[i + 2];
    most = std::max(most, std::max({r, g, b}) - std::min({r, g, b}));
  }
  return most;
}

// A name typed with an emoji draws the emoji in its colours, at the text's size, and keeps them
// whatever colour the label is; joiners and variation selectors take no room.
TEST(TextScripts, AnEmojiDrawsInColourFromTheEmojiFont) {
  auto font = Font::Default();
  TextLayout plain = TextEngine::Layout(*font, "ab", Size(40));
  TextLayout named = TextEngine::Layout(*font,
                                        "a\xF0\x9F\x98\x80"
                                        "b",
                                        Size(40));  // a U+1F600 b
  ASSERT_EQ(named.glyphs.size(), 3u);
  const PlacedGlyph& emoji = named.glyphs[1];
  EXPECT_GT(Colourfulness(*emoji.texture), 60) << "drawn as a blank box, not the colour emoji";
  EXPECT_TRUE(emoji.tinted);
  EXPECT_EQ(emoji.color, Color::white());
  EXPECT_NEAR(emoji.h, 40, 8);
  EXPECT_GT(named.width, plain.width + 30);
  TextLayout heart = TextEngine::Layout(*font, "\xE2\x9D\xA4\xEF\xB8\x8F", Size(40));  // U+2764 U+FE0F
  EXPECT_EQ(heart.glyphs.size(), 1u);
}

// Hebrew and Arabic are shaped a word at a time and shown right to left; the words of a run are
// in reverse order on the line, while the left-to-right text around them keeps its place.
TEST(TextScripts, RightToLeftWordsAreShapedAndShownFromTheRight) {
  auto font = Font::Default();
  // Arabic letters join: the shaped word is not the row of its letters' lone forms.
  const std::string salam = "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85";  // سلام
  TextLayout word = TextEngine::Layout(*font, salam, Size(40));
  ASSERT_EQ(word.glyphs.size(), 1u);
  float lone = 0;
  for (const char* letter : {"\xD8\xB3", "\xD9\x84", "\xD8\xA7", "\xD9\x85"})
    lone += TextEngine::Layout(*font, letter, Size(40)).width;
  EXPECT_LT(word.width, lone - 4) << "letters drawn apart, unjoined";

  const std::string shortWord = "\xD7\x90\xD7\x91";                                         // אב
  const std::string longWord = "\xD7\x90\xD7\x91\xD7\x92\xD7\x93\xD7\x94\xD7\x95\xD7\x96";  // אבגדהוז
  TextLayout line = TextEngine::Layout(*font, "ok " + shortWord + " " + longWord, Size(40));
  ASSERT_EQ(line.glyphs.size(), 4u);              // o, k and the two words
  EXPECT_LT(line.glyphs[0].x, line.glyphs[1].x);  // "ok" first, in its own order
  // Read from the right, the short word comes first: the long one is drawn left of it.
  EXPECT_GT(line.glyphs[2].w, line.glyphs[3].w * 2);
  EXPECT_LT(line.glyphs[2].x, line.glyphs[3].x);
  EXPECT_GT(line.glyphs[2].x, line.glyphs[1].x);
}

// Scripts the first faces lack fall back to a face that has them: a Hindi or Thai name draws.
TEST(TextScripts, IndicAndThaiFallBackToAFaceThatHoldsThem) {
  auto font = Font::Default();
  for (const char* text : {"\xE0\xA4\xA8\xE0\xA4\xAE", "\xE0\xB8\x81\xE0\xB8\x82"}) {  // नम, กข
    SCOPED_TRACE(text);
    TextLayout l = TextEngine::Layout(*font, text, Size(40));
    ASSERT_EQ(l.glyphs.size(), 2u);
    // The fallback face draws two different letters, not two equal missing-glyph boxes.
    EXPECT_NE(l.glyphs[0].texture->pixels(), l.glyphs[1].texture->pixels());
  }
}

// A face file that can't be opened (missing, empty, not a font) is passed over with one warning:
// the text is laid out by the next face as if the bad one were not listed.
TEST(TextScripts, AFaceFileThatCannotBeOpenedIsPassedOverWithOneWarning) {
  kastel::test::TempDir tmp;
  const std::string empty = tmp.path() + "/empty.ttf", words = tmp.path() + "/words.ttf";
  std::ofstream(empty).flush();
  std::ofstream(words) << "not a font at all, only words";
  const std::string face = Font::BuiltInFaces().front();
  const float want = TextEngine::Layout(*Font::FromFiles("plain", {face}), "Kastel 42", Size(40)).width;
  for (const std::string& bad : {tmp.path() + "/missing.ttf", empty, words}) {
    SCOPED_TRACE(bad);
    std::vector<std::string> warnings;
    auto sub = Debug::logMessageReceived().Add([&](LogType t, const std::string& m) {
      if (t == LogType::Warning && m.find(bad) != std::string::npos) warnings.push_back(m);
    });
    auto font = Font::FromFiles("with a bad face", {bad, face});
    EXPECT_FLOAT_EQ(TextEngine::Layout(*font, "Kastel 42", Size(40)).width, want);
    EXPECT_GT(TextEngine::Layout(*font, "Kastel 42", Size(30)).width, 0);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("can't open font"), std::string::npos) << warnings[0];
  }
}

}  // namespace
}  // namespace engine
