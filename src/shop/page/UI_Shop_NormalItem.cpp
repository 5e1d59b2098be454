/*
 * Fills and runs one pack cell of the shop, which shows either a stock pack (coins, gems, free or
 * advert) or a real-money pack. Awake finds the picture and count slots, then one of the two
 * SetItemInfo overloads draws the rewards, keeps the pack with the section's action and sets up
 * the buttons. A tap hands the kept pack and the slot position to that action, for an advert deal
 * once PlayAd calls back. Cells are reused, so a fill compares its pictures with those of the fill
 * before, and old button listeners are removed before new ones are added. Update separately counts
 * down to timeOffset about once a second and calls timeOutCB when that moment has passed.
 */
#include "shop/page/UI_Shop_NormalItem.h"

#include "board/model/MergeItemDefinition.h"
#include "board/panels/BoardPanelLinks.h"
#include "board/panels/ShowItemInfo.h"
#include "core/GameTerms.h"
#include "core/NumberText.h"
#include "engine/Debug.h"
#include "engine/Time.h"
#include "engine/prefab/Prefab.h"
#include "game/GameManager.h"
#include "game/TimeManager.h"
#include "shop/Billing.h"
#include "shop/page/ShopPageWidgets.h"
#include "shop/page/UI_ShopContainer.h"

using namespace shoppage;

namespace {
// Advert placements of the daily deals.
constexpr int32_t kAdNone = 0, kAdEnergyChest = 18, kAdCoin = 19, kAdGem = 20, kAdNeedle = 21;

bool IsCoinsOrGems(const MergeRewardItem& r) {
  return r.IsRewardCoins() || r.IsRewardGems();
}

// Fills the first "{0}" only, the 3 being the length of that mark: "Left {0}" with "2" gives "Left
// 2". A text without the mark comes back unchanged.
std::string Replace0(std::string text, const std::string& value) {
  auto at = text.find("{0}");
  if (at != std::string::npos) text.replace(at, 3, value);
  return text;
}

// A number read from a price text; none when it is not one.
std::optional<double> Number(const std::string& text) {
  // A price text that ParseDouble throws on must not stop the fill of a cell, so it ends as "no
  // number" and the caller leaves the discount text alone.
  try {
    if (text.empty()) return std::nullopt;
    return core::NumberText::ParseDouble(text);
  } catch (...) {
    return std::nullopt;
  }
}
}  // namespace

void UI_Shop_NormalItem::Register() {
  using engine::ScriptRegistry;
  // Lets Register be called more than once; only the first call adds the bindings.
  if (ScriptRegistry::Find("UI_Shop_NormalItem")) return;
  ScriptRegistry::Register<UI_Shop_NormalItem>("UI_Shop_NormalItem")
      .Bind("btn_info", &UI_Shop_NormalItem::btn_info)
      .Bind("lbl_Remain", &UI_Shop_NormalItem::lbl_Remain)
      .Bind("btn_buy", &UI_Shop_NormalItem::btn_buy)
      .Bind("btn_noBuy", &UI_Shop_NormalItem::btn_noBuy)
      .Bind("text_sellOut", &UI_Shop_NormalItem::text_sellOut)
      .Bind("icon_costGems", &UI_Shop_NormalItem::icon_costGems)
      .Bind("icon_CostCoins", &UI_Shop_NormalItem::icon_CostCoins)
      .Bind("lbl_NormalCost", &UI_Shop_NormalItem::lbl_NormalCost)
      .Bind("lbl_Paycost", &UI_Shop_NormalItem::lbl_Paycost)
      .Bind("lbl_ADCost", &UI_Shop_NormalItem::lbl_ADCost)
      .Bind("btn_watchAD", &UI_Shop_NormalItem::btn_watchAD)
      .Bind("btn_noWatchAD", &UI_Shop_NormalItem::btn_noWatchAD)
      .Bind("text_noAD", &UI_Shop_NormalItem::text_noAD);
}

