// The banner the program shows while saves fail, over a booted game: the top bar's counters stay
// in view beside it.
#include "ShellTestSupport.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/ui/SystemNotice.h"
#include "shell/TopResourceManager.h"

namespace kastel::test {
namespace {

class SaveBannerTest : public ShellTest {};

struct Span {
  float top, bottom;  // world y, top above bottom
};
Span Vertical(const engine::GameObject* go) {
  engine::Vector3 c[4];
  go->rectTransform()->GetWorldCorners(c);
  return {std::max(c[1].y, c[2].y), std::min(c[0].y, c[3].y)};
}

TEST_F(SaveBannerTest, TheCountersStayInViewWhileSavesFail) {
  ASSERT_TRUE(Boot());
  RunFrames(40);  // the bar lays its slots out 0.5 s after it was made
  TopResourceManager* bar = TopResourceManager::Instance();
  ASSERT_NE(bar, nullptr);
  engine::SystemNotice::Set("Your progress can't be saved right now (is the disk full?).");
  RunFrames(2);
  engine::GameObject* root = engine::GameObject::Find("SystemNotice");
  ASSERT_NE(root, nullptr);
  engine::Transform* banner = root->transform()->Find("Bar");
  ASSERT_NE(banner, nullptr);
  const Span b = Vertical(banner->gameObject());
  EXPECT_GT(b.top, b.bottom);
  for (engine::GameObject* slot : {bar->gO_Exp, bar->gO_Energy, bar->gO_Coin, bar->gO_Gem}) {
    ASSERT_NE(slot, nullptr);
    const Span s = Vertical(slot);
    EXPECT_LE(b.top, s.bottom) << slot->name() << " is covered by the banner";
  }
  engine::SystemNotice::Set("");
}

}  // namespace
}  // namespace kastel::test
