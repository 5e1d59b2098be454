/*
 * Rotates a strip of promotional banners, showing one at a time and skipping those with nothing to
 * offer. Awake collects the banner items, SlotListed decides from live game data which of them
 * count, and Tick moves to the next when the current one's time is up. The refresh event rebuilds
 * the list between those moves, so a banner whose reason has gone is replaced early. Each item
 * fills its own texts and, when tapped, opens a panel, a promoted app or a purchase. An item's
 * position in itemArray serves as its slot number, so the order of the children matters.
 */
#include "shell/UIPanel_TopBanner.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "core/GameTerms.h"
#include "core/TransformExtension.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/l10n/Localization.h"
#include "engine/prefab/Prefab.h"
#include "engine/tween/Tween.h"
#include "engine/tween/UiTargets.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/GameManager.h"
#include "progress/ProgressArt.h"
#include "sdk/AnalyticsUtils.h"
#include "sdk/NuvaSdk.h"
#include "sdk/NuvaSdkBase.h"
#include "sdk/RemoteConfigSystem.h"
#include "sdk/SaveUtils.h"
#include "shell/TopResourceManager.h"
#include "ui/UISystem.h"
#include "ui/UI_Manager.h"

namespace {
using Torvel::RemoteConfig::RemoteConfigSystem;
// Accepts null because an item has only some of the labels.
void SetText(engine::Text* t, const std::string& s) {
  if (t) t->text = s;
}
void Open(const char* panel) {
  UISystem::Instance()->ShowUI(std::make_shared<UIPanelDataBase>(panel, UIShowLayer::Popup));
}
std::vector<ShellNeighbours::CoinBag> Bags() {
  return ShellNeighbours::coinsRandomBagList();
}
// The tap is tracked first, and also when there is no SDK to open the app.
void Promote(const std::string& app) {
  AnalyticsUtil::TrackEvent("click_promote_link",
                            Torvel::Analytics::EventParams{{"label", "banner"}, {"promoteapp", app}});
  if (auto* sdk = Torvel::NuvaSdk::Instance()) sdk->GetApp(app);
}
// Searches depth first: a child is compared by name, then its whole subtree, before the next
// sibling. The starting transform itself is not compared, and the first match wins.
engine::Transform* FindDeep(engine::Transform* t, const std::string& name) {
  if (!t) return nullptr;
  for (auto& c : t->children()) {
    if (c->name() == name) return c->transform();
    if (auto* f = FindDeep(c->transform(), name)) return f;
  }
  return nullptr;
}
}  // namespace

void RegisterBannerScripts();
void RegisterBannerScripts() {
  using engine::ScriptRegistry;
  if (ScriptRegistry::Find("UIPanel_TopBanner")) return;
  ScriptRegistry::Register<UIPanel_TopBanner>("UIPanel_TopBanner").Bind("parent", &UIPanel_TopBanner::parent);
  // The index set here picks an item's texts and action, while listing goes by its position in
  // itemArray. The two must agree, or a banner would be listed for one reason and act for another.
  ScriptRegistry::Register<UI_BannerItem>("UI_BannerItem")
      .Field("index", &UI_BannerItem::index)
      .Bind("t_Desc", &UI_BannerItem::t_Desc)
      .Bind("btn_Goto", &UI_BannerItem::btn_Goto)
      .Bind("t_Goto", &UI_BannerItem::t_Goto);
}

// Created on first use, so subscribing does not depend on the order in which static objects are
// initialised.
engine::Event<>& UIPanel_TopBanner::refreshBanner() {
  static engine::Event<> e;
  return e;
}