// Slots are found by name, counting up from 0 and stopping at the first gap: with icon0, icon1 and
// icon3 only two are kept. Pictures and counts are counted separately, so txt_nums may be shorter
// than iconContainerTran and has to be range-checked before use. Clearing both lists first keeps a
// second call from doubling them.
void UI_Shop_NormalItem::BindSlots() {
  engine::Transform* root = transform();
  iconContainerTran.clear();
  txt_nums.clear();
  for (int i = 0;; ++i) {
    engine::Transform* slot = FindDeep(root, "icon" + std::to_string(i));
    if (!slot) break;
    iconContainerTran.push_back(slot);
  }
  for (int i = 0;; ++i) {
    auto* t = FindDeepComponent<engine::Text>(root, "num" + std::to_string(i));
    if (!t) break;
    txt_nums.push_back(t);
  }
  // Lines a cell's layout may leave out.
  lbl_GemsCount = FindDeepComponent<engine::Text>(root, "lbl_GemsCount");
  txt_des = FindDeepComponent<engine::Text>(root, "txt_des");
  t_PreCost = FindDeepComponent<engine::Text>(root, "t_PreCost");
  textCountDown = FindDeepComponent<engine::Text>(root, "textCountDown");
  txt_discount = FindDeepComponent<engine::Text>(root, "txt_discount");
  text_discount = FindDeepComponent<engine::Text>(root, "text_discount");
}

void UI_Shop_NormalItem::Awake() {
  UIPanelBase::Awake();
  // Has to run before the first SetItemInfo, since with no slots bound the picture loops end at
  // once and draw nothing.
  BindSlots();
  // GetRefreshAction hands this function out, so it holds a Ref and tests it instead of relying on
  // the cell still being there.
  engine::Ref<UI_Shop_NormalItem> self(this);
  refreshText = [self] {
    if (self) self->RefreshText();
  };
}

// The point handed to the buy and pay actions: the first picture slot, or the cell itself when its
// layout has no slot.
engine::Vector3 UI_Shop_NormalItem::SlotPosition() const {
  if (!iconContainerTran.empty() && iconContainerTran[0]) return iconContainerTran[0]->position();
  return transform()->position();
}

// Matches the whole picture name, so any other picture gives kAdNone.
int32_t UI_Shop_NormalItem::AdTagOf(const std::string& picture) {
  if (picture == "EnergyChest") return kAdEnergyChest;
  if (picture == "Icon_Reward_Coins") return kAdCoin;
  if (picture == "Icon_Reward_Gems") return kAdGem;
  if (picture == "Needle") return kAdNeedle;
  return kAdNone;
}

// Answers from the pack alone what a fill would show, so its tests must stay in step with
// SetItemInfo and RefreshItemUI. A pack without a named first reward gives false, as SetItemInfo
// refuses it before reaching the sold-out state. A limit of 3 with 3 bought gives true for any
// currency; a limit of 0 means no limit, and then only an advert deal can still be sold out.
bool UI_Shop_NormalItem::ShowsSoldOut(const ShopPackData& pack) {
  if (pack.rewardItem.empty() || pack.rewardItem[0].name.empty()) return false;
  if (pack.countLimit > 0 && pack.todayBuyCount >= pack.countLimit) return true;
  if (pack.currencyID != CurrencyID::AD) return false;
  int32_t tag = AdTagOf(pack.rewardItem[0].ShowRewardPrefabName());
  return !(TimeManager::IsGetServerUtcSuccess() && BoardPanelLinks::CanShowAD(tag));
}

std::string UI_Shop_NormalItem::PlaceholderPrice(float cost) {
  return "US$" + core::NumberText::FormatFloat(cost);
}

// Exactly three days left still takes the GetFormatTime form; the day text needs more than three.
std::string UI_Shop_NormalItem::CountDownText(const engine::TimeSpan& left) {
  if (left.TotalDays() > 3)
    return Replace0(GameTerms::Get("Obj/Shop/Title/Part2Text2"), core::NumberText::FormatDouble(left.TotalDays()));
  return ExtensionTool::GetFormatTime(left);
}

