/*
 * Shows the pass as a scrolling list of stage rows with a progress bar, reward previews and a
 * season countdown. OnInitUI connects the buttons and the score event once, then starts a
 * coroutine that lays out the rows and gives the list its create, destroy and refresh callbacks.
 * Each showing and each score event goes through RefreshView, which reads everything afresh from
 * BattlePassSystem. Row indexes start at 0 and stages at 1, so row i shows stage i + 1.
 */
#include "shop/offers/UIPanel_BattlePass.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/AssetSystem.h"
#include "core/GameTerms.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/prefab/Prefab.h"
#include "game/MyTimer.h"
#include "game/TimeManager.h"
#include "shop/offers/BattlePassDefinition.h"
#include "shop/offers/BattlePassRankRewardItem.h"
#include "shop/offers/BattlePassSystem.h"
#include "shop/offers/PassLinks.h"
#include "shop/offers/PassWidgets.h"
#include "shop/offers/UIPanel_BuyBattlePass.h"
#include "ui/UIDrag_GoldReward.h"
#include "ui/UISystem.h"

using namespace passui;

void UIPanel_BattlePass::Register() {
  using engine::ScriptRegistry;
  // The list widget has its own check ahead of the early return, so it gets registered even when
  // the panel already is.
  if (!ScriptRegistry::Find("UIDrag_GoldReward")) ScriptRegistry::Register<UIDrag_GoldReward>("UIDrag_GoldReward");
  if (ScriptRegistry::Find("UIPanel_BattlePass")) return;
  ScriptRegistry::Register<UIPanel_BattlePass>("UIPanel_BattlePass")
      .Bind("btn_OpenDailyTsk", &UIPanel_BattlePass::btn_OpenDailyTsk)
      .Bind("btn_ShowTutor", &UIPanel_BattlePass::btn_ShowTutor)
      .Bind("btn_Gata", &UIPanel_BattlePass::btn_Gata)
      .Bind("btn_Buy", &UIPanel_BattlePass::btn_Buy)
      .Bind("btn_Exit", &UIPanel_BattlePass::btn_Exit)
      .Bind("scrollView", &UIPanel_BattlePass::scrollView)
      .Bind("wrapContent", &UIPanel_BattlePass::wrapContent)
      .Bind("layoutGroup", &UIPanel_BattlePass::layoutGroup)
      .Bind("t_NextRank", &UIPanel_BattlePass::t_NextRank)
      .Bind("t_ExpNum", &UIPanel_BattlePass::t_ExpNum)
      .Bind("t_CountDownTime", &UIPanel_BattlePass::t_CountDownTime)
      .Bind("t_Buy", &UIPanel_BattlePass::t_Buy)
      .Bind("t_GoldPass", &UIPanel_BattlePass::t_GoldPass)
      .Bind("t_Free", &UIPanel_BattlePass::t_Free)
      .Bind("t_PreviewLevel", &UIPanel_BattlePass::t_PreviewLevel)
      .Bind("t_PreviewVip", &UIPanel_BattlePass::t_PreviewVip)
      .Bind("t_PreviewFree", &UIPanel_BattlePass::t_PreviewFree)
      .Bind("slider", &UIPanel_BattlePass::slider)
      .Bind("previewVipBg", &UIPanel_BattlePass::previewVipBg)
      .Bind("previewFreeBg", &UIPanel_BattlePass::previewFreeBg);
}

