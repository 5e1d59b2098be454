/*
 * Checks what the loading panel puts on screen: a logo picked by language code, and a promotion
 * picture that is either a still image or a playing GIF. The logo test builds the prefab and
 * starts it by hand, while the promotion tests go through the UI system. For a promotion, the
 * picture is first written to the asset cache and the hooks are set, and only then is the panel
 * shown, because it asks for its promotion on each show. The hooks write back into the fixture,
 * where the tests count reads and taps.
 */
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "GameTestSupport.h"
#include "core/LanguageManager.h"
#include "core/RemoteAssetSystem.h"
#include "engine/l10n/Localization.h"
#include "engine/prefab/Prefab.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/GameScripts.h"
#include "game/PromoHooks.h"
#include "game/UIPanel_Loading.h"
#include "ui/AnimationWidgets.h"
#include "ui/UISystem.h"

namespace kastel::test {
namespace {

// A 1 x 1 GIF: the smallest picture both the texture decoder and the GIF player read.
const std::string kGif(
    "GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff\x21\xf9\x04\x01\x00\x00\x00\x00"
    "\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b",
    43);

class LoadingScreenTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    GameScripts::RegisterAll();
    engine::l10n::Localization::LoadSources();
  }
  // Waits up to 5 seconds for the panel to be open with its IsShowing flag down again. A timeout
  // records a failure but doesn't stop the test, and the result is then null, so callers should
  // assert on it before use.
  UIPanel_Loading* Show() {
    UISystem::Instance()->InitSystem();
    UISystem::Instance()->ShowUI(std::make_shared<UIPanelDataBase>("UIPanel_Loading", UIShowLayer::Loading));
    UIPanelBase* p = nullptr;
    EXPECT_TRUE(
        RunUntil([&] { return UISystem::Instance()->TryGetUIOnlyOpen("UIPanel_Loading", p) && !p->IsShowing; }, 5.0));
    RunFrames(2);
    return dynamic_cast<UIPanel_Loading*>(p);
  }
  // Must run before Show(), so that the panel finds the picture on disk under its address. The
  // ASSERT inside leaves only this helper; the calling test carries on with its failure recorded.
  static void Cache(const std::string& uri) {
    ASSERT_TRUE(
        Torvel::Common::RemoteAssetSystem::SaveToLocal(Torvel::Common::RemoteAssetSystem::CachePath(uri), kGif));
  }
  // The info is captured by value, so changing it after this call has no effect on the offer. Both
  // hooks hold the fixture's pointer and may be called only while the fixture lives.
  void Offer(const LoadingPromotionInfo& info) {
    PromoHooks::Get().loadingPromotion = [this, info](LoadingPromotionInfo& out) {
      ++reads;
      out = info;
      return true;
    };
    PromoHooks::Get().loadingPromotionGetApp = [this](const std::string& pkg) { taps.push_back(pkg); };
  }
  // The picture is read on the HTTP worker thread, so this waits in real time too.
  int reads = 0;
  // One entry per handler call, so the size also shows how many times a button's tap was bound.
  std::vector<std::string> taps;
};

TEST_F(LoadingScreenTest, LogoFollowsTheLanguageWithEnglishAsFallback) {
  struct Case {
    const char* code;
    const char* logo;
  } cases[] = {{"fr", "fr"}, {"zh-CN", "zh-CN"}, {"en", "en"}};
  for (const Case& c : cases) {
    // The code is set before OnInitUI, since that call picks the sprite from the current language.
    LanguageManager::set_CurrentLangaugeCode(c.code);
    auto* panel = engine::PrefabLoader::Instantiate("UIPanel_Loading");
    ASSERT_TRUE(panel);
    auto* p = panel->GetComponent<UIPanel_Loading>();
    p->OnInitUI();
    ASSERT_TRUE(p->Image_GameName->sprite);
    EXPECT_EQ(p->Image_GameName->sprite->name, c.logo) << c.code;
    // The logo takes its picture's own size (the placeholder's, as there is no art yet).
    auto* sprite = p->Image_GameName->sprite.get();
    EXPECT_FLOAT_EQ(p->Image_GameName->rectTransform()->sizeDelta.x, sprite->rect.width) << c.code;
    engine::Object::DestroyImmediate(panel);
  }
  // A code with no logo of its own shows the English one.
  ImageSpritesContainer* box = nullptr;
  auto* panel = engine::PrefabLoader::Instantiate("UIPanel_Loading");
  auto* p = panel->GetComponent<UIPanel_Loading>();
  box = p->SpritesContainer;
  ASSERT_TRUE(box);
  // With the "de" sprite taken out of this instance's container, the lookup for "de" finds no
  // match and has to fall back to "en".
  std::erase_if(box->img_sprites, [](auto& s) { return s->name == "de"; });
  LanguageManager::set_CurrentLangaugeCode("de");
  p->OnInitUI();
  EXPECT_EQ(p->Image_GameName->sprite->name, "en");
}

