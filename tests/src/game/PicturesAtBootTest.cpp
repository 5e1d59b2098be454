// The game builds its pages at boot (the menu's shop and collection pages among them) while a new
// player sees only the board. Pictures are painted when first drawn, so a page that was built but
// never shown has painted none of its pictures, and the board that is drawn has all of its own.
#include <set>

#include <gtest/gtest.h>

#include "GameTestSupport.h"
#include "engine/Scene.h"
#include "engine/render/EmojiGlyphs.h"
#include "engine/render/Texture.h"
#include "engine/ui/Graphic.h"

namespace kastel::test {
namespace {

class PicturesAtBootTest : public BootedGameTest {};

bool IsArt(const engine::Image* img) {
  return img->sprite && img->sprite->texture && img->sprite->texture->name.rfind("art:", 0) == 0;
}

TEST_F(PicturesAtBootTest, OnlyDrawnPicturesArePainted) {
  if (!engine::EmojiGlyphs::Available()) GTEST_SKIP() << "no colour emoji font";
  ASSERT_TRUE(BootGame());
  RunFrames(3);
  TempDir tmp;
  ASSERT_TRUE(engine::UI::SaveScreenshot(tmp.path() + "/board.png"));

  std::vector<engine::Image*> images;
  for (engine::Scene* s : engine::SceneManager::LoadedScenes())
    for (auto& root : s->roots()) {
      auto found = root->GetComponentsInChildren<engine::Image>(true);
      images.insert(images.end(), found.begin(), found.end());
    }
  std::set<const engine::Texture2D*> shown;
  for (auto* img : images)
    if (IsArt(img) && img->isActiveAndEnabled()) shown.insert(img->sprite->texture.get());

  size_t hiddenOnly = 0, shownPainted = 0;
  for (auto* img : images) {
    if (!IsArt(img)) continue;
    const engine::Texture2D* tex = img->sprite->texture.get();
    if (shown.count(tex)) {
      shownPainted += tex->realized();
      continue;
    }
    ++hiddenOnly;
    EXPECT_FALSE(tex->realized()) << tex->name << " on " << img->gameObject()->name()
                                  << " was painted though nothing shows it";
  }
  EXPECT_GT(hiddenOnly, 20u) << "the pages built at boot hold pictures";
  EXPECT_GT(shownPainted, 10u) << "the drawn board's pictures are painted";
}

}  // namespace
}  // namespace kastel::test
