#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "engine/render/Font.h"
#include "engine/ui/Graphic.h"
#include "game/GameManager.h"
#include "harness/Harness.h"

namespace kastel::test {
namespace {

class LimitTextTest : public EngineTest {
 protected:
  engine::Text* MakeText(engine::HorizontalWrapMode h, engine::VerticalWrapMode v) {
    auto* go = engine::GameObject::Create("name");
    auto* t = go->AddComponent<engine::Text>();
    t->fontSize = 30;
    t->horizontalOverflow = h;
    t->verticalOverflow = v;
    return t;
  }
  static float Width(const engine::Text& t, const std::string& s, float wrap = 0) {
    engine::TextSettings st;
    st.fontSize = t.fontSize;
    st.wrapWidth = wrap;
    return engine::TextEngine::Layout(*t.font, s, st).width;
  }
  static float LineHeight(const engine::Text& t) {
    engine::TextSettings st;
    st.fontSize = t.fontSize;
    return engine::TextEngine::Layout(*t.font, "Ag", st).height;
  }
};

TEST_F(LimitTextTest, CutsToTheVisiblePartOfTheBox) {
  auto* t = MakeText(engine::HorizontalWrapMode::Wrap, engine::VerticalWrapMode::Truncate);
  const std::string name = "Bartholomew_Longname_the_Third";
  float line = LineHeight(*t);
  float box = Width(*t, "Bartholomew");

  // A text that fits comes back as it is, without the mark.
  EXPECT_EQ(GameManager::LimitStringLengthWithTextGenerator("Bart", t, box, line), "Bart");
  EXPECT_EQ(GameManager::LimitStringLengthWithTextGenerator("", t, box, line), "");

  std::string one = GameManager::LimitStringLengthWithTextGenerator(name, t, box, line);
  ASSERT_GT(one.size(), 3u);
  ASSERT_EQ(one.substr(one.size() - 3), "...");
  std::string shown = one.substr(0, one.size() - 3);
  EXPECT_EQ(name.rfind(shown, 0), 0u) << one;  // a prefix of the name
  EXPECT_LE(Width(*t, shown), box + 0.5f);
  // The prefix is the longest that fits: one more character would wrap to a hidden line.
  EXPECT_GT(Width(*t, name.substr(0, shown.size() + 1)), box - 0.5f);

  // Two lines of room show more of the name.
  std::string two = GameManager::LimitStringLengthWithTextGenerator(name, t, box, line * 2);
  EXPECT_GT(two.size(), one.size());
  EXPECT_EQ(two.substr(two.size() - 3), "...");

  // A box lower than one line shows nothing but the mark.
  EXPECT_EQ(GameManager::LimitStringLengthWithTextGenerator(name, t, box, line / 2), "...");
}

TEST_F(LimitTextTest, OverflowSettingsShowEverything) {
  const std::string name = "Bartholomew_Longname_the_Third";
  auto* vertical = MakeText(engine::HorizontalWrapMode::Wrap, engine::VerticalWrapMode::Overflow);
  EXPECT_EQ(GameManager::LimitStringLengthWithTextGenerator(name, vertical, 40, 10), name);
  // Without wrapping one line holds the whole name, however narrow the box.
  auto* horizontal = MakeText(engine::HorizontalWrapMode::Overflow, engine::VerticalWrapMode::Truncate);
  EXPECT_EQ(GameManager::LimitStringLengthWithTextGenerator(name, horizontal, 40, LineHeight(*horizontal)), name);
}

TEST_F(LimitTextTest, NeverCutsInsideACharacter) {
  auto* t = MakeText(engine::HorizontalWrapMode::Wrap, engine::VerticalWrapMode::Truncate);
  const std::string name =
      "\xE7\x8E\xA9\xE5\xAE\xB6\xE7\x8E\xA9\xE5\xAE\xB6\xE7\x8E\xA9\xE5\xAE\xB6";  // six CJK characters
  float box = Width(*t, "\xE7\x8E\xA9\xE5\xAE\xB6");                               // two of them
  std::string r = GameManager::LimitStringLengthWithTextGenerator(name, t, box + 1, LineHeight(*t));
  ASSERT_EQ(r.substr(r.size() - 3), "...");
  EXPECT_EQ((r.size() - 3) % 3, 0u) << r;
  EXPECT_LT(r.size() - 3, name.size());
}

}  // namespace
}  // namespace kastel::test
