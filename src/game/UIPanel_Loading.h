#pragma once
#include <cstdint>
#include <string>

#include "engine/assets/AssetHandle.h"
#include "engine/tween/Tween.h"
#include "ui/UIPanelBase.h"

namespace engine {
class Slider;
class Text;
class Image;
class RawImage;
class Button;
class RectTransform;
class Texture2D;
}  // namespace engine
class ImageSpritesContainer;
struct LoadingPromotionInfo;

// The full-screen loading panel: caption, a tip that changes every 5 s, the loading bar its callers
// advance and the download bar with its megabyte counter.
class UIPanel_Loading : public UIPanelBase {
 public:
  engine::Slider* slider_loading = nullptr;
  engine::Text* text_loading = nullptr;
  engine::Text* text_chat = nullptr;
  engine::Image* Image_GameName = nullptr;
  // One logo per language code, each sprite named by its code.
  ImageSpritesContainer* SpritesContainer = nullptr;
  engine::Slider* slider_Downloading = nullptr;
  engine::Text* t_DownloadValue = nullptr;
  engine::RectTransform* parentRect = nullptr;
  engine::Button* loadingPromotion_btn = nullptr;
  engine::Image* loadingPromotion_img = nullptr;
  engine::RawImage* m_GifRawImage = nullptr;
  engine::Button* Btn_GifRawImage = nullptr;
  float timer = 0;

  // Registers the class with the prefab loader (once per process).
  static void Register();

  void OnInitUI() override;
  engine::Routine OnShowUI() override;
  void Update() override;
  void Tick(float deltaTime);

  void SetLoadingProcess(float value, float duration);
  void ShowDownloadSlider(bool show);
  void SetDownloadSliderValue(const engine::assets::Handle& handle);
  // The counter text for a byte count pair ("12.50 / 1,024.00MB").
  static std::string DownloadText(int64_t downloadedBytes, int64_t totalBytes);
  // Places a promotion picture of `ownSize` in `parentRect` and slides it in from the left.
  void PlacePromotion(engine::RectTransform* picture, const LoadingPromotionInfo& info, float ownWidth,
                      float ownHeight);
  // Reads the SDK's promotion and shows it; the loader calls it again once the SDK is up.
  void ShowPromotion();
  // The top margin under a display notch, read when the panel is made: the game manager takes it
  // when it is made, which is later in a start.
  static float& NotchAdaptY();

 private:
  void NewTip();
  void SetLogo();
  void ShowStillPromotion(const LoadingPromotionInfo& info);
  void ShowGifPromotion(const LoadingPromotionInfo& info);
  void PlayGif(const LoadingPromotionInfo& info, const std::string& file);
  bool Usable() const;
  engine::tween::Tween sliderTween_;
};
