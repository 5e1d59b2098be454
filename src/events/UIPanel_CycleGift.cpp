/*
 * Shows a gift chain as a ring of reused cards and lets the player take the current one free, by
 * purchase or after an advert. Two chains share the code; the binding each panel returns supplies
 * the chain, the save keys and the reward box store. Opening lays the cards out from the chain's
 * current index. A tap goes through TakeCycleGiftCard, which claims the card and then runs the
 * callback that starts the advance animation; the claim comes first because the animation reads
 * the index afresh. A generic box is settled per position and saved, so what is shown is what is
 * granted.
 */
#include "events/UIPanel_CycleGift.h"

#include <nlohmann/json.hpp>

#include "board/model/MergeItemDefinition.h"
#include "board/panels/ItemTipPanels.h"
#include "board/panels/PanelAssets.h"
#include "board/panels/ShowItemInfo.h"
#include "core/GameTerms.h"
#include "core/MergeRewardItem.h"
#include "engine/GameObject.h"
#include "engine/Random.h"
#include "engine/Transform.h"
#include "engine/prefab/Prefab.h"
#include "engine/tween/Targets.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "events/ActivityUtils.h"
#include "game/GameManager.h"
#include "progress/TaskGoalsDefinition.h"
#include "progress/TaskGoalsManager.h"
#include "sdk/AnalyticsUtils.h"
#include "sdk/SaveUtils.h"
#include "shop/Billing.h"
#include "shop/PayPackDefinition.h"
#include "shop/ads/AdManager.h"
#include "ui/UISystem.h"

