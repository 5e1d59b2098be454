/*
 * Runs the loading screen: its texts and logo, two progress bars and an optional promotion
 * picture. Setup fills the texts and measures the notch; showing the panel first hides old
 * promotion buttons and then asks for a promotion if the SDK is ready. A promotion goes down the
 * GIF or the still path, and both end in PlacePromotion, which sizes the picture and slides it in.
 * Pictures can arrive late, so the download callbacks check that the panel still exists and is
 * active before touching it. The bars move only when callers report progress, while the tip
 * changes by frame time.
 */
#include "game/UIPanel_Loading.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "core/GameTerms.h"
#include "core/LanguageManager.h"
#include "core/NumberText.h"
#include "core/RemoteAssetSystem.h"
#include "core/RemoteTextureSystem.h"
#include "core/Resettable.h"
#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "engine/prefab/Prefab.h"
#include "engine/tween/Targets.h"
#include "engine/ui/GifPlayer.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/GameManager.h"
#include "game/PromoHooks.h"
#include "sdk/NuvaSdk.h"
#include "sdk/NuvaSdkBase.h"
#include "ui/AnimationWidgets.h"

namespace tw = engine::tween;

// The once_flag makes repeated calls harmless. The strings are the field names the prefab loader
// matches, so a renamed prefab field has to be renamed here too.
void UIPanel_Loading::Register() {
  static std::once_flag once;
  std::call_once(once, [] {
    engine::ScriptRegistry::Register<UIPanel_Loading>("UIPanel_Loading")
        .Bind("slider_loading", &UIPanel_Loading::slider_loading)
        .Bind("text_loading", &UIPanel_Loading::text_loading)
        .Bind("text_chat", &UIPanel_Loading::text_chat)
        .Bind("Image_GameName", &UIPanel_Loading::Image_GameName)
        .Bind("SpritesContainer", &UIPanel_Loading::SpritesContainer)
        .Bind("slider_Downloading", &UIPanel_Loading::slider_Downloading)
        .Bind("t_DownloadValue", &UIPanel_Loading::t_DownloadValue)
        .Bind("parentRect", &UIPanel_Loading::parentRect)
        .Bind("loadingPromotion_btn", &UIPanel_Loading::loadingPromotion_btn)
        .Bind("loadingPromotion_img", &UIPanel_Loading::loadingPromotion_img)
        .Bind("m_GifRawImage", &UIPanel_Loading::m_GifRawImage)
        .Bind("Btn_GifRawImage", &UIPanel_Loading::Btn_GifRawImage);
  });
}

void UIPanel_Loading::OnInitUI() {
  UIPanelBase::OnInitUI();
  if (text_loading) text_loading->text = GameTerms::Get("Obj/Name/LoadingText1");
  SetLogo();
  NewTip();
  try {
    auto* sdk = Torvel::NuvaSdk::Instance();
    // The margin is the larger of 4% of the screen height and the height the SDK reports: on a
    // 2000 pixel screen a 60 pixel notch gives 80, a 110 pixel notch 110. Without a notch the
    // value is left alone, and an exception from the SDK does not stop the panel from opening.
    if (sdk && sdk->HasNotch()) {
      float h = static_cast<float>(engine::Screen::height());
      NotchAdaptY() = std::max(0.04f * h, static_cast<float>(sdk->GetNotchHeight()));
      // A game manager that exists already gets the margin directly, since it may have read the
      // value before this panel measured it.
      if (GameManager::Exists()) GameManager::Instance()->MNotchAdaptY_ = NotchAdaptY();
    }
  } catch (...) {
  }
}

float& UIPanel_Loading::NotchAdaptY() {
  static float value = 0;
  static bool registered = false;
  core::EnsureReset(&value, registered, [] { value = 0; });
  return value;
}

// A language without a logo falls back to "en"; if that is absent too, the sprite already on the
// image stays. The native size is applied in each of these cases, because logos may differ in
// size.
void UIPanel_Loading::SetLogo() {
  if (!Image_GameName) return;
  if (SpritesContainer) {
    auto logo = SpritesContainer->GetSprite(LanguageManager::CurrentLangaugeCode());
    if (!logo) logo = SpritesContainer->GetSprite("en");
    if (logo) Image_GameName->sprite = logo;
  }
  Image_GameName->SetNativeSize();
}

// PlayGif and the still picture's callback add click listeners, so those of an earlier showing are
// removed first; otherwise one tap would open the app more than once. Both buttons stay hidden
// until a picture is ready.
engine::Routine UIPanel_Loading::OnShowUI() {
  for (engine::Button* b : {loadingPromotion_btn, Btn_GifRawImage}) {
    if (!b) continue;
    b->onClick.RemoveAllListeners();
    b->gameObject()->SetActive(false);
  }
  co_await UIPanelBase::OnShowUI();
  // Before the SDK is up it has no promotion to hand over; the loader asks again once it is.
  if (auto* sdk = Torvel::NuvaSdk::Instance(); sdk && sdk->hasInit()) ShowPromotion();
}