void UIPanel_BattlePass::OnInitUI() {
  // A second call would add every listener again, and one click would then act twice.
  if (inited_) return;
  inited_ = true;
  UIPanelBase::OnInitUI();
  engine::Ref<UIPanel_BattlePass> self(this);
  auto open = [](const std::string& name, UIShowLayer layer) {
    UISystem::Instance()->ShowUI(std::make_shared<UIPanelDataBase>(name, layer));
  };
  if (btn_Buy)
    btn_Buy->onClick.AddListener([open] {
      // An exception from opening the buy panel ends here and does not travel up through the click
      // event.
      try {
        open("UIPanel_BuyBattlePass", UIShowLayer::TopPopup);
      } catch (...) {
      }
    });
  OnClick(btn_Exit, this, &UIPanel_BattlePass::ClickCloseButton);
  if (btn_Gata) btn_Gata->onClick.AddListener([] { BattlePassSystem::Instance().AddExpByCompleteDailyTask(60); });
  if (btn_OpenDailyTsk)
    btn_OpenDailyTsk->onClick.AddListener([self, open] {
      open("UIPanel_DailyTask", UIShowLayer::Popup);
      if (self) self->ClickCloseButton();
    });
  if (btn_ShowTutor)
    btn_ShowTutor->onClick.AddListener([open] { open("UIPanel_TutorBattlepass", UIShowLayer::TopPopup); });
  battlePassDefinition = &BattlePassDefinition::DefinitionsDict();
  // Exp gained while the panel exists redraws it through this event. The handler tests the Ref
  // first, since the event can outlive the panel.
  BattlePassSystem::RefreshBattlepassScore().Add(
      [self] {
        if (self) self->RefreshView();
      },
      *this);
  StartCoroutine(BuildRows());
}

// Builds the row data after the current frame has ended. The panel can be destroyed during that
// wait, so the Ref is tested before any member is touched.
engine::Routine UIPanel_BattlePass::BuildRows() {
  engine::Ref<UIPanel_BattlePass> self(this);
  co_await engine::WaitForEndOfFrame{};
  if (!self) co_return;
  std::vector<BatterPassItemData> items;
  // Without a table the count is 0 and the list is set up empty.
  int32_t n = battlePassDefinition ? static_cast<int32_t>(battlePassDefinition->size()) : 0;
  for (int32_t i = 0; i < n; ++i) {
    BatterPassItemData d;
    d.realIndex = i;
    d.itemHeight = height;
    // Positions run downward from half a row below the top: -150, -450, -750 and so on.
    d.localPos = {0, -150 - height * static_cast<float>(i), 0};
    // The anchor counts from the middle, and n / 2 is a whole-number division. Five rows give 600,
    // 300, 0, -300 and -600; ten rows run from 1500 down to -1200.
    d.anchorPos = {0, static_cast<float>(n / 2) * height - height * static_cast<float>(i)};
    items.push_back(d);
  }
  // Ten rows make the content 3000 high and StartPosY -3000. The content size is set before the
  // list is initialised.
  StartPosY = -height * static_cast<float>(n);
  if (layoutGroup) layoutGroup->sizeDelta = {0, height * static_cast<float>(n)};
  if (wrapContent) {
    // The items are moved into the list, so `items` must not be used afterwards. The callbacks
    // hold a Ref because the list may call them later, and the second factory yields no row.
    wrapContent->Init(
        scrollView, std::move(items),
        [self](const std::string& name, engine::Transform* parent) -> BattlePassRankRewardItemBase* {
          return self ? self->CreateItem(name, parent) : nullptr;
        },
        [](const std::string&, engine::Transform*) -> BattlePassRankRewardItemBase* { return nullptr; },
        [self](const std::string& name, BattlePassRankRewardItemBase* row) {
          if (self) self->DestoryItem(name, row);
        },
        [self](BattlePassRankRewardItemBase* row, int32_t index) {
          if (self) self->RefreshItem(row, index);
        });
    wrapContent->WrapContent();
  }
  rowsBuilt = true;
}