// Shows a stock pack. A missing pack, or one whose first reward has no name, is refused before any
// field changes, so the cell keeps what it had. Rewards beyond the number of picture slots are not
// drawn.
void UI_Shop_NormalItem::SetItemInfo(const ShopPackData* pack, BuyAction buy) {
  if (!pack || pack->rewardItem.empty() || pack->rewardItem[0].name.empty()) {
    engine::Debug::LogError("reward is null");
    return;
  }
  const auto& rewards = pack->rewardItem;
  std::vector<std::string> pictures;
  for (size_t i = 0; i < rewards.size(); ++i) {
    if (i >= iconContainerTran.size()) break;
    Show(btn_info, !IsCoinsOrGems(rewards[0]));
    if (btn_info) {
      // Looks for the component before adding it, so refilling a reused cell does not stack up
      // several.
      auto* info = btn_info->gameObject()->GetComponent<ShowItemInfo>();
      if (!info) info = btn_info->gameObject()->AddComponent<ShowItemInfo>();
      info->RefreshPrefabName(rewards[i].name, nullptr, false);
    }
    std::string picture = rewards[i].ShowRewardPrefabName();
    pictures.push_back(picture);
    engine::Transform* slot = iconContainerTran[i];
    // A picture is loaded again only where it differs: after {A, B}, a pack with {A, C} rebuilds
    // slot 1 alone. The size test must come before the indexed compare, because the last pack may
    // have filled fewer slots.
    bool rebuild =
        slot->childCount() == 0 || !shownStock_ || i >= lastStockPictures_.size() || lastStockPictures_[i] != picture;
    if (rebuild) {
      ClearChildren(slot);
      if (i < txt_nums.size()) txt_nums[i]->text = "x" + std::to_string(rewards[i].num);
      if (engine::GameObject* icon = LoadRewardPicture(picture, slot, 150)) {
        // With the pivot at the bottom centre the picture stands on the slot's origin; coins and
        // gems are then raised by 20.
        if (auto* rt = icon->rectTransform()) rt->pivot = {0.5f, 0};
        icon->transform()->set_localPosition({0, 0, 0});
        if (picture == "Icon_Reward_Coins" || picture == "Icon_Reward_Gems")
          icon->transform()->set_localPosition({0, 20, 0});
      }
    }
  }
  lastStockPictures_ = pictures;
  shownStock_ = true;
  timeOffset = engine::DateTimeOffset::FromUnixTimeSeconds(pack->refreshTime);
  // The pack, the action and currencyID below must be stored before RefreshItemUI, which takes its
  // price, texts and click handlers from them.
  shopPackData = *pack;
  buyCB = std::move(buy);
  // The discount is worked out from the price now over the original one: cost 50 with "100" passes
  // 0.5. An original price of 0 is skipped to avoid dividing by it.
  SetText(t_PreCost, pack->OriginalPrice);
  if (txt_discount)
    if (auto pre = Number(pack->OriginalPrice); pre && *pre != 0)
      txt_discount->text = GameManager::GetDiscountStrWhith_N(pack->cost / *pre);
  if (txt_des)
    if (auto def = MergeItemDefinition::Find(rewards[0].name))
      txt_des->text = Replace0(GameTerms::Get("Obj/Shop/Title/Part2Text2"), GameTerms::Get(def->KeyGiftName));
  if (lbl_Remain) {
    // A limit of 0 or less means unlimited, so there is no count to show. Otherwise a limit of 5
    // with 2 bought shows 3.
    if (pack->countLimit <= 0) {
      Show(lbl_Remain, false);
    } else {
      Show(lbl_Remain, true);
      lbl_Remain->text =
          Replace0(GameTerms::Get("Obj/Shop/Title/Part3Text"), std::to_string(pack->countLimit - pack->todayBuyCount));
    }
  }
  Show(lbl_GemsCount, false);
  currencyID = pack->currencyID;
  // A used-up limit ends the fill here, before RefreshItemUI could show a buy or advert button
  // again.
  if (pack->countLimit > 0 && pack->todayBuyCount >= pack->countLimit) {
    SellOut();
    prefabName = rewards[0].name;
    return;
  }
  // A cell reused from a sold-out pack is not sold out with an unlimited one.
  sellOut = false;
  // The advert branch of RefreshItemUI adds no listener to btn_buy, so one left from an earlier
  // pack has to go before the branch is chosen.
  if (btn_buy) btn_buy->onClick.RemoveAllListeners();
  RefreshItemUI();
  prefabName = rewards[0].name;
}