namespace Torvel::Activity {

namespace {
using Torvel::Analytics::AnalyticsUtils;

// Widgets start as null pointers, so this helper and the two below skip one that was not bound
// instead of crashing the whole refresh.
void SetText(engine::Text* t, const std::string& s) {
  if (t) t->text = s;
}
void Show(engine::GameObject* g, bool on) {
  if (g) g->SetActive(on);
}
void ShowText(engine::Text* t, bool on) {
  if (t) t->gameObject()->SetActive(on);
}

// Plain functions give the binding a common pointer type for both chains, and the instance is
// asked for on each use rather than kept.
CycleGiftChain* Chain3() {
  return Activity_CycleGift3::Instance();
}
CycleGiftChain* Chain2() {
  return Activity_CycleGift2::Instance();
}

// The card's rewards as granted and shown: a "RewardBox" becomes the box chosen for the position.
std::vector<MergeRewardItem> RewardList(const CycleGiftPanelBinding& b, int32_t index, const Cycle3Pack& p) {
  // Refresh and TakeCycleGiftCard both build their list here, so a tap grants the same items the
  // card showed.
  std::vector<MergeRewardItem> out;
  if (!p.rewards) return out;
  for (const auto& r : p.rewards->Rewards()) {
    // Only the name is swapped, the amount stays: "RewardBox" with 2 becomes, say, "RewardToolBox"
    // with 2.
    std::string name = r->Name() == "RewardBox" ? b.rewardBox().GetCurrentRewardBox(index) : r->Name();
    out.emplace_back(name, r->Num);
  }
  return out;
}
}  // namespace

// --- reward box --------------------------------------------------------------------------------------

const std::array<const char*, 25> CycleGiftRewardBox::rewardBoxStr = {
    "RewardGardenBox", "RewardCandyBox", "RewardToolBox",           "RewardCleaningBox",    "RewardDessertBox",
    "RewardJewelrBox", "RewardLampBox",  "RewardDetergentBox",      "RewardPaintCanBox",    "RewardTulipBox",
    "RewardBenchBox",  "RewardLupinBox", "RewardCobwebbedScrewBox", "RewardKitchenwareBox", "RewardTablewareBox",
    "RewardDrinksBox", "RewardSoupsBox", "RewardYarnBox",           "RewardSeafoodBox",     "RewardSeashellBox",
    "RewardMeatBox",   "RewardDairyBox", "RewardBakeryBox",         "RewardSushiBox",       "RewardPastaBox"};

// Identifies the window the choices belong to; empty when the chain has no current info.
std::string CycleGiftRewardBox::EndDateText() const {
  const CycleGiftPackInfo* info = chain_()->GetCurrentInfo();
  return info ? info->endDate.ToString() : std::string();
}

// Runs once per object. The saved choices count only if the date saved with them equals the
// current window's end date; otherwise they belong to another window and are dropped.
void CycleGiftRewardBox::LoadRewardBoxDic() {
  if (hasLoadRewardBox) return;
  hasLoadRewardBox = true;
  const CycleGiftPackInfo* info = chain_()->GetCurrentInfo();
  engine::DateTimeOffset saved;
  if (info && ActivityUtils::TryParseDate(::SaveUtils::GetString(dateKey_), saved) && saved == info->endDate) {
    RewardBoxDict.clear();
    // Parsing with exceptions off turns damaged text into a value that is not an object, so the
    // dictionary simply stays empty and boxes are chosen anew.
    nlohmann::json j = nlohmann::json::parse(::SaveUtils::GetString(dictKey_), nullptr, false);
    if (j.is_object())
      for (auto& [k, v] : j.items()) {
        // JSON keys are text, and std::stoi throws on one that is no number or is out of range;
        // such an entry is skipped and the rest still load.
        try {
          if (v.is_string()) RewardBoxDict[std::stoi(k)] = v.get<std::string>();
        } catch (const std::exception&) {
        }
      }
    return;
  }
  ResetRewardBoxDic();
}

// Deletes the saved dictionary but not the date; the next SaveRewardBoxDic writes both together.
void CycleGiftRewardBox::ResetRewardBoxDic() {
  RewardBoxDict.clear();
  ::SaveUtils::DeleteKey(dictKey_);
}

void CycleGiftRewardBox::SaveRewardBoxDic() {
  ::SaveUtils::SetString(dateKey_, EndDateText());
  // Positions become text keys, as JSON objects require; LoadRewardBoxDic turns them back into
  // numbers.
  nlohmann::json j = nlohmann::json::object();
  for (auto& [k, v] : RewardBoxDict) j[std::to_string(k)] = v;
  ::SaveUtils::SetString(dictKey_, j.dump());
}

// Returns the box already settled for this position, or picks one now, preferring boxes that can
// yield an item the player's current orders need. The first call therefore writes to the save
// data, even when it only serves to draw a card.
std::string CycleGiftRewardBox::GetCurrentRewardBox(int32_t index) {
  LoadRewardBoxDic();
  if (auto it = RewardBoxDict.find(index); it != RewardBoxDict.end()) return it->second;
  std::vector<std::string> candidates;
  std::vector<std::string> orders = TaskGoalsManager::Instance()->ReturnSortTask();
  if (!orders.empty()) {
    // Pairs each box the item table knows with the items its pool can give, built once so the
    // order loop below does not look the pools up again for every need.
    std::vector<std::pair<std::string, std::vector<std::string>>> gives;
    for (const char* box : rewardBoxStr)
      if (auto def = MergeItemDefinition::Find(box))
        gives.emplace_back(box, UIPanel_ShowCountTip::FindPrefabsFromPool(def->PondId));
    for (const std::string& id : orders) {
      auto order = TaskGoalsDefinition::Find(id);
      // An order id without a definition is skipped; the other orders still count.
      if (!order) continue;
      for (const auto& need : order->needItemList)
        for (const auto& [box, items] : gives)
          if (std::find(items.begin(), items.end(), need.name) != items.end()) {
            // A needed item adds the first box in table order that yields it. Repeats are kept and
            // act as weights: two needs met by the tool box and one by the candy box give the tool
            // box two chances in three.
            candidates.push_back(box);
            break;
          }
    }
  }
  // Without a match, a box the item table knows: a name it does not know would grant nothing.
  if (candidates.empty())
    for (const char* box : rewardBoxStr)
      if (MergeItemDefinition::Find(box)) candidates.push_back(box);
  // The upper bound is used as an exclusive one, since the result indexes the list directly; the
  // 25 must stay equal to the size of rewardBoxStr.
  std::string choice =
      candidates.empty()
          ? rewardBoxStr[static_cast<size_t>(engine::Random::Range(0, 25))]
          : candidates[static_cast<size_t>(engine::Random::Range(0, static_cast<int32_t>(candidates.size())))];
  // Stored and saved before it is returned, so later refreshes, the grant and a restart within the
  // same window all see this box.
  RewardBoxDict[index] = choice;
  SaveRewardBoxDic();
  return choice;
}

// --- bindings ----------------------------------------------------------------------------------------

const CycleGiftPanelBinding& UIPanel_CycleGift3::PanelBinding() {
  // The values are positional and follow the struct's field order: chain, saveId, buyFlag, source,
  // label, rewardBox. Several neighbours are plain strings, so a swap would still compile.
  static const CycleGiftPanelBinding b{&Chain3,      "CycleGift3", "CycleGift3_Buy",
                                       "CycleGift3", "cyclegift3", &UIPanel_CycleGift3::RewardBox};
  return b;
}
// The pointer is static, which lets the reset lambda reach it without a capture. The reset assigns
// a fresh store into the same object, so references handed out earlier stay valid.
CycleGiftRewardBox& UIPanel_CycleGift3::RewardBox() {
  static CycleGiftRewardBox* box = nullptr;
  static bool registered = false;
  if (!box) box = new CycleGiftRewardBox("CycleGift3_RewardBox", "CycleGift3_RewardBoxDate", &Chain3);
  core::EnsureReset(&box, registered,
                    [] { *box = CycleGiftRewardBox("CycleGift3_RewardBox", "CycleGift3_RewardBoxDate", &Chain3); });
  return *box;
}
const CycleGiftPanelBinding& UIPanel_CycleGift::PanelBinding() {
  // The purchase id and source carry no number here, while the flag, the label and the reward box
  // keys carry a 2. The flag and box keys name saved data, so renaming them would lose what a
  // player has stored.
  static const CycleGiftPanelBinding b{&Chain2,     "CycleGift",  "CycleGift2_Buy",
                                       "CycleGift", "cyclegift2", &UIPanel_CycleGift::RewardBox};
  return b;
}
// Works like the other panel's store but under its own keys, so the two chains never share a
// chosen box.
CycleGiftRewardBox& UIPanel_CycleGift::RewardBox() {
  static CycleGiftRewardBox* box = nullptr;
  static bool registered = false;
  if (!box) box = new CycleGiftRewardBox("CycleGift2_RewardBox", "CycleGift2_RewardBoxDate", &Chain2);
  core::EnsureReset(&box, registered,
                    [] { *box = CycleGiftRewardBox("CycleGift2_RewardBox", "CycleGift2_RewardBoxDate", &Chain2); });
  return *box;
}
const CycleGiftPanelBinding& UI_CycleGift_Card3::Binding() const {
  return UIPanel_CycleGift3::PanelBinding();
}
const CycleGiftPanelBinding& UI_CycleGift_Card::Binding() const {
  return UIPanel_CycleGift::PanelBinding();
}

// --- taking a card -----------------------------------------------------------------------------------

void TakeCycleGiftCard(const CycleGiftPanelBinding& b, int32_t i, const Cycle3Pack& p, int32_t totalIndex,
                       engine::Vector3 adFrom, std::function<void()> cb) {
  // The binding must outlive this call, because the purchase and advert callbacks keep a pointer
  // to it; the panels pass their static one.
  CycleGiftChain* chain = b.chain();
  // A position the chain refuses ends here, before any grant, purchase or analytics event.
  if (!chain->CanBuy(i)) return;
  std::vector<MergeRewardItem> rewards = RewardList(b, i, p);
  // Calling an empty std::function throws, so the callback is wrapped once for all branches.
  auto done = [cb] {
    if (cb) cb();
  };
  if (p.type == "free") {
    // Grant, claim, then callback: the callback starts the card advance, which needs the chain to
    // have moved on.
    GameManager::Instance()->GiveRewardItem(rewards, b.source, GameManager::kMainLine, false, nullptr, false);
    chain->ClaimReward(i);
    done();
  } else if (p.type == "pay" && ::SaveUtils::GetBool(b.buyFlag, false)) {
    // Billing delivered this card's purchase already (and granted it); only the chain moves on.
    ::SaveUtils::SetBool(b.buyFlag, false);
    // Nothing is granted here, as that would give the rewards a second time.
    chain->ClaimReward(i);
    done();
  } else if (p.type == "pay") {
    // The rewards travel inside the pack, so unlike the free and advert branches the callback
    // below does not grant them itself.
    auto pack = std::make_shared<PayPackDefinition>(b.saveId, std::to_string(p.payID), rewards, 0.0f, "", 0, "");
    const CycleGiftPanelBinding* bp = &b;
    Billing::Instance().TryMakePurchase(
        pack, {0, 0, 0}, [bp, i, done](const std::shared_ptr<PayPackDefinition>& bought) {
          ::SaveUtils::SetBool(bp->buyFlag, false);
          // The cost falls back to 0 when the callback receives no pack.
          AnalyticsUtils::TrackActivityEvent(bp->label, bp->label, bought ? bought->Cost : 0.0f, true);
          bp->chain()->ClaimReward(i);
          done();
        });
  } else if (p.type == "ad" || p.type == "ads") {
    // Grant and claim sit inside the callback, so starting the advert alone gives nothing. The
    // rewards are captured by value because this function has returned by then.
    const CycleGiftPanelBinding* bp = &b;
    AdManager::PlayAd(adFrom, AdManager::ADTag::cycle_gift, [bp, i, rewards, done] {
      GameManager::Instance()->GiveRewardItem(rewards, bp->source, GameManager::kMainLine, false, nullptr, false);
      bp->chain()->ClaimReward(i);
      done();
    });
  }
  if (i == 0) AnalyticsUtils::TrackActivityStart(b.label, "");
  // Steps are reported from 1, so card 0 is step 1.
  AnalyticsUtils::TrackActivityStep(b.label, i + 1);
  // totalIndex is the last card's index, not the count: a chain of 10 cards ends at 9.
  if (i == totalIndex) AnalyticsUtils::TrackActivityEnd(b.label);
}

// --- card --------------------------------------------------------------------------------------------

void UI_CycleGift_CardBase::ShowReward(int place, const MergeRewardItem& item) {
  // Place 1 selects the first set of widgets and any other value the second; the references let
  // one body update either set.
  std::string& kept = place == 1 ? prefab1 : prefab2;
  int32_t& keptNum = place == 1 ? number1 : number2;
  engine::Ref<engine::GameObject>& shown = place == 1 ? gO1 : gO2;
  engine::Transform* root = place == 1 ? itemRoot1 : itemRoot2;
  ShowItemInfo* tip = place == 1 ? tip1 : tip2;
  engine::Text* count = place == 1 ? tmp_count1 : tmp_count2;
  const std::string prefab = item.ShowRewardPrefabName();
  // An unchanged reward keeps its object, which saves a rebuild on each advance. The check on the
  // object itself makes a missing or destroyed icon get built again.
  if (prefab == kept && item.num == keptNum && shown) return;
  kept = prefab;
  keptNum = item.num;
  if (shown) engine::Object::Destroy(shown.get());
  // Cleared before building, so if there is no root or no icon the reference stays empty and the
  // next refresh tries again.
  shown = engine::Ref<engine::GameObject>();
  if (root) {
    if (engine::GameObject* go = PanelAssets::ItemIcon(prefab, root, 150)) {
      go->transform()->set_localPosition(engine::Vector3{0, 0, 0});
      go->transform()->set_localScale(engine::Vector3{1, 1, 1});
      shown = go;
    }
  }
  ++rewardBuilds;
  if (tip) {
    // Currencies have no item tip, so their tip button is hidden and not filled.
    tip->gameObject()->SetActive(!item.IsCurrency());
    if (!item.IsCurrency()) tip->RefreshPrefabName(prefab, GetComponentInParent<UIPanelBase>(), false);
  }
  // A single item shows no number; 3 shows as "x3".
  SetText(count, item.num > 1 ? "x" + std::to_string(item.num) : std::string());
}

// Rebinds this card object to another chain position. The same object is refreshed again and again
// as the ring turns, so each call must overwrite what the previous pack left behind, the button's
// listener included.
void UI_CycleGift_CardBase::Refresh(int32_t current, int32_t card, int32_t totalIndex, const Cycle3Pack& pack,
                                    std::function<void()> cb, bool isCopy) {
  currentIndex = current;
  cardIndex = card;
  // Kept as members because the price callback and the button listener run later and read the
  // card's state at that moment.
  cyclePackInfo = pack;
  copy = isCopy;
  // Only the first slot can be taken; a wrapped copy of the current card further on is locked too.
  Show(icon_Lock, current != card || isCopy);
  std::vector<MergeRewardItem> rewards = RewardList(Binding(), card, pack);
  // The card has two places, so a longer list shows its first two rewards; TakeCycleGiftCard still
  // grants the full list.
  if (rewards.size() >= 2) {
    if (item1GO) item1GO->transform()->set_localPosition(engine::Vector3{-108, 75, 0});
    if (item2GO) item2GO->transform()->set_localPosition(engine::Vector3{108, 75, 0});
    Show(item1GO, true);
    Show(item2GO, true);
    ShowReward(1, rewards[0]);
    ShowReward(2, rewards[1]);
  } else if (rewards.size() == 1) {
    // A lone reward moves to the middle, x 0 instead of -108, and the branch above moves it back
    // when the card is reused for two.
    if (item1GO) item1GO->transform()->set_localPosition(engine::Vector3{0, 75, 0});
    Show(item1GO, true);
    Show(item2GO, false);
    ShowReward(1, rewards[0]);
  } else {
    Show(item1GO, false);
    Show(item2GO, false);
  }
  // Stays null for a type not handled below, in which case the backgrounds keep their sprites.
  const std::string* floor = nullptr;
  if (pack.type == "free" || pack.type == "pay") {
    Show(bgGreen, true);
    Show(bgPurple, false);
    ShowText(tmp_buy, true);
    ShowText(tmp_GemsOrCoin, false);
    if (pack.type == "free") {
      SetText(tmp_buy, GameTerms::Get("Obj/Eliminate/Engery/Text3"));
      floor = &floor1;
    } else {
      // Placeholder until the price arrives; it also wipes the price of the pack shown before.
      SetText(tmp_buy, "???");
      engine::Ref<UI_CycleGift_CardBase> self(this);
      const int32_t payId = pack.payID;
      Billing::Instance().AddToPriceInfoWaitSearchList(
          pack.payID,
          [self, payId](const BillingPriceInfo& price) {
            // The answer may come after the card was destroyed or given another pack. If the price
            // of payID 5 arrives once the card shows payID 6, or a free pack, it is ignored.
            if (self && self->cyclePackInfo.type == "pay" && self->cyclePackInfo.payID == payId)
              SetText(self->tmp_buy, price.Price);
          },
          true);
      floor = &floor2;
    }
  } else if (pack.type == "ad" || pack.type == "ads") {
    Show(bgGreen, false);
    Show(bgPurple, true);
    SetText(tmp_ad, GameTerms::Get("Obj/Eliminate/Engery/Text3"));
    floor = &floor1;
  }
  if (floor) {
    if (bg1) bg1->SetSpriteKey(*floor);
    if (bg2) bg2->SetSpriteKey(*floor);
  }
  if (btn_buy) {
    // Without this, listeners would pile up and one tap would run the take once for every refresh
    // so far.
    btn_buy->onClick.RemoveAllListeners();
    engine::Ref<UI_CycleGift_CardBase> self(this);
    btn_buy->onClick.AddListener([self, totalIndex, cb] {
      // Every slot but the first is refreshed as a copy, so its button does nothing even when it
      // shows the same position as slot 0.
      if (!self || self->copy) return;
      engine::Vector3 at = self->btn_buy ? self->btn_buy->transform()->position() : engine::Vector3{0, 0, 0};
      TakeCycleGiftCard(self->Binding(), self->cardIndex, self->cyclePackInfo, totalIndex, at, cb);
    });
  }
}

// --- panel -------------------------------------------------------------------------------------------

const std::array<engine::Vector3, 7> UIPanel_CycleGiftBase::cardPosition = {
    engine::Vector3{-248, 446, 0}, engine::Vector3{248, 446, 0},   engine::Vector3{248, 0, 0},
    engine::Vector3{-248, 0, 0},   engine::Vector3{-248, -446, 0}, engine::Vector3{248, -446, 0},
    engine::Vector3{748, -446, 0}};

// Walks forward from the current card and wraps at the end. With current 3 and count 5 the slots
// show 3, 4, 0, 1, 2, 3, 4; a short chain thus repeats, and slot 5 is a copy of the current card.
std::array<int32_t, 7> UIPanel_CycleGiftBase::SlotPositions(int32_t current, int32_t count) {
  std::array<int32_t, 7> out{};
  // Returns all zeros and keeps the modulo below from dividing by zero.
  if (count <= 0) return out;
  int32_t pos = current % count;
  for (int32_t s = 0; s < 7; ++s) {
    out[static_cast<size_t>(s)] = pos;
    pos = pos + 1 < count ? pos + 1 : 0;
  }
  return out;
}

void UIPanel_CycleGiftBase::OnInitUI() {
  UIBase::OnInitUI();
  // The listener can outlive the panel, so it holds a checked reference instead of a raw this.
  engine::Ref<UIPanel_CycleGiftBase> self(this);
  if (btn_close)
    btn_close->onClick.AddListener([self] {
      if (self) UISystem::Instance()->HideUI(self.get());
    });
}

engine::Routine UIPanel_CycleGiftBase::OnShowUI() {
  // The cards are laid out before the base class runs its show routine, so the panel does not
  // appear with stale positions.
  RefreshCard();
  co_await UIPanelBase::OnShowUI();
}

engine::Routine UIPanel_CycleGiftBase::OnHideUI() {
  co_await UIPanelBase::OnHideUI();
}

// Lays out everything at once, without animation, from the chain's current state.
void UIPanel_CycleGiftBase::RefreshCard() {
  CycleGiftChain* chain = Binding().chain();
  const CycleGiftPackInfo* info = chain->GetCurrentInfo();
  const int32_t count = info ? static_cast<int32_t>(info->cycleGiftPacks.size()) : 0;
  SetText(tmp_title, info && !info->title.empty() ? GameTerms::Get(info->title) : std::string());
  CurrentItemList.clear();
  // The advance animation rotates this list, while cardItems keeps its bound order. Rebuilding it
  // here makes list order and slot order agree again.
  for (auto* c : cardItems) CurrentItemList.emplace_back(c);
  // A chain without cards is closed; nothing to lay out.
  if (count == 0) return;
  // A count above zero implies that info is not null.
  const int32_t cur = info->currentIndex % count;
  std::array<int32_t, 7> slots = SlotPositions(cur, count);
  engine::Ref<UIPanel_CycleGiftBase> self(this);
  auto tweenCb = [self] {
    if (self) self->ShowCardTween();
  };
  for (size_t s = 0; s < cardItems.size() && s < 7; ++s) {
    UI_CycleGift_CardBase* card = cardItems[s];
    if (!card) continue;
    card->Refresh(cur, slots[s], count - 1, info->cycleGiftPacks[static_cast<size_t>(slots[s])], tweenCb, s != 0);
    card->transform()->set_localPosition(cardPosition[s]);
    card->transform()->set_localScale(engine::Vector3{1, 1, 1});
    card->gameObject()->SetActive(true);
  }
}

// Entry point for the cards' callback, run after the chain has claimed the taken card.
void UIPanel_CycleGiftBase::ShowCardTween() {
  StartCoroutine(ShowNextCardTween());
}

// Shrinks the taken card away, slides the others one slot forward, then reuses the taken card as
// the new seventh one.
engine::Routine UIPanel_CycleGiftBase::ShowNextCardTween() {
  co_await engine::WaitForSeconds{1.0f};
  engine::Ref<UIPanel_CycleGiftBase> self(this);
  // Read before the wait, as the panel may be gone when the condition is next checked.
  const std::string name = gameObject()->name();
  co_await engine::WaitUntil{[self, name] {
    // A destroyed panel ends the wait instead of hanging it, and the check after it leaves the
    // routine. Otherwise the advance holds until this panel is the top one, so it is not played
    // behind another screen.
    if (!self) return true;
    UIPanelBase* top = nullptr;
    return UISystem::Instance()->HasUIInShow() && UISystem::Instance()->IsFirstUI(name, top) && top == self.get();
  }};
  if (!self) co_return;
  co_await engine::WaitForSeconds{0.3f};
  CycleGiftChain* chain = Binding().chain();
  const CycleGiftPackInfo* info = chain->GetCurrentInfo();
  // Leaves before the list is touched, so a chain that closed meanwhile keeps its cards as they
  // are.
  if (CurrentItemList.empty() || chain->InitState() != ActivityModuleState::Success || !info ||
      info->cycleGiftPacks.empty())
    co_return;
  engine::Ref<UI_CycleGift_CardBase> taken = CurrentItemList.front();
  // Once the front is removed, index k in the list is the slot each remaining card moves to.
  CurrentItemList.erase(CurrentItemList.begin());
  if (taken) engine::tween::Scale(taken->transform(), 0.0f, 0.3f);
  // Matches the 0.3 seconds of the shrink, as the 0.5 second wait further down matches the slide.
  co_await engine::WaitForSeconds{0.3f};
  const int32_t count = static_cast<int32_t>(info->cycleGiftPacks.size());
  const int32_t cur = info->currentIndex;
  auto tweenCb = [self] {
    if (self) self->ShowCardTween();
  };
  for (size_t k = 0; k < CurrentItemList.size() && k < 7; ++k) {
    UI_CycleGift_CardBase* card = CurrentItemList[k].get();
    if (!card || !card->gameObject()->activeSelf()) continue;
    // With index 8 of 10 cards, the six remaining cards show 8, 9, 0, 1, 2, 3. Each is refreshed
    // before it moves, so the new slot 0 unlocks as it slides in.
    int32_t pos = (static_cast<int32_t>(k) + cur) % count;
    card->Refresh(cur, pos, count - 1, info->cycleGiftPacks[static_cast<size_t>(pos)], tweenCb, k != 0);
    engine::tween::MoveLocal(card->transform(), cardPosition[k], 0.5f);
  }
  co_await engine::WaitForSeconds{0.5f};
  if (!taken) co_return;
  // The seventh slot lies six places past the current card: index 8 of 10 gives 14, which wraps to
  // 4, right after the 3 in the sixth slot.
  int32_t last = cur + 6;
  if (last > count - 1) last %= count;
  taken->transform()->SetAsLastSibling();
  taken->Refresh(cur, last, count - 1, info->cycleGiftPacks[static_cast<size_t>(last)], tweenCb, true);
  taken->transform()->set_localPosition(cardPosition[6]);
  // Undoes the shrink to zero; without it the reused card would stay invisible.
  taken->transform()->set_localScale(engine::Vector3{1, 1, 1});
  taken->gameObject()->SetActive(true);
  // Back at the end of the list, so the next advance again finds the current card in front.
  CurrentItemList.push_back(taken);
}

// --- scripts -----------------------------------------------------------------------------------------

namespace {
// A base class member as the registered class's own.
template <class D, class V, class B>
V D::*M(V B::*m) {
  // A member pointer named through the base has the base's type, while registration works on the
  // derived class; D is given by the caller, V and B are deduced.
  return static_cast<V D::*>(m);
}

// Both card classes inherit the same members, so one list of names serves both. The floor sprites
// are plain strings and go through Field, the widgets through Bind.
template <class Card>
void RegisterCard(const char* name) {
  engine::ScriptRegistry::Register<Card>(name)
      .Bind("item1GO", M<Card>(&UI_CycleGift_CardBase::item1GO))
      .Bind("btn_Item1", M<Card>(&UI_CycleGift_CardBase::btn_Item1))
      .Bind("itemRoot1", M<Card>(&UI_CycleGift_CardBase::itemRoot1))
      .Bind("tip1", M<Card>(&UI_CycleGift_CardBase::tip1))
      .Bind("tmp_count1", M<Card>(&UI_CycleGift_CardBase::tmp_count1))
      .Bind("item2GO", M<Card>(&UI_CycleGift_CardBase::item2GO))
      .Bind("itemRoot2", M<Card>(&UI_CycleGift_CardBase::itemRoot2))
      .Bind("tip2", M<Card>(&UI_CycleGift_CardBase::tip2))
      .Bind("btn_Item2", M<Card>(&UI_CycleGift_CardBase::btn_Item2))
      .Bind("tmp_count2", M<Card>(&UI_CycleGift_CardBase::tmp_count2))
      .Bind("btn_buy", M<Card>(&UI_CycleGift_CardBase::btn_buy))
      .Bind("bgGreen", M<Card>(&UI_CycleGift_CardBase::bgGreen))
      .Bind("bgPurple", M<Card>(&UI_CycleGift_CardBase::bgPurple))
      .Bind("tmp_buy", M<Card>(&UI_CycleGift_CardBase::tmp_buy))
      .Bind("tmp_GemsOrCoin", M<Card>(&UI_CycleGift_CardBase::tmp_GemsOrCoin))
      .Bind("tmp_ad", M<Card>(&UI_CycleGift_CardBase::tmp_ad))
      .Bind("icon_Lock", M<Card>(&UI_CycleGift_CardBase::icon_Lock))
      .Bind("bg1", M<Card>(&UI_CycleGift_CardBase::bg1))
      .Bind("bg2", M<Card>(&UI_CycleGift_CardBase::bg2))
      .Field("floor1", M<Card>(&UI_CycleGift_CardBase::floor1))
      .Field("floor2", M<Card>(&UI_CycleGift_CardBase::floor2));
}
template <class Panel, class Card>
void RegisterPanel(const char* name) {
  engine::ScriptRegistry::Register<Panel>(name)
      .Bind("tmp_title", M<Panel>(&UIPanel_CycleGiftBase::tmp_title))
      .Bind("btn_close", M<Panel>(&UIPanel_CycleGiftBase::btn_close))
      .BindList("arrowItems", M<Panel>(&UIPanel_CycleGiftBase::arrowItems))
      .BindList("cardItems", M<Panel>(&UIPanel_CycleGiftBase::cardItems));
}
}  // namespace

void RegisterCycleGiftScripts() {
  // The four scripts are registered together, so finding one means all are there and a repeated
  // call changes nothing.
  if (engine::ScriptRegistry::Find("UIPanel_CycleGift3")) return;
  RegisterCard<UI_CycleGift_Card3>("UI_CycleGift_Card3");
  RegisterCard<UI_CycleGift_Card>("UI_CycleGift_Card");
  RegisterPanel<UIPanel_CycleGift3, UI_CycleGift_Card3>("UIPanel_CycleGift3");
  RegisterPanel<UIPanel_CycleGift, UI_CycleGift_Card>("UIPanel_CycleGift");
}

}  // namespace Torvel::Activity
