/*
 * Runs three popups around the pass: the purchase, the speed-bag offer and an illustrated help
 * page. Each connects its buttons once in OnInitUI and fills its texts on every showing, after the
 * base show has finished. The purchase popup shows a configured cost until the store's price
 * arrives and then counts down to the season's end. The speed-bag popup receives the pass panel
 * through BuyBP_Data so it can redraw it, and the help popup fades in and out.
 */
#include "shop/offers/UIPanel_BuyBattlePass.h"

#include <algorithm>
#include <cmath>

#include "core/GameTerms.h"
#include "core/NumberText.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/prefab/Prefab.h"
#include "engine/tween/Tween.h"
#include "engine/tween/UiTargets.h"
#include "engine/ui/Canvas.h"
#include "game/MyTimer.h"
#include "game/TimeManager.h"
#include "shop/Billing.h"
#include "shop/offers/BattlePassSystem.h"
#include "shop/offers/PassWidgets.h"
#include "shop/offers/UIPanel_BattlePass.h"
#include "ui/UISystem.h"

using namespace passui;

namespace {
// Works for any panel type. The Ref lets a click that comes after the panel is destroyed pass
// without effect.
template <class P>
void HideOnClick(engine::Button* b, P* panel) {
  if (!b) return;
  engine::Ref<P> self(panel);
  b->onClick.AddListener([self] {
    if (self) UISystem::Instance()->HideUI(self.get());
  });
}

int32_t SecondsToSeasonEnd() {
  engine::TimeSpan left = BattlePassSystem::Instance().TryGetCurrentMonthFinishDate() - TimeManager::ServerUtcNow();
  return static_cast<int32_t>(std::clamp<double>(std::floor(left.TotalSeconds()), -2147483647.0, 2147483647.0));
}
}  // namespace

// Carries the pass panel to the speed-bag popup, which reads it from its panel data when shown.
BuyBP_Data::BuyBP_Data(UIPanel_BattlePass* panel, std::string name)
    : UIPanelDataBase(std::move(name), UIShowLayer::Popup), bp(panel) {}

// --- purchase panel ---------------------------------------------------------------------------------

void UIPanel_BuyBattlePass::Register() {
  using engine::ScriptRegistry;
  if (ScriptRegistry::Find("UIPanel_BuyBattlePass")) return;
  ScriptRegistry::Register<UIPanel_BuyBattlePass>("UIPanel_BuyBattlePass")
      .Bind("lbl_title", &UIPanel_BuyBattlePass::lbl_title)
      .Bind("lbl_rewardDesc1", &UIPanel_BuyBattlePass::lbl_rewardDesc1)
      .Bind("lbl_rewardDesc2", &UIPanel_BuyBattlePass::lbl_rewardDesc2)
      .Bind("lbl_rewardDesc3", &UIPanel_BuyBattlePass::lbl_rewardDesc3)
      .Bind("lbl_CD", &UIPanel_BuyBattlePass::lbl_CD)
      .Bind("lbl_Cost", &UIPanel_BuyBattlePass::lbl_Cost)
      .Bind("btn_Buy", &UIPanel_BuyBattlePass::btn_Buy)
      .Bind("btn_Close", &UIPanel_BuyBattlePass::btn_Close);
}

void UIPanel_BuyBattlePass::OnInitUI() {
  // One panel can be initialised more than once; without this flag each click would start as many
  // purchases as there were calls.
  if (inited_) return;
  inited_ = true;
  UIPanelBase::OnInitUI();
  OnClick(btn_Buy, this, &UIPanel_BuyBattlePass::BuyBattlePass);
  HideOnClick(btn_Close, this);
}

engine::Routine UIPanel_BuyBattlePass::OnShowUI() {
  engine::Ref<UIPanel_BuyBattlePass> self(this);
  co_await UIPanelBase::OnShowUI();
  if (!self) co_return;
  // Decided on every showing, so a pass bought since the last one hides the button.
  Show(btn_Buy, !BattlePassSystem::Instance().IsPay());
  if (auto pack = PayPackDefinition::Find(kSaveId)) {
    pay = pack;
    cost = pack->Cost;
    // The configured cost fills the label first and stays there if the store sends no matching
    // answer.
    SetText(lbl_Cost, core::NumberText::FormatFloat(cost));
    // The answer may arrive after the panel is destroyed, so it reaches OnPayInfo only through the
    // Ref.
    Billing::Instance().SearchPriceInfoAsync_One(pack, [self](const BillingPriceInfo& info) {
      if (self) self->OnPayInfo(info);
    });
  }
  SetText(lbl_title, GameTerms::Get("Obj/Chain/BatterpassTitle"));
  SetText(lbl_rewardDesc1, GameTerms::Get("Obj/Chain/BatterpassPayText1"));
  SetText(lbl_rewardDesc2, GameTerms::Get("Obj/Chain/BatterpassPayText2"));
  SetText(lbl_rewardDesc3, GameTerms::Get("Obj/Chain/BatterpassPayText3"));
  // The time is computed again on each showing, since the local count drifts from the server
  // clock.
  countDownTime = SecondsToSeasonEnd();
  timer = 0;
  SetText(lbl_CD, MyTimer::ReturnTextUntilSecond_MaxShowTwo(countDownTime));
}

