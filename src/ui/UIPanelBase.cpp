/*
 * Maps show layers to names and back, and runs a panel's life: setup wires the mask button,
 * showing makes the content opaque and starts the enter actions, and hiding waits for the out
 * actions. The mask button asks UISystem to hide the panel instead of calling the hide routine
 * itself.
 */
#include "ui/UIPanelBase.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Selectable.h"
#include "ui/UISystem.h"
#include "ui/UI_Base.h"

namespace {
const char* const kLayerNames[] = {"None", "Normal", "Popup", "TopResouce", "TopPopup", "Dialog", "Loading", "Top"};
}

const char* UIShowLayerName(UIShowLayer layer) {
  auto i = static_cast<int32_t>(layer);
  // The bound 8, here and in the loop below, is the table's length, and the table follows the
  // enum's order; a new layer must be added to all of them.
  return i >= 0 && i < 8 ? kLayerNames[i] : "None";
}

UIShowLayer UIShowLayerFromName(const std::string& name) {
  for (int32_t i = 0; i < 8; ++i)
    if (name == kLayerNames[i]) return static_cast<UIShowLayer>(i);
  return UIShowLayer::None;
}

void UIPanelBase::OnInitUI() {
  UIBase::OnInitUI();
  if (!_maskGroup) return;
  engine::Transform* mask = _maskGroup->transform()->Find("Mask");
  auto* btn = mask ? mask->gameObject()->GetComponent<engine::Button>() : nullptr;
  if (!btn) return;
  BgCloseBtn = btn;
  engine::Ref<UIPanelBase> self(this);
  btn->onClick.AddListener([self] {
    if (self) UISystem::Instance()->HideUI(self.get());
  });
}

engine::Routine UIPanelBase::OnShowUI() {
  co_await engine::NextFrame{};
  SetMainGroupAlpha(true);
  ShowTween();
}

float UIPanelBase::ShowTween() {
  // Actions run side by side, so the longest gives the length of the whole: 0.2 and 0.5 give 0.5.
  float longest = 0;
  for (auto* ui : gameObject()->GetComponentsInChildren<TorvelCore::UI_Base>(false))
    longest = std::max(longest, ui->RunEnterAction(false));
  return longest;
}

engine::Routine UIPanelBase::HideTween() {
  float longest = 0;
  for (auto* ui : gameObject()->GetComponentsInChildren<TorvelCore::UI_Base>(false))
    longest = std::max(longest, ui->RunOutAction(false));
  co_await engine::WaitForSeconds{longest};
  // Tweens step after routines in a frame: an out action due now is finished here, so what
  // follows the hide sees its end state.
  for (auto* ui : gameObject()->GetComponentsInChildren<TorvelCore::UI_Base>(false))
    if (ui->outAction_ && ui->outAction_.IsActive()) ui->outAction_.Complete();
}

engine::Routine UIPanelBase::OnHideUI() {
  co_await HideTween();
  // An out action may leave the group scaled, so the size is put back for the next show.
  if (_mainGroup) _mainGroup->transform()->set_localScale({1, 1, 1});
}

void UIPanelBase::SetBgCloseBtnEnable(bool enabled) {
  if (BgCloseBtn) BgCloseBtn->set_enabled(enabled);
}