void UI_Shop_NormalItem::RefreshItemUI() {
  engine::Ref<UI_Shop_NormalItem> self(this);
  auto onBuy = [self] {
    if (!self || !self->shopPackData || !self->buyCB) return;
    // Copied for the same reason: a refill during the purchase assigns shopPackData, and the
    // action must keep the pack that was tapped.
    ShopPackData shown = *self->shopPackData;
    // A copy: the purchase rebuilds the section, which hands this cell a new action.
    BuyAction buy = self->buyCB;
    buy(shown, self->SlotPosition());
  };
  switch (currencyID) {
    // Coins and gems differ only in their icon, which is chosen after the switch.
    case CurrencyID::Coins:
    case CurrencyID::Gems: {
      Show(btn_buy, true);
      Show(lbl_NormalCost, true);
      Show(btn_noBuy, false);
      Show(lbl_Paycost, false);
      Show(btn_watchAD, false);
      Show(btn_noWatchAD, false);
      if (lbl_NormalCost && shopPackData) lbl_NormalCost->text = std::to_string(shopPackData->cost);
      SetShadow(lbl_NormalCost, MergeUILabelType::Green1);
      if (btn_buy) {
        // Without this a cell refilled several times would buy several times on one tap.
        btn_buy->onClick.RemoveAllListeners();
        btn_buy->onClick.AddListener(onBuy);
      }
      break;
    }
    case CurrencyID::Free: {
      Show(btn_buy, true);
      Show(lbl_Paycost, true);
      Show(btn_noBuy, false);
      Show(lbl_NormalCost, false);
      Show(btn_watchAD, false);
      Show(btn_noWatchAD, false);
      SetText(lbl_Paycost, GameTerms::Get("Obj/Eliminate/Engery/Text3"));
      SetShadow(lbl_Paycost, MergeUILabelType::Green3);
      if (btn_buy) {
        btn_buy->onClick.RemoveAllListeners();
        btn_buy->onClick.AddListener(onBuy);
      }
      break;
    }
    case CurrencyID::AD: {
      Show(btn_buy, false);
      Show(btn_noBuy, false);
      std::string adText = GameTerms::Get("Obj/Chain/SpinWheel_Describe3");
      SetText(text_noAD, adText);
      SetText(lbl_ADCost, adText);
      std::string picture = shopPackData && !shopPackData->rewardItem.empty()
                                ? shopPackData->rewardItem[0].ShowRewardPrefabName()
                                : std::string();
      int32_t tag = AdTagOf(picture);
      // An advert deal needs both a server time and an advert ready for its placement;
      // ShowsSoldOut makes the same test.
      bool may = TimeManager::IsGetServerUtcSuccess() && BoardPanelLinks::CanShowAD(tag);
      if (may) {
        Show(btn_watchAD, true);
        Show(btn_noWatchAD, false);
        sellOut =
            shopPackData && shopPackData->countLimit > 0 && shopPackData->todayBuyCount >= shopPackData->countLimit;
        if (btn_watchAD) {
          btn_watchAD->onClick.RemoveAllListeners();
          btn_watchAD->onClick.AddListener([self, tag] {
            if (!self || !self->shopPackData || self->shopPackData->rewardItem.empty()) return;
            // The pack and position are taken at the tap, as the cell may be refilled while the
            // advert runs. The callback then buys this pack, using whichever action the cell holds
            // by that time.
            ShopPackData shown = *self->shopPackData;
            engine::Vector3 from = self->SlotPosition();
            engine::Vector3 at = self->btn_watchAD ? self->btn_watchAD->transform()->position() : from;
            BoardPanelLinks::PlayAd(
                at, tag,
                [self, shown, from] {
                  if (!self || !self->buyCB) return;
                  BuyAction buy = self->buyCB;
                  buy(shown, from);
                },
                "SaveAD_Daily",
                [shown, tag] {
                  // Works from the copied pack and never touches the cell, so it needs no check of
                  // self.
                  if (GameManager::Exists()) GameManager::Instance()->PlayAdFail(shown.rewardItem, tag);
                });
          });
        }
      } else {
        Show(btn_watchAD, false);
        Show(btn_noWatchAD, true);
        // No advert counts as sold out, which makes a later RefreshText write the sold-out text.
        sellOut = true;
      }
      break;
    }
    default:
      engine::Debug::LogError("CurrencyID error");
      break;
  }
  Show(btn_buy, currencyID != CurrencyID::AD);
  Show(icon_costGems, currencyID == CurrencyID::Gems);
  Show(icon_CostCoins, currencyID == CurrencyID::Coins);
}

