/*
 * Keeps the player waiting while a rewarded advert loads and ends in one of two actions carried by
 * the panel's data. Showing the panel starts a load listener and a 5 s timer; whichever comes
 * first stops the other, hides the panel and runs its action. StopWaiting is the common end of all
 * paths, including a hide from elsewhere.
 */
#include "shop/ads/UIPanel_LoadingAD.h"

#include "core/Consts.h"
#include "core/GameTerms.h"
#include "engine/Transform.h"
#include "engine/prefab/Prefab.h"
#include "engine/tween/Targets.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "game/TimeManager.h"
#include "sdk/NuvaSdk.h"
#include "sdk/NuvaSdkBase.h"
#include "sdk/NuvaSdkListener.h"
#include "ui/UISystem.h"

UIPanelData_LoadingAD::UIPanelData_LoadingAD(::UIShowLayer layer, std::function<void()> ready,
                                             std::function<void()> fail)
    : UIPanelDataBase(Consts::UIPanel_LoadingAD, layer), playADCB(std::move(ready)), failCB(std::move(fail)) {}

void UIPanel_LoadingAD::Register() {
  // Makes a repeated call harmless, since the script is registered under this name once.
  if (engine::ScriptRegistry::Find("UIPanel_LoadingAD")) return;
  engine::ScriptRegistry::Register<UIPanel_LoadingAD>("UIPanel_LoadingAD")
      .Bind("loadingIcon", &UIPanel_LoadingAD::loadingIcon)
      .Bind("loadingText", &UIPanel_LoadingAD::loadingText);
}

engine::Routine UIPanel_LoadingAD::OnShowUI() {
  engine::Ref<UIPanel_LoadingAD> self(this);
  panelData = std::dynamic_pointer_cast<UIPanelData_LoadingAD>(UIPanelData);
  if (loadingText) loadingText->text = GameTerms::Get("Obj/Name/LoadingText0");
  if (loadingIcon) {
    // Ends a spin left from an earlier showing, so that two don't turn the icon together.
    engine::tween::Kill(loadingIcon);
    engine::tween::RotateZ(loadingIcon, loadingIcon->localEulerAngles().z - 1000, 10)
        .SetEase(engine::tween::Ease::Linear);
  }
  co_await UIPanelBase::OnShowUI();
  // The panel may be gone after the wait above; `self` tells, and no member may be touched before
  // this check.
  if (!self) co_return;
  loaded_ = Torvel::NuvaSdkListener::OnAdLoaded().Add([self](const std::string& kind) {
    if (self) self->OnAdLoaded(kind);
  });
  // Added after the base show routine has finished, so the 5 s don't include it.
  timer_DeadTime = Torvel::Timer::TimerSystem::AddTimer(TimeManager::UtcNow().AddSeconds(5), [self] {
    if (self) self->Fail();
  });
}

void UIPanel_LoadingAD::OnAdLoaded(const std::string& kind) {
  auto* sdk = Torvel::NuvaSdk::Instance();
  // Other load events, or one with no rewarded advert ready, leave the wait and its timer running.
  if (kind != "2" || !sdk || !sdk->HasRewardAd()) return;
  StopWaiting();
  // A local copy keeps the request alive through hiding. The action runs last because it may call
  // PlayAd, which can open this panel again.
  auto request = panelData;
  UISystem::Instance()->HideUI(this);
  if (request && request->playADCB) request->playADCB();
}

void UIPanel_LoadingAD::Fail() {
  // The timer is the one firing now, so it is forgotten first and StopWaiting has none to remove.
  timer_DeadTime = nullptr;
  StopWaiting();
  auto request = panelData;
  UISystem::Instance()->HideUI(this);
  if (request && request->failCB) request->failCB();
}

// Can be called repeatedly: hiding after a load or an expiry comes through here a second time and
// finds nothing left to stop.
void UIPanel_LoadingAD::StopWaiting() {
  if (timer_DeadTime) Torvel::Timer::TimerSystem::RemoveTimer(timer_DeadTime);
  timer_DeadTime = nullptr;
  loaded_.Unsubscribe();
}

engine::Routine UIPanel_LoadingAD::OnHideUI() {
  StopWaiting();
  co_await UIPanelBase::OnHideUI();
}
