#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/render/Adler32.h"
#include "engine/render/ArtBook.h"
#include "engine/render/EmojiGlyphs.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "harness/Harness.h"

using namespace engine;

namespace kastel::test {
namespace {

size_t Opaque(const Texture2D& t) {
  size_t n = 0;
  for (size_t i = 3; i < t.pixels().size(); i += 4) n += t.pixels()[i] > 128;
  return n;
}

size_t Differing(const Texture2D& a, const Texture2D& b) {
  if (a.width() != b.width() || a.height() != b.height()) return a.pixels().size() / 4;
  size_t n = 0;
  for (size_t i = 0; i < a.pixels().size(); i += 4) {
    int d = 0;
    for (int c = 0; c < 4; ++c) d += std::abs(a.pixels()[i + c] - b.pixels()[i + c]);
    n += d > 40;
  }
  return n;
}

class ArtBookTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    if (!EmojiGlyphs::Available()) GTEST_SKIP() << "no colour emoji font";
  }
};

// Each bad entry is logged and left out, so its key draws the placeholder, while the good entries
// of the same table still draw.
TEST_F(ArtBookTest, BadEntriesAreLoggedAndFallBack) {
  struct Case {
    const char* entry;
    const char* key;
    const char* message;
  };
  const Case cases[] = {
      {R"({"key": "Ghost", "glyph": "Q"})", "Ghost", "unknown glyph"},
      {R"({"key": "Ghost", "glyph": "🍎", "backing": "circle", "tint": "#12345"})", "Ghost", "bad colour"},
      {R"({"key": "Ghost", "glyph": "🍎", "tint": "red"})", "Ghost", "bad colour"},
      {R"({"key": "Gho st", "glyph": "🍎"})", "Gho st", "bad character in key pattern"},
      {R"({"key": "Icons[Ghost", "glyph": "🍎"})", "Icons[Ghost", "unbalanced brackets"},
      {R"({"key": "*", "glyph": "🍎"})", "Ghost", "matches everything"},
      {R"({"key": "Ghost", "glyph": "🍎", "colour": "#FF0000"})", "Ghost", "unknown field 'colour'"},
      {R"({"key": "Ghost", "style": "nosuch"})", "Ghost", "unknown style"},
      {R"({"key": "Ghost", "glyphs": [{"glyph": "🍎", "scale": 9}]})", "Ghost", "out of range"},
      {R"({"key": "Ghost"})", "Ghost", "draws nothing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    ArtBook::Reset();
    Sprites::ClearCache();
    std::string table = std::string(R"({"styles": {"pill": {"fill": "#FF8800", "radius": 20}}, "sprites": [)") +
                        c.entry + R"(, {"key": "Apple", "glyph": "🍎"}]})";
    EXPECT_FALSE(ArtBook::LoadText(table, "case"));
    ASSERT_EQ(ArtBook::Errors().size(), 1u);
    EXPECT_NE(ArtBook::Errors()[0].find(c.message), std::string::npos) << ArtBook::Errors()[0];
    EXPECT_FALSE(ArtBook::Knows(c.key));
    EXPECT_TRUE(Sprites::Load(c.key)->placeholder);
    auto apple = Sprites::Load("Items[Apple]");
    EXPECT_FALSE(apple->placeholder);
    EXPECT_GT(Opaque(*apple->texture), 1000u);
  }
  ArtBook::Reset();
  EXPECT_FALSE(ArtBook::LoadText("{not json", "broken"));
  EXPECT_TRUE(Sprites::Load("Items[Whatever_1]")->placeholder);
}

TEST_F(ArtBookTest, KeysMatchExactlyThenByChainThenByPattern) {
  ASSERT_TRUE(ArtBook::LoadText(R"({
    "styles": {"green": {"top": "#88EE66", "bottom": "#33AA33", "outline": "#226622", "outlineWidth": 4,)"
                                R"( "radius": 24, "shadow": 6}},
    "chains": {"Fruit": {"tint": "#FFD090", "levels": ["🍒", "🍎", "🍉"]}},
    "sprites": [
      {"key": "Fruit_2", "glyph": "🍓"},
      {"key": "Flags[*]", "glyph": "🌐"},
      {"key": ["*Btn*"], "style": "green"},
      {"key": ["*Coin*"], "glyph": "🪙"}
    ]})",
                                "t"))
      << ArtBook::Errors()[0];
  EXPECT_EQ(ArtBook::Find("Items[Fruit_2]")->layers[0].glyph, "🍓");  // exact beats the chain
  EXPECT_EQ(ArtBook::Find("Items[FRUIT_3]")->layers[0].glyph, "🍉");  // case is ignored
  EXPECT_EQ(ArtBook::Find("fruit_1")->layers[0].glyph, "🍒");
  EXPECT_EQ(ArtBook::Find("Fruit_4"), nullptr);  // beyond the chain
  EXPECT_EQ(ArtBook::Find("Flags[flag_de]")->layers[0].glyph, "🌐");
  EXPECT_EQ(ArtBook::Find("Other[flag_de]"), nullptr);  // an atlas pattern matches the whole key only
  EXPECT_EQ(ArtBook::Find("ProfileBtnSprite[BtnBlue0]")->style, "green");
  EXPECT_EQ(ArtBook::Find("UI/GoldCoin.png")->layers[0].glyph, "🪙");
  // Higher chain levels stand on grander backings.
  EXPECT_LT(ArtBook::Find("Fruit_1")->grade, ArtBook::Find("Fruit_3")->grade);

  // A style sprite is nine-slice by construction: its middle row is flat across the centre.
  auto btn = Sprites::Load("UI[BtnGreen]");
  ASSERT_FALSE(btn->placeholder);
  EXPECT_GT(btn->border.x, 24);
  const Texture2D& t = *btn->texture;
  int32_t y = t.height() / 2, x0 = static_cast<int32_t>(btn->border.x),
          x1 = t.width() - static_cast<int32_t>(btn->border.z);
  const uint8_t* row = t.pixels().data() + size_t(y) * t.width() * 4;
  for (int32_t x = x0; x < x1; ++x)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(row[x * 4 + c], row[x0 * 4 + c]) << x;
}

// Patterns are tried in the table's order and the first that matches wins, whatever letters a key
// shares with a pattern it does not match.
TEST_F(ArtBookTest, PatternsAreTriedInTableOrder) {
  ASSERT_TRUE(ArtBook::LoadText(R"({"sprites": [
      {"key": "*Jam*", "glyph": "🍓"},
      {"key": ["*am*"], "glyph": "🍎"},
      {"key": "*9*", "glyph": "🍉"},
      {"key": "Box[*]", "glyph": "🌐"},
      {"key": "*x*", "glyph": "🪙"}
    ]})",
                                "order"))
      << ArtBook::Errors()[0];
  struct Case {
    const char* key;
    const char* glyph;  // null: no picture
  } cases[] = {
      {"Jam_Pot", "🍓"},    {"JJAM", "🍓"},       {"HamPot", "🍎"},    {"J*am", "🍎"},
      {"Ham9", "🍎"},       {"Pot9", "🍉"},       {"Box[item]", "🌐"}, {"BOX[9]", "🍉"},
      {"Crate[box]", "🪙"}, {"Nothing", nullptr}, {"a*m", nullptr},    {"Items[Jar_2]", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const ArtEntry* e = ArtBook::Find(c.key);
    if (!c.glyph) {
      EXPECT_EQ(e, nullptr);
    } else {
      ASSERT_NE(e, nullptr);
      EXPECT_EQ(e->layers[0].glyph, c.glyph);
    }
  }
}

// With the shipped table: pictures are filled, and items of one chain differ from each other and
// from the same level of another chain.
TEST_F(ArtBookTest, ShippedItemsAreDistinctPictures) {
  const char* keys[] = {"Items[Desserts_1]", "Items[Desserts_6]", "Items[Fruit_1]", "Items[Coin_1]", "Icons[gems]"};
  std::vector<std::shared_ptr<Sprite>> sprites;
  for (const char* k : keys) {
    auto s = Sprites::Load(k);
    ASSERT_FALSE(s->placeholder) << k;
    EXPECT_GT(Opaque(*s->texture), s->texture->pixels().size() / 4 / 4) << k;
    sprites.push_back(s);
  }
  for (size_t i = 0; i < sprites.size(); ++i)
    for (size_t j = i + 1; j < sprites.size(); ++j)
      EXPECT_GT(Differing(*sprites[i]->texture, *sprites[j]->texture), 2000u) << keys[i] << " vs " << keys[j];
  // The same key draws the same picture every time.
  ArtBook::ClearCache();
  EmojiGlyphs::ClearCache();
  auto again = ArtBook::Picture("Items[Desserts_1]");
  EXPECT_EQ(again->texture->pixels(), sprites[0]->texture->pixels());
}

TEST_F(ArtBookTest, CachesStayWithinTheirBounds) {
  ArtBook::SetCacheLimit(8);
  EmojiGlyphs::SetCacheLimit(12);
  for (int px = 40; px < 200; px += 4) {
    auto s = ArtBook::Picture("Items[Fruit_3]", px);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->texture->width(), px);
    EXPECT_LE(ArtBook::CachedCount(), 8u);
    EXPECT_LE(EmojiGlyphs::CachedCount(), EmojiGlyphs::CacheLimit());
  }
  EXPECT_LE(EmojiGlyphs::CacheLimit(), 12u);
  // A size asked again while cached is the same texture, not a new rasterisation.
  auto a = ArtBook::Picture("Items[Fruit_3]", 196);
  EXPECT_EQ(ArtBook::Picture("Items[Fruit_3]", 196)->texture.get(), a->texture.get());
}

// Painted pictures kept on disk: a kept one is drawn as it was kept, and only for the table,
// key and size it was painted for; a changed table or size, or a damaged file, paints afresh.
class PaintedFolderTest : public ArtBookTest {
 protected:
  TempDir dir;
  void SetUp() override {
    ArtBookTest::SetUp();
    if (IsSkipped()) return;
    ArtBook::SetPaintedFolder(dir.path());
  }
  void TearDown() override {
    ArtBook::SetPaintedFolder("");
    ArtBookTest::TearDown();
  }
  static std::string Table(const char* tint) {
    return std::string(R"({"sprites": [{"key": "Ghost", "glyph": "🍎", "backing": "circle", "tint": ")") + tint +
           R"("}, {"key": "Other", "glyph": "🍌"}]})";
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> out;
    for (auto& e : std::filesystem::recursive_directory_iterator(dir.path()))
      if (e.is_regular_file()) out.push_back(e.path().string());
    return out;
  }
  static std::vector<uint8_t> Fresh(const char* tint, int32_t px) {
    // Painted with no folder: what the picture is.
    std::string keep = ArtBook::PaintedFolder();
    ArtBook::SetPaintedFolder("");
    ArtBook::LoadText(Table(tint), "fresh");
    std::vector<uint8_t> out = ArtBook::Picture("Ghost", px)->texture->pixels();
    ArtBook::SetPaintedFolder(keep);
    return out;
  }
  static std::vector<uint8_t> Drawn(const char* tint, int32_t px) {
    ArtBook::LoadText(Table(tint), "table");
    return ArtBook::Picture("Ghost", px)->texture->pixels();
  }
};

