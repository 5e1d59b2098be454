#include "ui/UIPanelBase.h"

#include "engine/GameObject.h"
#include "engine/ui/Canvas.h"

engine::Routine UIPanelBase::OnShowUI() {
  co_await engine::NextFrame{};
  if (auto* g = gameObject()->GetComponent<engine::CanvasGroup>()) g->set_alpha(1);
}

engine::Routine UIPanelBase::OnHideUI() { co_return; }