// Asks the game afresh on each call and stores nothing, so OnGoto can use it to recheck a slot at
// the moment of the tap.
bool UIPanel_TopBanner::SlotListed(int32_t slot) {
  auto& n = ShellNeighbours::Get();
  switch (slot) {
    case 0:
      return ShellNeighbours::showEmailCount() > 0;
    case 1:
      return false;
    case 2: {
      const std::vector<int32_t>& q = ShellNeighbours::giftIndexList();
      return std::find(q.begin(), q.end(), 1001) != q.end();
    }
    case 3:
      return n.hasTaskCanClaim();
    case 4:
      return RemoteConfigSystem::GetRemoteConfig_Int("strategy_banner_level") != 0;
    case 5:
    case 6:
      return true;
    case 7: {
      // May be asked before the player's data exists; the slot then counts as having nothing to
      // offer.
      if (!GameManager::Exists() || !GameManager::Instance()->playerData) return false;
      PlayerData* p = GameManager::Instance()->playerData.get();
      return p->UnCollectedExp() >= p->NextExpLevelNeedExp();
    }
    case 8: {
      // Looks at the reward after the last one taken. If that reward's chapter value is 20, the
      // slot is listed from level index 21, as the index must be past it. Without a level source
      // the index counts as 1.
      int32_t chapter = 0;
      int32_t idx = n.curLevelIndex ? n.curLevelIndex() : 1;
      return n.chapterReward(SaveUtils::GetInt("ChapterRewardLastGotId", 0) + 1, chapter) && idx > chapter;
    }
    case 9: {
      // Works like the chapter slot, except that reaching the number is enough: a need of 30 is
      // met by exactly 30 stars.
      int32_t need = 0;
      int32_t stars = n.yellowStarNum ? n.yellowStarNum() : 0;
      return n.starReward(SaveUtils::GetInt("StarRewardLastGotID", 0) + 1, need) && stars >= need;
    }
    case 10:
    case 11:
    case 12:
      // Slots 10, 11 and 12 need one, two and three bags, so two bags fill slots 10 and 11 and
      // leave 12 out.
      return static_cast<int32_t>(Bags().size()) >= slot - 9;
    default:
      return false;
  }
}

// Seconds a slot stays on show. Slot 4 takes its time from the remote config if its level setting
// is on and the value is at least 1, otherwise 30; a zero period would make the strip move on at
// every frame.
float UIPanel_TopBanner::SlotPeriod(int32_t slot) {
  if (slot != 4) return 15;
  int32_t secs = RemoteConfigSystem::GetRemoteConfig_Int("strategy_banner");
  if (RemoteConfigSystem::GetRemoteConfig_Int("strategy_banner_level") != 0 && secs >= 1)
    return static_cast<float>(secs);
  return 30;
}

void UIPanel_TopBanner::Awake() {
  engine::Transform* holder = parent ? parent : transform();
  for (auto& child : holder->children()) {
    // Inactive children take no position, so switching one off in the layout shifts the slot
    // number of those after it.
    if (!child->activeSelf()) continue;
    auto* item = child->GetComponent<UI_BannerItem>();
    if (!item) continue;
    item->Init();
    auto* group = child->GetComponent<engine::CanvasGroup>();
    // Added where missing, so canvasGroups stays parallel to itemArray and one index serves both.
    if (!group) group = child->AddComponent<engine::CanvasGroup>();
    itemArray.emplace_back(item);
    canvasGroups.emplace_back(group);
    // Everything starts hidden; ShowBanner is what activates a banner.
    child->SetActive(false);
  }
  engine::Ref<UIPanel_TopBanner> self(this);
  refreshSub_ = refreshBanner().Add([self] {
    if (self) self->RefreshCurBannerList();
  });
  // The chest slots follow the chests: an opened chest's banner leaves the strip at once.
  for (const char* group : {"page_Play_RefreshChapterChest", "page_Play_RefreshStarChest"})
    UI_Manager::RegisterRefreshEvent(
        gameObject(),
        [self](const std::string&) {
          if (self) self->RefreshCurBannerList();
        },
        group);
}

// The current list holds items and not positions, so a position is checked by comparing the item
// it refers to.
bool UIPanel_TopBanner::Listed(int32_t position) const {
  if (position < 0 || position >= static_cast<int32_t>(itemArray.size())) return false;
  for (auto& b : curBannerList)
    if (b.get() == itemArray[position].get()) return true;
  return false;
}