TEST_F(PaintedFolderTest, KeptPicturesAreReadOnlyForTheirTableAndSize) {
  const std::vector<uint8_t> red = Fresh("#FF0000", 96);
  EXPECT_EQ(Drawn("#FF0000", 96), red);  // painted and kept
  const std::vector<std::string> kept = Files();
  ASSERT_EQ(kept.size(), 1u);
  // Overwrite the kept entry with a picture of one grey: drawing it again shows the grey, so the
  // entry is what is read.
  std::vector<uint8_t> grey(red.size(), 0x7F);
  {
    std::ofstream f(kept[0], std::ios::binary | std::ios::trunc);
    const int32_t size[2] = {96, 96};
    const uint32_t sum = Adler32(1, grey.data(), grey.size());
    f.write("KPC1", 4);
    f.write(reinterpret_cast<const char*>(size), sizeof size);
    f.write(reinterpret_cast<const char*>(&sum), sizeof sum);
    f.write(reinterpret_cast<const char*>(grey.data()), static_cast<std::streamsize>(grey.size()));
  }
  EXPECT_EQ(Drawn("#FF0000", 96), grey);

  struct Case {
    const char* what;
    const char* tint;
    int32_t px;
  };
  const Case cases[] = {{"the table changed", "#0000FF", 96}, {"the size changed", "#FF0000", 64}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Drawn(c.tint, c.px), Fresh(c.tint, c.px));
  }
  EXPECT_EQ(Files().size(), 3u);

  // A cut entry is painted again and kept whole.
  std::filesystem::resize_file(kept[0], 100);
  EXPECT_EQ(Drawn("#FF0000", 96), red);
  EXPECT_EQ(std::filesystem::file_size(kept[0]), 16 + red.size());
  EXPECT_EQ(Drawn("#FF0000", 96), red);
}