// Hides the buy button, both advert buttons and the stock cost before showing btn_noBuy, so
// nothing that buys is left on view. The flag also decides which text RefreshText writes.
void UI_Shop_NormalItem::SellOut() {
  sellOut = true;
  Show(btn_buy, false);
  Show(icon_costGems, false);
  Show(icon_CostCoins, false);
  Show(lbl_NormalCost, false);
  Show(btn_watchAD, false);
  Show(btn_noWatchAD, false);
  Show(btn_noBuy, true);
  SetText(text_sellOut, GameTerms::Get("Obj/Eliminate/Engery/Text4"));
  Show(lbl_Paycost, true);
  SetShadow(lbl_Paycost, MergeUILabelType::Grey3);
}

void UI_Shop_NormalItem::SetItemInfo(const std::shared_ptr<PayPackDefinition>& pack, PayAction pay) {
  SetText(text_discount, GameTerms::Get("Obj/Shop/Popular"));
  if (!pack || pack->RewardItems.empty()) {
    engine::Debug::LogError("reward is null");
    buyCB = nullptr;
    return;
  }
  // Pairs with the AddListener at the end; without it a reused cell would start one payment for
  // each earlier fill on a single tap.
  if (btn_buy) btn_buy->onClick.RemoveAllListeners();
  const auto& rewards = pack->RewardItems;
  std::vector<std::string> pictures;
  for (size_t i = 0; i < rewards.size(); ++i) {
    if (i >= iconContainerTran.size()) break;
    std::string picture = rewards[i].ShowRewardPrefabName();
    pictures.push_back(picture);
    engine::Transform* slot = iconContainerTran[i];
    // The size test guards the indexed compare. It works on reward counts, not slots: with 5
    // rewards and 3 slots the saved list is padded from 3 names to 5, otherwise 3 against 5 would
    // force a rebuild on each fill.
    bool rebuild = slot->childCount() == 0 || !shownPay_ || lastPayPictures_.size() != rewards.size() ||
                   lastPayPictures_[i] != picture;
    if (!rebuild) continue;
    ClearChildren(slot);
    if (i < txt_nums.size()) txt_nums[i]->text = "x" + std::to_string(rewards[i].num);
    std::string shown = pack->iconPrefab.empty() ? picture : pack->iconPrefab;
    if (engine::GameObject* icon = LoadRewardPicture(shown, slot, shown == "Icon_Reward_Energy" ? 120 : 150)) {
      // Only the plain coin and gem pictures are centred on the slot; a picture named by the pack
      // stands on its bottom edge like the other rewards.
      bool centred = pack->iconPrefab.empty() && (shown == "Icon_Reward_Coins" || shown == "Icon_Reward_Gems");
      if (auto* rt = icon->rectTransform())
        rt->pivot = centred ? engine::Vector2{0.5f, 0.5f} : engine::Vector2{0.5f, 0};
      icon->transform()->set_localPosition({0, 0, 0});
    }
  }
  // The picture list is compared by the pack's reward count too.
  pictures.resize(rewards.size());
  lastPayPictures_ = pictures;
  shownPay_ = true;
  // Stored before the price is asked for, because onPrice compares the answer with the pay id of
  // packDef.
  packDef = pack;
  payCB = std::move(pay);
  SetText(t_PreCost, pack->prePrice);
  if (txt_des)
    if (auto def = MergeItemDefinition::Find(rewards[0].name))
      txt_des->text = Replace0(GameTerms::Get("Obj/Shop/Title/Part2Text2"), GameTerms::Get(def->KeyGiftName));
  if (txt_discount)
    if (auto pre = Number(pack->prePrice); pre && *pre != 0)
      txt_discount->text = GameManager::GetDiscountStrWhith_N(pack->Cost / *pre);
  timeOffset = engine::DateTimeOffset::FromUnixTimeSeconds(pack->refreshTime);
  if (lbl_GemsCount) {
    lbl_GemsCount->text = std::to_string(rewards[0].num);
    Show(lbl_GemsCount, true);
  }
  // A price already known is used at once; otherwise the placeholder stands until the answer
  // comes.
  if (auto known = Billing::Instance().tryGetPriceText(pack->PayIdText())) {
    SetText(lbl_Paycost, *known);
  } else {
    SetText(lbl_Paycost, PlaceholderPrice(pack->Cost));
    engine::Ref<UI_Shop_NormalItem> self(this);
    auto onPrice = [self](const BillingPriceInfo& info) {
      if (!self || !self->lbl_Paycost || !self->packDef) return;
      // An answer may arrive after the cell was given another pack. If it was filled with A and
      // then B, the price of A carries another pay id and is dropped.
      if (info.PayIdText() == self->packDef->PayIdText()) self->lbl_Paycost->text = info.Price;
    };
    // Each container keeps the price handlers of its own cells; a cell outside any asks billing.
    if (UI_ShopContainer* c = ContainerOf(this))
      c->AddPriceHandler(pack, onPrice, *this);
    else
      Billing::Instance().SearchPriceInfoAsync_One(pack, onPrice);
  }
  // Puts away what a stock pack may have left showing, since the same cell can serve both kinds.
  Show(lbl_Remain, false);
  Show(btn_noBuy, false);
  Show(btn_watchAD, false);
  Show(btn_noWatchAD, false);
  Show(icon_costGems, false);
  Show(icon_CostCoins, false);
  Show(lbl_NormalCost, false);
  Show(btn_buy, true);
  Show(lbl_Paycost, true);
  SetShadow(lbl_Paycost, MergeUILabelType::Green1);
  if (btn_buy) {
    engine::Ref<UI_Shop_NormalItem> self(this);
    btn_buy->onClick.AddListener([self] {
      if (self && self->payCB && self->packDef) self->payCB(self->packDef, self->SlotPosition());
    });
  }
}