// The panel may be gone once the base show has finished, hence the test before the redraw. The
// countdown is taken from server time on each showing, which corrects drift from the local timer.
engine::Routine UIPanel_BattlePass::OnShowUI() {
  engine::Ref<UIPanel_BattlePass> self(this);
  co_await UIPanelBase::OnShowUI();
  if (!self) co_return;
  RefreshView();
  engine::TimeSpan left = BattlePassSystem::Instance().TryGetCurrentMonthFinishDate() - TimeManager::ServerUtcNow();
  // Part seconds are dropped. The clamp keeps the cast within int32 and turns a finished season
  // into -1, or 0 at its exact end; Update leaves both alone.
  countDownTime = static_cast<int32_t>(std::clamp<double>(std::floor(left.TotalSeconds()), -1.0, 2147483647.0));
  timer = 0;
  SetText(t_CountDownTime, MyTimer::ReturnTextUntilSecond_MaxShowTwo(countDownTime));
}

void UIPanel_BattlePass::Update() {
  if (countDownTime <= 0) return;
  timer += engine::Time::deltaTime;
  if (timer < 1) return;
  // Subtracting 1 instead of clearing the timer keeps the remainder: 0.7 + 0.4 gives one tick and
  // carries 0.1. A long frame is worked off at one second per frame.
  timer -= 1;
  --countDownTime;
  SetText(t_CountDownTime, MyTimer::ReturnTextUntilSecond_MaxShowTwo(countDownTime));
}

// Below the last stage the bar shows the exp earned since the current stage. With 340 in total,
// 300 needed for the current stage and a next step of 100, it reads 40/100 and the slider stands
// at 0.4. A step of 0 sets the slider to 0 and avoids the division.
void UIPanel_BattlePass::RefreshView() {
  auto& bp = BattlePassSystem::Instance();
  int32_t cur = bp.curExpLevel();
  int32_t next = std::min(cur + 1, BattlePassDefinition::maxStage());
  if (const BattlePassDefinition* row = BattlePassDefinition::Find(next)) {
    int32_t span = row->indexExp;
    int32_t shown;
    if (next >= BattlePassDefinition::maxStage())
      shown = span;
    else if (const BattlePassDefinition* at = BattlePassDefinition::Find(cur))
      shown = bp.TotalExp - at->allExp;
    else
      shown = bp.TotalExp;
    if (slider) slider->set_value(span > 0 ? static_cast<float>(shown) / static_cast<float>(span) : 0);
    SetText(t_ExpNum, std::to_string(shown) + "/" + std::to_string(span));
  } else if (slider) {
    slider->set_value(0);
  }
  SetText(t_NextRank, std::to_string(next));
  // Scrolling to a row happens only while the panel is active in the hierarchy, but the rows are
  // wrapped again either way.
  if (gameObject()->activeInHierarchy() && wrapContent)
    wrapContent->SpringToItem(GetCurrentCanCollectRealIndex(), height);
  if (wrapContent) wrapContent->WrapContent();
  RefreshPreviewItem();
  RefreshLanguage();
}

// Finds the lowest reached row with a reward still to claim, and the list scrolls there. The paid
// side counts only once the pass is bought. With 4 stages reached and nothing left to claim, the
// result is 3, the row of stage 4.
int32_t UIPanel_BattlePass::GetCurrentCanCollectRealIndex() {
  auto& bp = BattlePassSystem::Instance();
  int32_t cur = bp.curExpLevel();
  if (cur == 0) return 0;
  for (int32_t i = 0; i < cur; ++i) {
    MergeRewardItem r;
    if (bp.GetRewardStateInPoint(true, i, r) == BattlePassRewardState::UnlockButNotClaimed) return i;
    if (bp.IsPay() && bp.GetRewardStateInPoint(false, i, r) == BattlePassRewardState::UnlockButNotClaimed) return i;
  }
  return cur - 1;
}

// Each preview slot remembers its asset name and object. The same asset is kept while its object
// lives, so frequent refreshes do not rebuild it; a different one destroys the old object first.
// An empty name leaves the slot as it is.
void UIPanel_BattlePass::ShowPreview(const std::string& asset, engine::Transform* parent, std::string& savedName,
                                     engine::Ref<engine::GameObject>& savedObj) {
  if (!parent || asset.empty()) return;
  if (savedObj && savedName == asset) return;
  if (savedObj) engine::Object::Destroy(savedObj.get());
  savedObj = AssetSystem::Instance()->Instantiate(asset, parent);
  savedName = asset;
}