// Rebuilds the list of slots with something to offer, then brings the banner on show into line
// with it. While isInit is set it picks and shows the first banner; later it touches only a banner
// that is active.
void UIPanel_TopBanner::RefreshCurBannerList() {
  curBannerList.clear();
  for (int32_t i = 0; i < static_cast<int32_t>(itemArray.size()); ++i)
    if (i <= 12 && SlotListed(i)) curBannerList.push_back(itemArray[i]);
  if (isInit) {
    ChangeIndex();
    // Filled before ShowBanner activates it, so the banner does not appear with old content.
    if (curIndex < static_cast<int32_t>(itemArray.size()) && itemArray[curIndex]) itemArray[curIndex]->Refresh();
    ShowBanner();
    isInit = false;
    return;
  }
  // The banner on show follows its data: redrawn while its slot stays listed (a coin-bag slot then
  // shows the bag now at its place), replaced by the next listed one when its slot leaves.
  if (curIndex < 0 || curIndex >= static_cast<int32_t>(itemArray.size()) || !itemArray[curIndex] ||
      !itemArray[curIndex]->gameObject()->activeSelf())
    return;
  if (!Listed(curIndex)) {
    ChangeIndex();
    if (curIndex < static_cast<int32_t>(itemArray.size()) && itemArray[curIndex]) itemArray[curIndex]->Refresh();
    ShowBanner();
    // Set and not added to, so the replacement gets its full time whatever was left of the old
    // banner's.
    countDownTime = SlotPeriod(curIndex);
    return;
  }
  itemArray[curIndex]->Refresh();
}

// Steps forward at least once and wraps round until it meets a listed slot. With 13 items,
// position 6 on show and only 5 and 6 listed, it passes 7 to 12 and 0 to 4 and stops at 5. If
// nothing is listed it gives up after one full round, back where it started.
void UIPanel_TopBanner::ChangeIndex() {
  int32_t n = static_cast<int32_t>(itemArray.size());
  // An empty strip would otherwise divide by zero in the wrap.
  if (n == 0) return;
  recursionCount = 0;
  do {
    curIndex = (curIndex + 1) % n;
    ++recursionCount;
  } while (!Listed(curIndex) && recursionCount < n);
  recursionCount = 0;
}

// Hides every active banner before showing the current one, so even the same banner staying on is
// switched off and faded in again.
void UIPanel_TopBanner::ShowBanner() {
  auto* sdk = Torvel::NuvaSdk::Instance();
  for (size_t i = 0; i < itemArray.size(); ++i) {
    if (!itemArray[i] || !itemArray[i]->gameObject()->activeSelf()) continue;
    // Slot 4 is drawn by the SDK and not by the item, so it has to be closed and opened along with
    // its slot.
    if (i == 4 && sdk) sdk->CloseBanner();
    itemArray[i]->gameObject()->SetActive(false);
  }
  if (curIndex >= static_cast<int32_t>(itemArray.size()) || !itemArray[curIndex]) return;
  itemArray[curIndex]->gameObject()->SetActive(true);
  if (engine::CanvasGroup* g = canvasGroups[curIndex].get()) {
    g->set_alpha(0);
    engine::tween::Fade(g, 1.0f, 1.0f);
  }
  if (curIndex == 4 && sdk) sdk->ShowBanner(3);
}

void UIPanel_TopBanner::Update() {
  Tick(engine::Time::deltaTime);
}

void UIPanel_TopBanner::Tick(float deltaTime) {
  countDownTime -= deltaTime;
  if (countDownTime >= 0) return;
  ChangeIndex();
  if (curIndex < static_cast<int32_t>(itemArray.size()) && itemArray[curIndex]) itemArray[curIndex]->Refresh();
  ShowBanner();
  // Adding keeps the overshoot: a countdown at -0.02 becomes 14.98 for a 15 second slot, so the
  // rhythm does not slip. After a very long frame the sum can still be negative, and the strip
  // then moves again on the next frame.
  countDownTime += SlotPeriod(curIndex);
}