// Tests the whole parent chain, so the panel also counts as unusable when an object above it is
// switched off.
bool UIPanel_Loading::Usable() const {
  return gameObject()->activeInHierarchy();
}

void UIPanel_Loading::ShowPromotion() {
  auto& read = PromoHooks::Get().loadingPromotion;
  LoadingPromotionInfo info;
  // No promotion service in this build, or nothing to promote: the screen stays as it is.
  if (!read || !read(info)) return;
  if (info.IsGif())
    ShowGifPromotion(info);
  else
    ShowStillPromotion(info);
}

namespace {
void OpenPromotedApp(const std::string& packageName) {
  PromoHooks::Get().loadingPromotionGetApp(packageName);
}
}  // namespace

// A cached file plays at once. Otherwise the download's callback looks the path up again, and a
// failed download leaves the screen without a promotion.
void UIPanel_Loading::ShowGifPromotion(const LoadingPromotionInfo& info) {
  std::string file;
  if (Torvel::Common::RemoteAssetSystem::TryGetCachePath(info.icon_path, file)) {
    PlayGif(info, file);
    return;
  }
  // The callback can run after the panel is gone, so it holds a Ref it can test instead of a bare
  // this.
  engine::Ref<UIPanel_Loading> self(this);
  Torvel::Common::RemoteAssetSystem::DownloadAsync(
      info.icon_path,
      [self, info] {
        std::string path;
        if (!self || !self->Usable() || !Torvel::Common::RemoteAssetSystem::TryGetCachePath(info.icon_path, path))
          return;
        self->PlayGif(info, path);
      },
      [] {});
}

// The image starts transparent and its button not clickable; both change only after a frame has
// been decoded. A file that fails to load therefore shows nothing and takes no taps, although the
// objects are already active.
void UIPanel_Loading::PlayGif(const LoadingPromotionInfo& info, const std::string& file) {
  if (Btn_GifRawImage) {
    Btn_GifRawImage->onClick.AddListener([pkg = info.package_name] { OpenPromotedApp(pkg); });
    Btn_GifRawImage->set_interactable(false);
  }
  if (!m_GifRawImage) return;
  m_GifRawImage->color = engine::Color(0, 0, 0, 0);
  if (info.icon_path.empty()) return;
  // The picture lives under its tap target, so the target's object shows with it.
  if (Btn_GifRawImage) Btn_GifRawImage->gameObject()->SetActive(true);
  m_GifRawImage->gameObject()->SetActive(true);
  auto* player = m_GifRawImage->GetComponent<engine::GifPlayer>();
  if (!player) player = m_GifRawImage->gameObject()->AddComponent<engine::GifPlayer>();
  // The file is decoded at once, so its first frame is on the image when Load returns.
  if (!player->Load(file) || player->frameCount() == 0) return;
  player->Play();
  if (Btn_GifRawImage) Btn_GifRawImage->set_interactable(true);
  m_GifRawImage->color = engine::Color(1, 1, 1, 1);
  auto* tex = m_GifRawImage->texture.get();
  // Without a texture the own size is 0 by 0, and only a size given in the promotion info makes
  // the picture visible.
  float w = tex ? static_cast<float>(tex->width()) : 0, h = tex ? static_cast<float>(tex->height()) : 0;
  PlacePromotion(m_GifRawImage->rectTransform(), info, w, h);
}

// The tap target is switched on inside the callback, after the sprite is set, so there is nothing
// to tap while the picture loads or if loading fails.
void UIPanel_Loading::ShowStillPromotion(const LoadingPromotionInfo& info) {
  engine::Ref<UIPanel_Loading> self(this);
  Torvel::Common::RemoteTextureSystem::LoadTextureAsync(
      info.icon_path,
      [self, info](std::shared_ptr<engine::Texture2D> tex) {
        // A picture that comes after the screen was hidden or destroyed is dropped.
        if (!self || !self->loadingPromotion_img || !self->Usable() || !tex) return;
        engine::Image* img = self->loadingPromotion_img;
        img->sprite = Torvel::Common::RemoteTextureSystem::Texture2DToSprite(tex);
        self->PlacePromotion(img->rectTransform(), info, static_cast<float>(tex->width()),
                             static_cast<float>(tex->height()));
        if (engine::Button* b = self->loadingPromotion_btn) {
          b->onClick.AddListener([pkg = info.package_name] { OpenPromotedApp(pkg); });
          b->gameObject()->SetActive(true);
        }
      },
      [] {});
}

