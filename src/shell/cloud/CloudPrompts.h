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
  UIPanelData_NewFiling(::UIShowLayer layer, std::function<void()> action, std::function<void()> declined = nullptr)
      : UIPanelDataBase("UI_NewFiling", layer), DownloadDataCB(std::move(action)), DeclinedCB(std::move(declined)) {}
  std::function<void()> DownloadDataCB;
  // Run when the player keeps the local progress (cancel or close); may be none.
  std::function<void()> DeclinedCB;
};

// Asks whether the cloud copy of the progress should replace the local one.
class UI_NewFiling : public UIPanelBase {
 public:
  engine::Text *textTitle = nullptr, *textDesc = nullptr, *textOK = nullptr, *textCancel = nullptr;
  engine::Button *btnClose = nullptr, *btnOK = nullptr, *btnCancel = nullptr;
  std::function<void()> downloadDataCB;
  std::function<void()> declinedCB;

  void OnInitUI() override;
  engine::Routine OnShowUI() override;
  engine::Routine OnHideUI() override;
  void OnBtnOKClicked();
  void OnDeclined();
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
