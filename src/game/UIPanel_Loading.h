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
}  // namespace engine

// The full-screen loading panel: caption, a tip that changes every 5 s, the loading bar its callers
// advance and the download bar with its megabyte counter.
class UIPanel_Loading : public UIPanelBase {
 public:
  engine::Slider* slider_loading = nullptr;
  engine::Text* text_loading = nullptr;
  engine::Text* text_chat = nullptr;
  engine::Image* Image_GameName = nullptr;
  engine::Slider* slider_Downloading = nullptr;
  engine::Text* t_DownloadValue = nullptr;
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

 private:
  void NewTip();
  engine::tween::Tween sliderTween_;
};
