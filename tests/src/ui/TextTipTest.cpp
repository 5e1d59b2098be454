#include <gtest/gtest.h>

#include "UITestSupport.h"
#include "engine/Application.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/TextEffect.h"
#include "ui/TextTipSystem.h"
#include "ui/UISystem.h"

namespace kastel::test {
namespace {

TEST(TextTipCorrection, KeepsTipsInsideTheMap) {
  struct Case {
    float x, width, shift;
  } cases[] = {{2.2f, 200, -0.24f}, {0, 800, 0}, {-2.2f, 200, 0.24f}, {2.3f, 900, 0}, {1.0f, 200, 0}};
  for (auto c : cases) EXPECT_NEAR(UI_TextTip::Correction(c.x, c.width), c.shift, 1e-5) << c.x << " " << c.width;
}

class TextTipTest : public UITest {};

TEST_F(TextTipTest, OneTipObjectIsMadeUnderTheDialogLayerAndReused) {
  UISystem::Instance()->InitSystem();
  TextTipSystem::Instance()->ShowTip({0, 0, 0}, "Bag is full", TextTipColorType::Yellow);
  RunUntil([] { return static_cast<bool>(TextTipSystem::Instance()->goTextTip); }, 2);
  engine::GameObject* tip = TextTipSystem::Instance()->goTextTip.get();
  ASSERT_TRUE(tip);
  EXPECT_EQ(tip->transform()->parent(), UISystem::Instance()->dialogRootTran());
  auto* label = tip->GetComponent<UI_TextTip>()->t_Tip;
  EXPECT_EQ(label->text, "Bag is full");
  Advance(0.6);
  EXPECT_NEAR(label->color.a, 1, 1e-3);
  EXPECT_EQ(label->color.r, 1);
  EXPECT_EQ(label->color.b, 1);  // the kind named yellow draws white
  TextTipSystem::Instance()->ShowTip({0, 0, 0}, "Copied", static_cast<TextTipColorType>(7));
  EXPECT_EQ(TextTipSystem::Instance()->goTextTip.get(), tip);
  EXPECT_EQ(label->text, "Copied");
  EXPECT_EQ(label->color.g, 1);  // unknown kinds draw green
  Advance(3);
  EXPECT_NEAR(label->color.a, 0, 1e-3);
  EXPECT_TRUE(tip->activeSelf());
}

// Positions on the overlay are pixels: a tip near the right edge moves left by the overflow, one in the
// middle stays where it was asked for (the map's unit rule would otherwise push every tip off).
TEST_F(TextTipTest, TipsArePlacedInOverlayPixels) {
  UISystem::Instance()->InitSystem();
  const float w = static_cast<float>(engine::Screen::width());
  TextTipSystem::Instance()->ShowTip({w / 2, 900, 0}, "Bag is full", TextTipColorType::Yellow);
  RunUntil([] { return static_cast<bool>(TextTipSystem::Instance()->goTextTip); }, 2);
  engine::GameObject* tip = TextTipSystem::Instance()->goTextTip.get();
  ASSERT_TRUE(tip);
  EXPECT_NEAR(tip->transform()->position().x, w / 2, 1e-3);
  auto* label = tip->GetComponent<UI_TextTip>()->t_Tip;
  const float x = w / 2 + 2.2f / UI_TextTip::kUnitsPerPixel;  // 2.2 units right of the centre
  TextTipSystem::Instance()->ShowTip({x, 900, 0}, "Bag is full", TextTipColorType::Yellow);
  const float width = label->preferredWidth();
  ASSERT_LE(width, 800);
  const float expected = x + UI_TextTip::Correction(2.2f, width) / UI_TextTip::kUnitsPerPixel;
  EXPECT_NEAR(tip->transform()->position().x, expected, 0.5f);
  EXPECT_LE(expected, x);
}

// A point given in the map's units (the screen's centre at 0) is turned into the overlay's by one
// rule, so such a tip rises from the middle of the screen, not from its bottom-left corner; and the
// letters carry a dark outline, so a white tip reads on a cream panel as on the board.
TEST_F(TextTipTest, AMapPointLandsWhereItsPlaceIsAndTheTipReadsOnAnyPanel) {
  UISystem::Instance()->InitSystem();
  const float w = static_cast<float>(engine::Screen::width()), h = static_cast<float>(engine::Screen::height());
  const engine::Vector3 at = UI_TextTip::PartPoint({0, 0.1f, 0});
  EXPECT_NEAR(at.x, w / 2, 1e-3);
  EXPECT_NEAR(at.y, h / 2 + 0.1f / UI_TextTip::kUnitsPerPixel, 1e-3);
  EXPECT_NEAR(UI_TextTip::PartPoint({-2.4f, 0, 0}).x, w / 2 - 2.4f / UI_TextTip::kUnitsPerPixel, 1e-3);
  TextTipSystem::Instance()->ShowTip(at, "Unlock the luxury rewards first", TextTipColorType::Yellow);
  RunUntil([] { return static_cast<bool>(TextTipSystem::Instance()->goTextTip); }, 2);
  engine::GameObject* tip = TextTipSystem::Instance()->goTextTip.get();
  ASSERT_TRUE(tip);
  Advance(0.6);
  auto* label = tip->GetComponent<UI_TextTip>()->t_Tip;
  engine::Vector3 corners[4];
  label->rectTransform()->GetWorldCorners(corners);
  const float half = label->preferredWidth() / 2, mid = (corners[0].x + corners[2].x) / 2;
  EXPECT_GE(mid - half, 0);
  EXPECT_LE(mid + half, w);
  EXPECT_GT(corners[0].y, h / 2 - 100);  // risen from the middle of the screen
  EXPECT_LT(corners[2].y, h / 2 + 300);
  auto* outline = label->GetComponent<engine::Outline>();
  ASSERT_TRUE(outline) << "white letters with no outline vanish on light panels";
  EXPECT_GT(outline->color.get().a, 0.8f);
  EXPECT_LT(outline->color.get().r + outline->color.get().g + outline->color.get().b, 0.8f);
}

}  // namespace
}  // namespace kastel::test
