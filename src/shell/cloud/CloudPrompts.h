#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/Routine.h"
#include "ui/UIPanelBase.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

// The request of the cloud-save prompt: what to run when the player takes the cloud copy.
class UIPanelData_NewFiling : public UIPanelDataBase {
 public:
  UIPanelData_NewFiling(::UIShowLayer layer, std::function<void()> action)
      : UIPanelDataBase("UI_NewFiling", layer), DownloadDataCB(std::move(action)) {}
  std::function<void()> DownloadDataCB;
};

// Asks whether the cloud copy of the progress should replace the local one.
class UI_NewFiling : public UIPanelBase {
 public:
  engine::Text *textTitle = nullptr, *textDesc = nullptr, *textOK = nullptr, *textCancel = nullptr;
  engine::Button *btnClose = nullptr, *btnOK = nullptr, *btnCancel = nullptr;
  std::function<void()> downloadDataCB;

  void OnInitUI() override;
  engine::Routine OnShowUI() override;
  engine::Routine OnHideUI() override;
  void OnBtnOKClicked();
};

// A no-network notice; nothing opens it yet, and its retry does nothing.
class UI_Nosignal : public UIPanelBase {
 public:
  engine::Text *textTitle = nullptr, *textDesc1 = nullptr, *textDesc2 = nullptr, *textOK = nullptr;
  engine::Button *btnClose = nullptr, *btnOK = nullptr;

  void Start() override;
  engine::Routine OnShowUI() override;
  engine::Routine OnHideUI() override;
  void DoConnectAgain() {}
};

void RegisterCloudPrompts();
