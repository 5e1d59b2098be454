// The selected-item bar of the board panel: what it shows of the item the player selected.
#include <algorithm>

#include "board/model/BoardIntents.h"
#include "board/model/BoardServices.h"
#include "board/model/MergeItemData.h"
#include "board/model/MergeItemDefinition.h"
#include "board/panels/BoardPanelLinks.h"
#include "board/panels/ItemTipData.h"
#include "board/panels/PanelAssets.h"
#include "board/panels/ShowItemInfo.h"
#include "board/panels/UIPanel_Merge.h"
#include "board/panels/UIPanel_Merge_Helpers.h"
#include "board/view/StoreItem.h"
#include "core/LogUtils.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Selectable.h"
#include "game/Currencies.h"
#include "game/GameManager.h"
#include "game/MyTimer.h"
#include "game/TutorialHooks.h"
#include "sdk/SaveUtils.h"
#include "ui/UISystem.h"

using PanelAssets::Loc;
using PanelAssets::Play;
using C = MergeItemCategoryType;
using namespace merge_panel;

// Draws the selected-item bar from the current selection. RefreshSelectItemInfo is the entry
// point: it picks the empty state, the swallow block, the unlock actions or the ordinary actions,
// and then slides the cool-down banner in or out. Since widgets are reused between items, each
// layout also switches off buttons that belong to the others. Drawing has side effects the button
// handlers rely on: it stores the gem price, the needle state, the bubble deadline and the
// free-skip flag, and it can start tutorial guides.
int32_t UIPanel_Merge::NeedlePrice(int32_t bubbleUnlockCost) {
  // The leading :: selects the free function; without it the call would resolve to this member and
  // recurse.
  return ::NeedlePrice(bubbleUnlockCost);
}

// Needs a controller, a selection and a definition; if one is absent, the empty state is drawn.
void UIPanel_Merge::RefreshSelectItemInfo() {
  // Any redraw ends the chance to undo the last sale, since RevokeSellBtnClick returns at once
  // without this record.
  lastSellItemData.reset();
  std::shared_ptr<MergeItemData> r = Ctrl() ? Selected() : nullptr;
  std::shared_ptr<MergeItemDefinition> d = r ? r->Definition : nullptr;
  if (!r || !d) {
    ShowNoSelection();
    return;
  }
  ShowSelectedHeader(*d);
  const C cat = d->CategoryType;
  bool banner = false;
  // Bubble and lock go before category: a swallow item inside a bubble gets the unlock actions,
  // and its swallow block appears once it is free.
  if (!r->IsInBubble && !r->IsLocked && (cat == C::swallowC || cat == C::swallowZ || cat == C::swallowF))
    ShowSwallowBlock(r, *d);
  else if (r->IsInBubble || r->IsLocked)
    ShowUnlockActions(*r, *d);
  else
    banner = ShowItemActions(*r, *d);
  // Also called with false, so selecting an item without a cool-down offer slides the banner away.
  RefreshShowCD("", banner);
}

void UIPanel_Merge::ShowNoSelection() {
  Show(selectBox, false);
  Show(btn_ItemTips, false);
  Show(btnLayout, false);
  Show(SwallowParent, false);
  Show(showTip_ItemName, false);
  SetText(showTip_ItemDescribe, Loc("Obj/Eliminate/Mainl/Text"));
}

void UIPanel_Merge::ShowSelectedHeader(const MergeItemDefinition& d) {
  Show(selectBox, true);
  if (engine::Transform* root = selectBox ? selectBox->transform()->Find("itemRoot") : nullptr) {
    // The icon is created anew on each refresh, so the old one has to go first or icons would pile
    // up under itemRoot.
    PanelAssets::DestroyChildren(root);
    PanelAssets::ItemIcon(d.PrefabName, root, 140);
  }
  Show(showTip_ItemName, true);
  Show(btn_ItemTips, true);
  // The rarity's numeric value doubles as the star count.
  RefreshItemQuality(static_cast<int32_t>(d.RarityType));
}