TEST_F(LoadingScreenTest, NoPromotionServiceShowsNothing) {
  UIPanel_Loading* p = Show();
  ASSERT_TRUE(p);
  EXPECT_FALSE(p->loadingPromotion_btn->gameObject()->activeSelf());
  EXPECT_FALSE(p->Btn_GifRawImage->gameObject()->activeSelf());
  // A service that has nothing to promote leaves it so.
  PromoHooks::Get().loadingPromotion = [](LoadingPromotionInfo&) { return false; };
  // The panel has to be hidden and shown again for the newly set hook to be asked.
  UISystem::Instance()->HideUI("UIPanel_Loading");
  RunFrames(3);
  p = Show();
  EXPECT_FALSE(p->loadingPromotion_btn->gameObject()->activeSelf());
  EXPECT_FALSE(p->Btn_GifRawImage->gameObject()->activeSelf());
}

TEST_F(LoadingScreenTest, StillPictureIsPlacedSlidesInAndOpensTheApp) {
  LoadingPromotionInfo info;
  info.icon_path = "https://promo.example/app.GIF";  // capital extension: a still picture
  info.package_name = "com.example.other";
  info.anchor_x = 0.25f;
  info.width = 300;  // with no height the picture keeps its own size
  Cache(info.icon_path);
  Offer(info);
  UIPanel_Loading* p = Show();
  ASSERT_TRUE(p);
  ASSERT_TRUE(RunRealtimeUntil([&] { return p->loadingPromotion_btn->gameObject()->activeSelf(); }, 10, 10));
  EXPECT_FALSE(p->Btn_GifRawImage->gameObject()->activeSelf());
  auto* rt = p->loadingPromotion_img->rectTransform();
  EXPECT_EQ(rt->sizeDelta, engine::Vector2(1, 1));
  // Only anchor_x is given by the offer above; 0.6 is the vertical anchor the panel uses when the
  // test names none.
  EXPECT_EQ(rt->anchorMin, engine::Vector2(0.25f, 0.6f));
  EXPECT_EQ(rt->pivot, engine::Vector2(0, 0.5f));
  Advance(0.6);
  engine::Rect area = p->parentRect->rect();
  // By now the slide has ended and the picture rests on its anchor. The position is measured from
  // the middle of the parent: 0.25 - 0.5 = -0.25 of the width and 0.6 - 0.5 = 0.1 of the height.
  EXPECT_NEAR(rt->localPosition().x, -0.25f * area.width, 0.01f);
  EXPECT_NEAR(rt->localPosition().y, 0.1f * area.height, 0.01f);

  p->loadingPromotion_btn->onClick.Invoke();
  EXPECT_EQ(taps, std::vector<std::string>{"com.example.other"});

  // A second show reads the promotion again and binds the tap once, not twice.
  UISystem::Instance()->HideUI("UIPanel_Loading");
  RunFrames(3);
  p = Show();
  ASSERT_TRUE(RunRealtimeUntil([&] { return p->loadingPromotion_btn->gameObject()->activeSelf(); }, 10, 10));
  EXPECT_EQ(reads, 2);
  // Drops the tap of the first show, so a handler bound twice would leave two entries here.
  taps.clear();
  p->loadingPromotion_btn->onClick.Invoke();
  EXPECT_EQ(taps.size(), 1u);
}

TEST_F(LoadingScreenTest, GifPlaysAtTheGivenSizeAndBecomesTappable) {
  LoadingPromotionInfo info;
  info.icon_path = "https://promo.example/anim.gif";
  info.package_name = "com.example.gif";
  info.width = 300;
  info.height = 200;
  Cache(info.icon_path);
  Offer(info);
  UIPanel_Loading* p = Show();
  ASSERT_TRUE(p);
  EXPECT_TRUE(p->m_GifRawImage->gameObject()->activeInHierarchy());
  EXPECT_FALSE(p->loadingPromotion_btn->gameObject()->activeSelf());
  EXPECT_TRUE(p->Btn_GifRawImage->interactable());
  EXPECT_EQ(p->m_GifRawImage->color, engine::Color(1, 1, 1, 1));
  // Both sides are given, so the 1 x 1 picture is stretched to 300 x 200, unlike the still picture
  // above, which had a width alone.
  EXPECT_EQ(p->m_GifRawImage->rectTransform()->sizeDelta, engine::Vector2(300, 200));
  p->Btn_GifRawImage->onClick.Invoke();
  EXPECT_EQ(taps, std::vector<std::string>{"com.example.gif"});
}

}  // namespace
}  // namespace kastel::test
