#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "engine/Routine.h"
#include "engine/assets/AssetHandle.h"
#include "ui/UIPanelBase.h"

namespace engine {
class Button;
class Slider;
class Text;
class Transform;
}  // namespace engine

// The request of the download prompt (no part of the game makes one yet).
class UIPanelData_Download : public UIPanelDataBase {
 public:
  UIPanelData_Download(int64_t startDownloadSize_, std::string downloadKey_, std::function<void()> ok,
                       std::function<void()> fail)
      : UIPanelDataBase("UIPanel_Download", UIShowLayer::Popup),
        startDownloadSize(startDownloadSize_),
        downloadKey(std::move(downloadKey_)),
        downloadSuccessCB(std::move(ok)),
        downloadFailCB(std::move(fail)) {}
  int64_t startDownloadSize;
  std::string downloadKey;
  std::function<void()> downloadSuccessCB, downloadFailCB;
};

// Offers to download the assets of one key, with a progress bar.
class UIPanel_Download : public UIPanelBase {
 public:
  engine::Text *tmp_Title = nullptr, *tmp_Desc = nullptr;
  engine::Button *btn_Close = nullptr, *btn_Download = nullptr;
  engine::Text* tmp_Download = nullptr;
  engine::Button* btn_InProgress = nullptr;
  engine::Text* tmp_InProgress = nullptr;
  engine::Slider* slider_Download = nullptr;
  engine::Text* tmp_DownloadProgress = nullptr;
  std::shared_ptr<UIPanelData_Download> panelData;
  engine::assets::Handle downloadhandle;
  bool isDownloading = false;
  float timer = 0.1f;

  // "0 / ?MB" for an unknown size, else "0 / " and the size in MB.
  static std::string StartText(int64_t bytes);
  void OnInitUI() override;
  engine::Routine OnShowUI() override;
  void Update() override;
  void Tick(float deltaTime);
  void StartDownload();
  void ShowProgress();
};

// The start-up loader's notice that the preloaded assets failed to download.
class UIPanel_DownloadFail : public UIPanelBase {
 public:
  engine::Text *tmp_Title = nullptr, *tmp_Desc = nullptr;
  engine::Button *btn_Close = nullptr, *btn_Retry = nullptr;
  engine::Text* tmp_Retry = nullptr;
  void OnInitUI() override;
  engine::Routine OnShowUI() override;
};

// A short waiting screen with a spinning icon; it never stays longer than 5 s.
class UIPanel_RequestLoading : public UIPanelBase {
 public:
  engine::Transform* loadingIcon = nullptr;
  engine::Text* loadingText = nullptr;
  engine::Routine OnShowUI() override;
  engine::Routine OnHideUI() override;
  engine::Routine HideUI();
};

void RegisterDownloadPanels();