// --- one banner ------------------------------------------------------------------------------------

void UI_BannerItem::Init() {
  // A second run would add another click listener, and one tap would then act twice.
  if (inited) return;
  inited = true;
  ItemParents.clear();
  t_ItemNum.clear();
  auto textNamed = [this](const std::string& name) -> engine::Text* {
    engine::Transform* t = FindDeep(transform(), name);
    return t ? t->gameObject()->GetComponent<engine::Text>() : nullptr;
  };
  // Missing holders or labels are skipped, so either list can be shorter than three and has to be
  // checked against its size.
  for (int i = 0; i < 3; ++i) {
    if (engine::Transform* p = FindDeep(transform(), "ItemParent" + std::to_string(i))) ItemParents.emplace_back(p);
    if (engine::Text* t = textNamed("t_ItemNum" + std::to_string(i))) t_ItemNum.emplace_back(t);
  }
  // Only the coin-bag slots carry prices.
  t_OriginalPrice = textNamed("t_OriginalPrice");
  t_DiscountPrice = textNamed("t_DiscountPrice");
  t_DiscountOff = textNamed("t_DiscountOff");
  engine::Ref<UI_BannerItem> self(this);
  if (btn_Goto)
    btn_Goto->onClick.AddListener([self] {
      if (self) self->OnGoto();
    });
}

void UI_BannerItem::Refresh() {
  if (index >= 10 && index <= 12) {
    // Slot 10 shows the bag at place 0, slot 12 the one at place 2. With no bag there, shownBag is
    // cleared, which also disarms the button in OnGoto.
    if (!ShellNeighbours::coinsRandomBagAt(index - 10, fetched_)) {
      shownBag.reset();
      return;
    }
    std::string language = engine::l10n::Localization::currentLanguageCode();
    const ShellNeighbours::CoinBag& b = fetched_;
    // Refresh runs on each event, so an unchanged bag in an unchanged language keeps its pictures
    // instead of having them rebuilt.
    if (shownBag && language == shownLanguage_ && shownBag->saveId == b.saveId && shownBag->payId == b.payId &&
        shownBag->prePrice == b.prePrice && shownBag->rewards == b.rewards && shownBag->cost == b.cost)
      return;
    ShowHotSaleInfo(b);
    shownLanguage_ = language;
    return;
  }
  // The line and the button of the other slots. The starter gift's and the promotions' slots have
  // no line of their own: they name what the button opens, so the strip is never a bare picture
  // and button.
  struct Terms {
    std::string line, button;
  };
  static const std::string go = "Obj/Banner/Btn/Text";
  static const Terms terms[] = {{"Obj/Banner/Text1", go},
                                {"Obj/Banner/Text2", go},
                                {"Obj/GiftBag/Novice/Title", go},
                                {"Obj/Banner/Text3", go},
                                {"", ""},
                                {"Obj/Banner/Promote", "Obj/Chain/QuitGameDescribe1"},
                                {"Obj/Banner/Promote", "Obj/Chain/QuitGameDescribe1"},
                                {"Obj/Banner/Text6", go},
                                {"Obj/Banner/Text4", go},
                                {"Obj/Banner/Text5", go}};
  // Slot 4 has an empty line, so its labels are left untouched, as they are for an index outside
  // the table.
  if (index < 0 || index >= static_cast<int32_t>(std::size(terms)) || terms[index].line.empty()) return;
  GameTerms::Get(terms[index].line, term_);
  SetText(t_Desc, term_);
  GameTerms::Get(terms[index].button, term_);
  SetText(t_Goto, term_);
}