engine::Routine UIPanel_BuyBattlePass::OnHideUI() {
  co_await UIPanelBase::OnHideUI();
}

void UIPanel_BuyBattlePass::Update() {
  timer += engine::Time::deltaTime;
  if (timer < 1) return;
  // The remainder is kept, so 1.3 leaves 0.3 towards the next tick and the count does not lag
  // behind the frames.
  timer -= 1;
  // The count runs on below 0; the text reads "0" there.
  if (countDownTime > INT32_MIN) --countDownTime;
  SetText(lbl_CD, MyTimer::ReturnTextUntilSecond_MaxShowTwo(countDownTime));
}

// Compares the pay ids as text, so a price for another pack cannot overwrite the label. `pay` is
// null until a showing has found the pack.
void UIPanel_BuyBattlePass::OnPayInfo(const BillingPriceInfo& info) {
  if (!lbl_Cost || !pay) return;
  if (info.PayIdText() == pay->PayIdText()) lbl_Cost->text = info.Price;
}

void UIPanel_BuyBattlePass::BuyBattlePass() {
  auto pack = PayPackDefinition::Find(kSaveId);
  // The pass can be granted while this panel is still open with its button visible, so ownership
  // is tested again at the click.
  if (BattlePassSystem::Instance().IsPay() || !pack) return;
  engine::Ref<UIPanel_BuyBattlePass> self(this);
  // Billing records the pass where it grants the pack; here the panel only closes.
  Billing::Instance().TryMakePurchase(pack, engine::Vector3{0, 0, 0},
                                      [self](const std::shared_ptr<PayPackDefinition>&) {
                                        // Runs even when the panel is gone by the time the store
                                        // answers; only the hiding depends on it.
                                        BattlePassSystem::Instance().SuccessBuyBattlePassCB();
                                        if (self) UISystem::Instance()->HideUI(self.get());
                                      });
}

// --- speed-bag panel --------------------------------------------------------------------------------

void UIPanel_BuyBattlePassSpeedBag::Register() {
  using engine::ScriptRegistry;
  if (ScriptRegistry::Find("UIPanel_BuyBattlePassSpeedBag")) return;
  ScriptRegistry::Register<UIPanel_BuyBattlePassSpeedBag>("UIPanel_BuyBattlePassSpeedBag")
      .Bind("t_Desc", &UIPanel_BuyBattlePassSpeedBag::t_Desc)
      .Bind("t_BuyBtn", &UIPanel_BuyBattlePassSpeedBag::t_BuyBtn)
      .Bind("t_CancelBtn", &UIPanel_BuyBattlePassSpeedBag::t_CancelBtn)
      .Bind("btn_Buy", &UIPanel_BuyBattlePassSpeedBag::btn_Buy)
      .Bind("btn_Cancel", &UIPanel_BuyBattlePassSpeedBag::btn_Cancel);
}

void UIPanel_BuyBattlePassSpeedBag::OnInitUI() {
  if (inited_) return;
  inited_ = true;
  UIPanelBase::OnInitUI();
  engine::Ref<UIPanel_BuyBattlePassSpeedBag> self(this);
  if (btn_Buy)
    btn_Buy->onClick.AddListener([self] {
      // The purchase call comes first, so the redraw below reads the state it leaves behind. It
      // does not depend on the panel, but everything after it does.
      BattlePassSystem::Instance().BuySpeedUpPackage();
      if (!self) return;
      if (self->uipanel) self->uipanel->RefreshView();
      UISystem::Instance()->HideUI(self.get());
    });
  HideOnClick(btn_Cancel, this);
}