// Both anchors are set to the same point, which makes sizeDelta the picture's actual size instead
// of an offset from its parent's size.
void UIPanel_Loading::PlacePromotion(engine::RectTransform* picture, const LoadingPromotionInfo& info, float ownWidth,
                                     float ownHeight) {
  if (!picture || !parentRect) return;
  picture->anchorMin = {info.anchor_x, info.anchor_y};
  picture->anchorMax = {info.anchor_x, info.anchor_y};
  picture->pivot = {info.pivot_x, info.pivot_y};
  engine::Vector2 size{ownWidth, ownHeight};
  // The configured size counts only when both sides are positive; with 300 by 0 the picture keeps
  // its own size, so one missing side cannot flatten it.
  if (info.width > 0 && info.height > 0) size = {static_cast<float>(info.width), static_cast<float>(info.height)};
  picture->sizeDelta = size;
  engine::Rect area = parentRect->rect();
  // Anchors run from 0 to 1, and subtracting 0.5 measures them from the middle of the area. With a
  // width of 1000, anchor_x 0.25 gives x = -250; a picture 200 wide starts at -450 and slides to
  // -250 in half a second.
  float x = (info.anchor_x - 0.5f) * area.width, y = (info.anchor_y - 0.5f) * area.height;
  picture->set_localPosition({x - size.x, y, 0});
  tw::MoveLocal(picture, {x, y, 0}, 0.5f).SetTarget(picture);
}

void UIPanel_Loading::NewTip() {
  int n = engine::Random::Range(1, 6);
  if (text_chat) text_chat->text = GameTerms::Get("Obj/Desc/Loading/Text" + std::to_string(n));
}

void UIPanel_Loading::Update() {
  Tick(engine::Time::deltaTime);
}

// The timer restarts at 0 and drops any excess, so a single 12 second frame brings one new tip,
// not two.
void UIPanel_Loading::Tick(float deltaTime) {
  timer += deltaTime;
  if (timer >= 5) {
    NewTip();
    timer = 0;
  }
}

// A running tween is killed first, or two tweens would write the same slider. A duration of 0 or
// less sets the value at once.
void UIPanel_Loading::SetLoadingProcess(float value, float duration) {
  if (!slider_loading) return;
  if (sliderTween_) sliderTween_.Kill(false);
  sliderTween_.reset();
  if (duration <= 0) {
    slider_loading->set_value(value);
    return;
  }
  // The tween may outlive the slider, so its getter and setter go through a Ref: the getter then
  // returns 0 and the setter does nothing.
  engine::Ref<engine::Slider> s(slider_loading);
  sliderTween_ = tw::To([s] { return s ? s->value() : 0.0f; },
                        [s](float v) {
                          if (s) s->set_value(v);
                        },
                        value, duration)
                     .SetTarget(slider_loading);
}

// The two bars exclude each other: showing the download bar hides the loading bar, and the
// reverse.
void UIPanel_Loading::ShowDownloadSlider(bool show) {
  if (slider_Downloading) slider_Downloading->gameObject()->SetActive(show);
  if (slider_loading) slider_loading->gameObject()->SetActive(!show);
}

// A megabyte is 1,048,576 bytes here, so 13,107,200 bytes reads 12.50.
std::string UIPanel_Loading::DownloadText(int64_t downloadedBytes, int64_t totalBytes) {
  // "N2" of a float, as the platform writes it: 0.125 MB shows "0.13".
  auto mb = [](int64_t bytes) { return core::NumberText::FormatFloatFixed(static_cast<float>(bytes) / 1048576.0f, 2); };
  return mb(downloadedBytes) + " / " + mb(totalBytes) + "MB";
}

// With a total of 0 bytes the division is skipped: the fraction is 1 when the handle is done and 0
// before that. The bar is held at 0.05 or more while the text keeps the true counts, so 1 of 100
// MB fills 5% and reads "1.00 / 100.00MB".
void UIPanel_Loading::SetDownloadSliderValue(const engine::assets::Handle& handle) {
  if (!handle.IsValid()) return;
  auto st = handle.GetDownloadStatus();
  float fraction = st.totalBytes > 0 ? static_cast<float>(st.downloadedBytes) / static_cast<float>(st.totalBytes)
                                     : (st.isDone ? 1.0f : 0.0f);
  if (slider_Downloading) slider_Downloading->set_value(std::max(0.05f, fraction));
  if (t_DownloadValue) t_DownloadValue->text = DownloadText(st.downloadedBytes, st.totalBytes);
}