// The renderer's copies of a painted picture at the size it is shown, kept on disk by the first
// start and read by the next: the frame is the same, pixel for pixel, as one resampled afresh
// with nothing kept.
TEST_F(PaintedFolderTest, KeptSizedCopiesDrawTheSameFrame) {
  auto frame = [](bool keep, const std::string& folder) {
    ArtBook::SetPaintedFolder(keep ? folder : "");
    ArtBook::LoadText(Table("#FF0000"), "table");
    auto r = Renderer::CreateOffscreen(200, 120);
    const Texture2D* pic = ArtBook::Picture("Ghost", 160)->texture.get();
    r->Begin(Color(0.2f, 0.3f, 0.4f, 1));
    r->DrawTexturedRect(pic, Rect(3, 5, 97, 97), Rect(0, 0, 1, 1), Color::white());
    r->DrawTexturedRect(pic, Rect(110, 20, 61, 61), Rect(0, 0, 1, 1), Color(1, 1, 1, 0.5f));
    r->End();
    std::vector<Color> out;
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 200; ++x) out.push_back(r->ReadPixel(x, y));
    return out;
  };
  const std::vector<Color> fresh = frame(false, dir.path());
  EXPECT_EQ(frame(true, dir.path()), fresh);  // painted, resampled, both kept
  EXPECT_EQ(Files().size(), 3u);              // the picture and its two sizes
  EXPECT_EQ(frame(true, dir.path()), fresh);  // all read
  EXPECT_EQ(Files().size(), 3u);
}

}  // namespace
}  // namespace kastel::test