// An item that cannot swallow at present shows its description alone. Otherwise the description
// gives way to the cells of wanted items and the icon of the item itself.
void UIPanel_Merge::ShowSwallowBlock(const std::shared_ptr<MergeItemData>& r, const MergeItemDefinition& d) {
  const BarTexts texts = BarTextsOf(d);
  Show(btnLayout, false);
  const std::string special = " <color=#0000ffff>(" + Loc("Obj/Merge/Special") + ")</color>";
  SetText(showTip_ItemName, d.NeedJoinCollection ? texts.name + texts.level + special : texts.name + special);
  SetText(showTip_ItemDescribe, texts.levelDesc);
  if (!r->canSwallow) {
    Show(SwallowParent, false);
    Show(showTip_ItemDescribe, true);
    return;
  }
  Show(SwallowParent, true);
  const size_t shown = FillSwallowCells(r);
  PanelAssets::DestroyChildren(showItemRoot.get());
  PanelAssets::ItemIcon(d.PrefabName, showItemRoot.get());
  if (showItem) showItem->RefreshPrefabName(d.PrefabName, nullptr, false);
  // Cells are kept for reuse, so those left from an item with more entries are switched off. With
  // five cells and three filled, indices 3 and 4 are hidden.
  for (size_t k = shown; k < swallowItemList.size(); ++k)
    if (swallowItemList[k]) swallowItemList[k]->SetActive(false);
  Show(showTip_ItemDescribe, false);
  SetText(text_put, Loc("Obj/Merge/PutIn"));
  SetText(text_produce, Loc("Obj/Merge/Produce"));
  // Done last, after cells and texts have their final state, so the block is laid out now rather
  // than showing old sizes first.
  if (SwallowParent) engine::LayoutRebuilder::ForceRebuildLayoutImmediate(SwallowParent.get());
}

// Fills one cell per wanted item, reusing existing cells before spawning new ones, and returns how
// many were filled. The index moves on only after a success, so the filled cells are contiguous
// from 0 and the caller can hide the rest.
size_t UIPanel_Merge::FillSwallowCells(const std::shared_ptr<MergeItemData>& r) {
  size_t i = 0;
  for (auto& [wanted, count] : *r->curSwallowItemDic) {
    engine::GameObject* cell = nullptr;
    if (i < swallowItemList.size() && swallowItemList[i]) {
      cell = swallowItemList[i].get();
      cell->SetActive(true);
    } else {
      cell = PanelAssets::Spawn("SwallowItem", SwallowLayout.get());
      if (!cell) {
        Torvel::LogUtils::LogErrorToSDK("SwallowItem_Instantiate_Error!");
        continue;
      }
      cell->transform()->SetAsFirstSibling();
      cell->transform()->set_localPosition({0, 0, 0});
      cell->transform()->set_localScale({1, 1, 1});
      // A slot inside the list can be empty after a failed cell was destroyed, so it is refilled
      // in place; otherwise the list grows by one.
      if (i < swallowItemList.size())
        swallowItemList[i] = cell;
      else
        swallowItemList.emplace_back(cell);
    }
    auto* swallow = cell->GetComponent<SwallowItem>();
    if (!swallow) {
      Torvel::LogUtils::LogErrorToSDK("SwallowItem_Instantiate_Error!");
      engine::Object::Destroy(cell);
      // The slot is emptied but not removed, and the index stays, so the next wanted item spawns a
      // new cell into it.
      swallowItemList[i].reset();
      continue;
    }
    swallow->InitWithData(r, wanted);
    ++i;
  }
  return i;
}

// Serves both locked and bubbled items; one that is both is treated as bubbled. A locked item
// offers its unlock cost alone, while a bubble adds the remaining time and the needle button.
void UIPanel_Merge::ShowUnlockActions(const MergeItemData& r, const MergeItemDefinition& d) {
  const BarTexts texts = BarTextsOf(d);
  Show(showTip_ItemDescribe, true);
  Show(btnLayout, true);
  Show(SwallowParent, false);
  Show(btn_RevokeSell, false);
  Show(btn_Unlock, true);
  Show(btn_Sell, false);
  Show(btn_ClearCDbyGem, false);
  Show(btn_OpenBox, false);
  Show(btn_Speed, false);
  if (!r.IsInBubble) {
    TryShowNeedleBtn(false);
    // Clears the deadline left by a bubble selected earlier, as a locked item has none.
    BubbleDieTime = engine::DateTimeOffset::MinValue();
    SetText(showTip_ItemName, texts.name + texts.level);
    SetText(showTip_ItemDescribe, Loc("Obj/Eliminate/InfoBar/Button7"));
    SetText(text_Des_Unlock, Loc("Obj/Eliminate/InfoBar/Button1"));
    SetText(text_Cost_Unlock, std::to_string(d.UnLockCost));
    return;
  }
  TryShowNeedleBtn(true);
  SetText(showTip_ItemName, texts.name + texts.level + Loc("Obj/Eliminate/InfoBar/Button10"));
  SetText(showTip_ItemDescribe, Loc("Obj/Eliminate/InfoBar/Button8"));
  BubbleDieTime = r.bubbleDieTime;
  SetText(text_Des_Unlock, MyTimer::ReturnTextUntilSecond_MaxShowTwo(Secs(BubbleDieTime - BoardServices::UtcNow())));
  SetText(text_Cost_Unlock, std::to_string(d.BubbleUnlockCost));
  const int32_t needles = NeedlePrice(d.BubbleUnlockCost);
  SetText(text_NeedleNum, std::to_string(needles));
  // Held over needed: holding 3 needles when the price is 5 reads 3/5. Both ad variants of the
  // button get the same text.
  const std::string held = std::to_string(Currencies::Needle()) + "/" + std::to_string(needles);
  SetText(t_HasNeedleAd, held);
  SetText(t_NoNeedleAd, held);
}

