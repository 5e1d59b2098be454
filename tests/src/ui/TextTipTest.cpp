#include <gtest/gtest.h>

#include "UITestSupport.h"
#include "engine/ui/Graphic.h"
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

}  // namespace
}  // namespace kastel::test