// Draws a bag and remembers it. OnGoto buys the remembered bag, so the player pays for the one on
// the screen even if the list has changed since.
void UI_BannerItem::ShowHotSaleInfo(const ShellNeighbours::CoinBag& pack) {
  shownBag = pack;
  for (size_t i = 0; i < pack.rewards.size() && i < ItemParents.size(); ++i) {
    engine::Transform* holder = ItemParents[i].get();
    if (!holder) continue;
    engine::Text* count = i < t_ItemNum.size() ? t_ItemNum[i].get() : nullptr;
    // The count label stands inside the holder: only the previous picture goes, the label stays.
    engine::Transform* keep = count ? count->transform() : nullptr;
    // A child is passed for removal unless the count label is that child or lies inside it;
    // without a label all children go.
    TransformExtension::DestoryAllChildren(
        holder, 0, [keep](engine::Transform* child) { return !keep || !keep->IsChildOf(child); });
    // Item kinds and currencies have pictures rather than layouts of their own.
    if (engine::GameObject* go = ProgressArt::Picture(pack.rewards[i].ShowRewardPrefabName(), holder, 150)) {
      go->transform()->set_localPosition({0, 0, 0});
      go->transform()->set_localEulerAngles({0, 0, 0});
      go->transform()->set_localScale({0.6f, 0.6f, 1});
      go->transform()->SetAsFirstSibling();  // drawn under its count
    }
    SetText(count, "x" + std::to_string(pack.rewards[i].num));
  }
  SetText(t_OriginalPrice.get(), pack.prePrice);
  char cost[32];
  // Drops trailing zeros, so 4.99 stays "4.99" and 5.0 becomes "5".
  std::snprintf(cost, sizeof cost, "%g", pack.cost);
  SetText(t_DiscountPrice.get(), cost);
  // Text that does not begin with a number reads as 0, and the test below then avoids dividing by
  // it. The ratio passed on is what is still paid: 5 against "10" gives 0.5.
  double pre = std::strtod(pack.prePrice.c_str(), nullptr);
  if (pre > 0) SetText(t_DiscountOff.get(), GameManager::GetDiscountStrWhith_N(pack.cost / pre));
}

void UI_BannerItem::OnGoto() {
  auto& n = ShellNeighbours::Get();
  // Slots 1 and 4 have no case, so a tap on them does nothing here.
  switch (index) {
    case 0:
      Open("UIPanel_Mail");
      break;
    case 2:
      Open("UIPanel_NovicePackage");
      break;
    case 3:
      Open("UIPanel_Task");
      break;
    case 5:
      Promote(kPromotedApp5);
      break;
    case 6:
      Promote(kPromotedApp6);
      break;
    case 7:
      UISystem::Instance()->ShowUI(std::make_shared<TopPopupData>(TopResourceType::Exp));
      break;
    case 8:
    case 9:
      // "Go" opens only a chest that is ready now; otherwise the strip moves on.
      if (!UIPanel_TopBanner::SlotListed(index))
        UIPanel_TopBanner::RaiseRefreshBanner();
      else
        Open(index == 8 ? "UIPanel_LevelRewards" : "UIPanel_StarRewards");
      break;
    case 10:
    case 11:
    case 12: {
      if (!shownBag) break;
      auto bags = Bags();
      // A copy of its own, because a refresh can replace shownBag while the purchase is still open
      // and the callback needs the bag that was bought.
      const ShellNeighbours::CoinBag b = *shownBag;
      // Matched by both ids and the contents; the price is left out of the comparison.
      bool listed = std::any_of(bags.begin(), bags.end(), [&](const ShellNeighbours::CoinBag& x) {
        return x.saveId == b.saveId && x.payId == b.payId && x.rewards == b.rewards;
      });
      // A bag that left the shop's list is not sold; the strip moves on to what is there now.
      if (!listed) {
        UIPanel_TopBanner::RaiseRefreshBanner();
        break;
      }
      // The bought bag is removed by what it is: the list may have moved on by the time the store answers.
      n.tryMakePurchase(b.saveId, b.payId, b.rewards, b.cost, {0, 0, 0}, [b] {
        // Removed before the event is raised, since the refresh rereads the list and would
        // otherwise still find the bag that was sold.
        ShellNeighbours::Get().removeCoinsRandomBag(b);
        UIPanel_TopBanner::RaiseRefreshBanner();
      });
      break;
    }
    default:
      break;
  }
}