// Draws the bar for an item that is neither locked nor in a bubble. The return value tells the
// caller whether the cool-down banner belongs on screen.
bool UIPanel_Merge::ShowItemActions(MergeItemData& r, const MergeItemDefinition& d) {
  const BarTexts texts = BarTextsOf(d);
  const C cat = d.CategoryType;
  Show(showTip_ItemDescribe, true);
  Show(btnLayout, true);
  Show(SwallowParent, false);
  Show(btn_RevokeSell, false);
  TryShowNeedleBtn(false);
  Show(btn_Unlock, false);
  SetText(showTip_ItemName, texts.name + texts.level);
  SetText(showTip_ItemDescribe, texts.levelDesc);
  Show(btn_Speed, cat == C::timeBoster);
  if (cat == C::timeBoster) SetText(text_Speed, Loc("Obj/Eliminate/InfoBar/Button4"));
  Show(btn_Sell, d.SellValue >= 1);
  if (d.SellValue >= 1) {
    SetText(text_Cost_Sell, std::to_string(d.SellValue));
    SetText(text_Des_Sell, Loc("Obj/Eliminate/InfoBar/Button2"));
  }
  // Must stay before ShowOpenBoxOffer. That call may set isInOpenBoxGuide, which this one
  // consumes, so the flag makes a cool-down free on a later refresh and not within the same one.
  const bool banner = ShowClearCdOffer(r, d);
  ShowOpenBoxOffer(r, d);
  return banner;
}

bool UIPanel_Merge::ShowClearCdOffer(MergeItemData& r, const MergeItemDefinition& d) {
  if (d.FinishChargeCost <= 0 || !r.IsInCD()) {
    Show(btn_ClearCDbyGem, false);
    return false;
  }
  Show(btn_ClearCDbyGem, true);
  // Stored as well as shown, because ClearCDByGemClick charges this value.
  ClearCDGemCost = r.GetClearCDCost();
  SetText(t_ClearCDCost, std::to_string(ClearCDGemCost));
  // The skip is free while the tutorial key is unset, or once after the box guide was started,
  // whatever the key says.
  if (!SaveUtils::GetBool("SaveKey_Tutorial_ClearCD") || isInOpenBoxGuide) {
    isInOpenBoxGuide = false;
    isTutorialFreeClearCD = true;
    Show(t_ClearCDbyGem, false);
    Show(t_ClearCDCost, false);
    Show(text_Free_ClearCD, true);
    SetText(text_Free_ClearCD, Loc("Obj/Eliminate/Engery/Text3"));
    OfferFreeClearCdGuide();
  } else {
    Show(t_ClearCDbyGem, true);
    Show(t_ClearCDCost, true);
    Show(text_Free_ClearCD, false);
  }
  return true;
}

void UIPanel_Merge::ShowOpenBoxOffer(const MergeItemData& r, const MergeItemDefinition& d) {
  const C cat = d.CategoryType;
  // Offered for the two box categories with an opening time of at least 1, and only while opening
  // has not begun: the end time is still the minimum date and the start flag is off.
  const bool box = (cat == C::taskBox || cat == C::finiteContainer) && d.BoxOpenTime >= 1 &&
                   r.boxOpenDelayEndTime == MergeItemData::MinDate() && !r.boxOpenDelayStart;
  Show(btn_OpenBox, box);
  if (!box) return;
  SetText(text_Des_OpenBox, Loc("Obj/Eliminate/InfoBar/Button5"));
  // Asked while another guide runs, it waits for the next time the bar shows the box.
  if (!SaveUtils::GetBool("SaveKey_Tutorial_OpenBox") && !TutorialHooks::Get().isTutoring()) {
    isInOpenBoxGuide = true;
    SaveUtils::SetBool("SaveKey_Tutorial_OpenBox", true);
    TutorialHooks::Get().runTutorWithName("MergeOpenBox");
  }
}