engine::Routine UIPanel_BuyBattlePassSpeedBag::OnShowUI() {
  engine::Ref<UIPanel_BuyBattlePassSpeedBag> self(this);
  co_await UIPanelBase::OnShowUI();
  if (!self) co_return;
  // Data of another type, or none, leaves the earlier `uipanel` in place; the click handler tests
  // it before use.
  if (auto data = std::dynamic_pointer_cast<BuyBP_Data>(UIPanelData)) uipanel = data->bp;
  // Fixed texts of an unfinished offer, kept as they are.
  SetText(t_Desc, "(unfinished) The season ends soon and many rewards are still unclaimed.");
  SetText(t_BuyBtn, "购买");
  SetText(t_CancelBtn, "取消");
}

// --- help panel -------------------------------------------------------------------------------------

void UIPanel_TutorBattlepass::Register() {
  using engine::ScriptRegistry;
  if (ScriptRegistry::Find("UIPanel_TutorBattlepass")) return;
  ScriptRegistry::Register<UIPanel_TutorBattlepass>("UIPanel_TutorBattlepass")
      .Bind("t_Title", &UIPanel_TutorBattlepass::t_Title)
      .Bind("t_Desc", &UIPanel_TutorBattlepass::t_Desc)
      .Bind("t_Continue", &UIPanel_TutorBattlepass::t_Continue)
      .BindList("t_ItemName", &UIPanel_TutorBattlepass::t_ItemName)
      .Bind("btn_Close", &UIPanel_TutorBattlepass::btn_Close)
      .BindList("tweenObjects", &UIPanel_TutorBattlepass::tweenObjects);
}

void UIPanel_TutorBattlepass::OnInitUI() {
  if (inited_) return;
  inited_ = true;
  UIPanelBase::OnInitUI();
  engine::Ref<UIPanel_TutorBattlepass> self(this);
  if (btn_Close)
    btn_Close->onClick.AddListener([self] {
      // Closing goes through ShowPanel so the fade can play; hiding directly would cut it off.
      if (self) self->ShowPanel(false);
    });
  // May be null if the object has no CanvasGroup. ShowPanel then works without a fade.
  canvasGroup = gameObject()->GetComponent<engine::CanvasGroup>();
}

engine::Routine UIPanel_TutorBattlepass::OnShowUI() {
  engine::Ref<UIPanel_TutorBattlepass> self(this);
  co_await UIPanelBase::OnShowUI();
  if (!self) co_return;
  ShowPanel(true);
  RefreshUI();
}

// Fades the whole panel over half a second in either direction. When closing, HideUI runs from the
// completion callback, so the panel stays up until the fade is done.
void UIPanel_TutorBattlepass::ShowPanel(bool show) {
  // With nothing to fade, a close hides the panel at once and a show needs no further step.
  if (!canvasGroup) {
    if (!show) UISystem::Instance()->HideUI(this);
    return;
  }
  // Ends a fade still in progress. If the player closes during the fade-in, two tweens would
  // otherwise both write the alpha.
  engine::tween::Kill(canvasGroup);
  if (show) {
    // Starts from fully clear, because an earlier close leaves the alpha at 0 but a first showing
    // may not begin there.
    canvasGroup->set_alpha(0);
    engine::tween::Fade(canvasGroup, 1, 0.5f).SetEase(engine::tween::Ease::Linear);
    return;
  }
  engine::Ref<UIPanel_TutorBattlepass> self(this);
  // The panel can be destroyed during the half second, so the callback tests the Ref before hiding
  // it.
  engine::tween::Fade(canvasGroup, 0, 0.5f).SetEase(engine::tween::Ease::Linear).OnComplete([self] {
    if (self) UISystem::Instance()->HideUI(self.get());
  });
}

void UIPanel_TutorBattlepass::RefreshUI() {
  SetText(t_Continue, GameTerms::Get("Obj/Chain/Home_Button1"));
  SetText(t_Desc, GameTerms::Get("Obj/BattlePass/Help/Text5"));
  const char* keys[] = {"Obj/BattlePass/Help/Text2", "Obj/BattlePass/Help/Text3", "Obj/BattlePass/Help/Text4"};
  // Bounded by the label list and by the three keys: two labels get the first two texts, and a
  // fourth label would keep its own.
  for (size_t i = 0; i < t_ItemName.size() && i < 3; ++i) SetText(t_ItemName[i], GameTerms::Get(keys[i]));
}

engine::Routine UIPanel_TutorBattlepass::SetObjectActive() {
  for (auto* go : tweenObjects) {
    if (go) go->SetActive(true);
    co_await engine::WaitForSeconds{0.3f};
  }
}