// Call it after SetItemInfo: the real-money overload hides lbl_Remain, and the stock one sets its
// own text and visibility.
void UI_Shop_NormalItem::SetRemain() {
  SetText(lbl_Remain, GameTerms::Get("Obj/Shop/Title/Part2Text3"));
  Show(lbl_Remain, true);
}

// Dropping both packs makes the click handlers and a late price answer do nothing, as they test
// for them first. Resetting the flags and picture lists forces the next fill to load its pictures
// again. An advert already playing carries its own copy of the pack and is not stopped by this.
void UI_Shop_NormalItem::ClearIcon() {
  packDef.reset();
  shopPackData.reset();
  shownStock_ = shownPay_ = false;
  lastStockPictures_.clear();
  lastPayPictures_.clear();
  for (auto* slot : iconContainerTran) ClearChildren(slot);
}

// Sets a fixed x and keeps y, so repeated calls do not shift the slot further. SlotPosition moves
// along with it.
void UI_Shop_NormalItem::AdjustPosition() {
  if (iconContainerTran.empty() || !iconContainerTran[0]) return;
  engine::Vector3 p = iconContainerTran[0]->localPosition();
  iconContainerTran[0]->set_localPosition({15, p.y, 0});
}

// Writes the GameTerms texts again from the state kept by the last fill, without reloading
// pictures or listeners. Sold out is tested before Free, so a used-up free pack does not go back
// to the free text.
void UI_Shop_NormalItem::RefreshText() {
  SetText(text_discount, GameTerms::Get("Obj/Shop/Popular"));
  if (sellOut)
    SetText(lbl_Paycost, GameTerms::Get("Obj/Eliminate/Engery/Text4"));
  else if (currencyID == CurrencyID::Free)
    SetText(lbl_Paycost, GameTerms::Get("Obj/Eliminate/Engery/Text3"));
  if (shopPackData && lbl_Remain)
    lbl_Remain->text = Replace0(GameTerms::Get("Obj/Shop/Title/Part3Text"),
                                std::to_string(shopPackData->countLimit - shopPackData->todayBuyCount));
  SetText(lbl_ADCost, GameTerms::Get("Obj/Chain/SpinWheel_Describe3"));
}

void UI_Shop_NormalItem::Update() {
  timer += engine::Time::deltaTime;
  if (timer < 1) return;
  // Subtracting 1 instead of resetting keeps the remainder: 0.9 plus a frame of 0.3 leaves 0.2, so
  // the ticks do not drift.
  timer -= 1;
  Countdown();
}

// A cell whose layout has no textCountDown never reaches timeOutCB. With exactly zero left the
// text is still written; only a negative rest counts as over. From then on the callback runs at
// each tick until it is replaced, timeOffset moves or the cell stops updating, so it must stand
// being called again.
void UI_Shop_NormalItem::Countdown() {
  if (!textCountDown) return;
  timeSpan = timeOffset - TimeManager::UtcNow();
  if (timeSpan.Ticks() < 0) {
    if (timeOutCB) timeOutCB();
    // Leaves at once, since the callback may have cleared or refilled this cell.
    return;
  }
  textCountDown->text = CountDownText(timeSpan);
}