// Starts the guide for the free skip, or waits if another guide is running. While waiting, the key
// stays unset, so the skip remains free on each redraw.
void UIPanel_Merge::OfferFreeClearCdGuide() {
  if (TutorialHooks::Get().isTutoring()) {
    // The bar may be redrawn many times during one guide; the check keeps a single wait going.
    if (!freeClearCdGuideWait_.running()) freeClearCdGuideWait_ = StartCoroutine(OfferFreeClearCdGuideLater());
    return;
  }
  // The key also marks the one free skip, so a guide refused for good (guides closed) still uses it.
  SaveUtils::SetBool("SaveKey_Tutorial_ClearCD", true);
  TutorialHooks::Get().runTutorWithName("KivFreeClearCd");
}

// Ends in a full redraw instead of starting the guide directly, because the selection may have
// changed during the wait.
engine::Routine UIPanel_Merge::OfferFreeClearCdGuideLater() {
  co_await engine::WaitWhile{[] { return TutorialHooks::Get().isTutoring(); }};
  co_await engine::NextFrame{};
  // Still cooling down with the key unset, the item bar offers the free skip and its guide again.
  RefreshSelectItemInfo();
}

// A count of 3 lights stars 0 to 2 and frame 2. Zero hides the stars but still shows frame 0, and
// a count beyond the frames available shows no frame.
void UIPanel_Merge::RefreshItemQuality(int32_t starCount) {
  Show(NormatStarBg, starCount > 0);
  Show(stars, starCount > 0);
  for (size_t i = 0; i < showItemStar.size(); ++i) Show(showItemStar[i], static_cast<int32_t>(i) < starCount);
  for (auto& f : showItemBox) Show(f, false);
  // Without the max, a count of 0 would become -1 and turn into a huge unsigned index, leaving the
  // item with no frame.
  size_t frame = static_cast<size_t>(std::max(starCount - 1, 0));
  if (frame < showItemBox.size()) Show(showItemBox[frame], true);
}

// Chooses the look of the needle button: enough needles wins, then an available ad, then neither.
// For a selection that is not in a bubble, needleState keeps its old value, so NeedleBtnClick
// relies on the button being drawn for the bubble first.
void UIPanel_Merge::TryShowNeedleBtn(bool show) {
  Show(btn_Needle, show);
  auto r = Selected();
  if (!r || !r->IsInBubble || !r->Definition) return;
  int32_t p = NeedlePrice(r->Definition->BubbleUnlockCost);
  if (Currencies::Needle() >= p)
    needleState = NeedleState::needleEnough;
  else if (BoardPanelLinks::CanShowAD(BoardAd::None))
    needleState = NeedleState::hasNeedleAd;
  else
    needleState = NeedleState::noNeedleAd;
  Show(needleEnough, needleState == NeedleState::needleEnough);
  Show(hasNeedleAd, needleState == NeedleState::hasNeedleAd);
  Show(noNeedleAd, needleState == NeedleState::noNeedleAd);
}

void UIPanel_Merge::SetNeedleNum() {
  SetText(t_LeftNeedleNum, std::to_string(Currencies::Needle()));
}

void UIPanel_Merge::ShowInfoByBtnClick() {
  if (auto r = Selected(); r && r->Definition) ItemTips::Open(*r->Definition, false, false);
  Play("Button");
}

// Opens the discovery view for an item that TryNewDiscoveryItem accepts. That call comes before
// the tutorial check, so it is made even when a running tutorial then keeps the view closed. Items
// of Simple rarity get no view.
void UIPanel_Merge::ShowNewDiscoveryView(const std::string& itemName) {
  GameManager* gm = GameManager::Instance();
  if (!gm || !gm->TryNewDiscoveryItem(itemName)) return;
  if (BoardServices::IsTutorialRunning()) return;
  auto def = MergeItemDefinition::Find(itemName);
  if (!def || def->RarityType == ItemRarityType::Simple) return;
  // A failure to open the view is logged and goes no further, so the unlock that called this can
  // still open the neighbouring boxes.
  try {
    UISystem::Instance()->ShowUI(std::make_shared<NewContainerItemData>(itemName));
    Play("getNewMergeItem");
  } catch (const std::exception& e) {
    Torvel::LogUtils::LogErrorToSDK(std::string("弹出新发现界面错误:") + e.what());
  }
}