void UIPanel_BattlePass::RefreshPreviewItem() {
  int32_t cur = BattlePassSystem::Instance().curExpLevel();
  // Before the first stage is reached, stage 1 supplies the preview.
  const BattlePassDefinition* row = BattlePassDefinition::Find(cur <= 0 ? 1 : cur);
  if (!row) return;
  SetText(t_PreviewLevel, std::to_string(row->stageReward));
  // stageReward is itself a stage number: it is shown as the level and then used to look up the
  // rewards. If it is 10 for stage 3, the preview shows the rewards of stage 10.
  const BattlePassDefinition* big = BattlePassDefinition::Find(row->stageReward);
  if (!big) return;
  ShowPreview(big->freeReward.ShowRewardPrefabName(), previewFreeBg, saveFreePreviewName, saveFreePreviewObj);
  ShowPreview(big->vipReward.ShowRewardPrefabName(), previewVipBg, saveVipPreviewName, saveVipPreviewObj);
}

// Runs with every RefreshView because the buy text depends on whether the pass is paid, which can
// change while the panel is open.
void UIPanel_BattlePass::RefreshLanguage() {
  SetText(t_Buy,
          GameTerms::Get(BattlePassSystem::Instance().IsPay() ? "Obj/Chain/PaidButton" : "Obj/Chain/BatterpassText3"));
  SetText(t_PreviewVip, GameTerms::Get("Obj/Chain/BatterpassText4"));
  SetText(t_PreviewFree, GameTerms::Get("Obj/Chain/BatterpassText5"));
  SetText(t_GoldPass, GameTerms::Get("Obj/Chain/BatterpassText6"));
  SetText(t_Free, GameTerms::Get("Obj/Chain/PointsRewardText1"));
}

void UIPanel_BattlePass::ClickCloseButton() {
  PassLinks::Get().refreshBattlepassRedPoint();
  UISystem::Instance()->HideUI(this);
}

void UIPanel_BattlePass::HintBuy() {
  engine::TimeSpan left = BattlePassSystem::Instance().TryGetCurrentMonthFinishDate() - TimeManager::ServerUtcNow();
  // The cast drops part days, so 2.9 days left still counts as 2 and passes.
  if (static_cast<int64_t>(left.TotalDays()) <= 2 && BattlePassSystem::Instance().needShowBuySpeedUpBag() &&
      !todayIsOpened)
    UISystem::Instance()->ShowUI(std::make_shared<BuyBP_Data>(this, "UIPanel_BuyBattlePassSpeedBag"));
  // Set even when no offer was shown, so only the first call on this panel can open it.
  todayIsOpened = true;
}

// A row is initialised before the list receives it. A prefab without the row component gives null.
BattlePassRankRewardItemBase* UIPanel_BattlePass::CreateItem(const std::string& assetName, engine::Transform* parent) {
  engine::GameObject* go = AssetSystem::Instance()->Instantiate(assetName, parent);
  auto* row = go ? go->GetComponent<BattlePassRankRewardItem>() : nullptr;
  if (!row) return nullptr;
  row->InitItem();
  return row;
}

void UIPanel_BattlePass::DestoryItem(const std::string&, BattlePassRankRewardItemBase* row) {
  if (row) engine::Object::Destroy(row->gameObject());
}

void UIPanel_BattlePass::RefreshItem(BattlePassRankRewardItemBase* row, int32_t index) {
  auto* item = dynamic_cast<BattlePassRankRewardItem*>(row);
  // The shift by one turns the list index into a stage number, so index 0 looks up stage 1.
  if (item) item->RefreshItemBySlider(BattlePassDefinition::Find(index + 1), index);
}
