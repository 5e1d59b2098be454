/*
 * Runs the top bar with its experience and currency slots and opens the popup or the shop when a
 * slot is tapped. Refresh events registered in Awake reach the bar by group name; it reads the
 * current amounts and passes them to the slot components. The energy slot additionally follows the
 * energy countdown event and a red mark, whose "seen" date is shared through the save between
 * opening the energy popup and refreshing the mark. Taps and the events for missing gems or coins
 * take one route, which does nothing while the popup is already open.
 */
#include "shell/TopResourceManager.h"

#include <algorithm>
#include <cstdio>

#include "board/view/MergeController.h"
#include "core/SystemMonoEvent.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/prefab/Prefab.h"
#include "engine/tween/Targets.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/SystemNotice.h"
#include "game/BoardPanelHooks.h"
#include "game/Currencies.h"
#include "game/GameManager.h"
#include "game/ShopHooks.h"
#include "game/TimeManager.h"
#include "sdk/NuvaSdk.h"
#include "sdk/NuvaSdkBase.h"
#include "sdk/SaveUtils.h"
#include "shell/ShellNeighbours.h"
#include "ui/UISystem.h"
#include "ui/UI_Manager.h"

namespace {
// Save key for the time the energy popup was last opened with team gifts waiting. ShowEnergyPopup
// writes it and RefreshPiont reads it.
constexpr const char* kLeagueEnergyKey = "IsShowLeagueEnergyRedPiont";
// Holds the bar that woke last; it is empty before the first Awake and after that bar is
// destroyed.
engine::Ref<TopResourceManager>& BarRef() {
  static engine::Ref<TopResourceManager> r;
  return r;
}
template <class T>
T* On(engine::GameObject* go) {
  return go ? go->GetComponent<T>() : nullptr;
}
}  // namespace

TopResourceManager* TopResourceManager::Instance() {
  return BarRef().get();
}

void TopResourceManager::Register() {
  using engine::ScriptRegistry;
  // This one lookup guards all the registrations below, so they have to stay together behind it.
  if (ScriptRegistry::Find("TopResourceManager")) return;
  ScriptRegistry::Register<TopResourceManager>("TopResourceManager")
      .Bind("gO_Exp", &TopResourceManager::gO_Exp)
      .Bind("gO_Energy", &TopResourceManager::gO_Energy)
      .Bind("gO_Coin", &TopResourceManager::gO_Coin)
      .Bind("gO_Gem", &TopResourceManager::gO_Gem);
  ScriptRegistry::Register<UI_Main_Experience>("UI_Main_Experience")
      .Bind("slider_exp", &UI_Main_Experience::slider_exp)
      .Bind("lbl_exp", &UI_Main_Experience::lbl_exp)
      .Bind("text_empirica", &UI_Main_Experience::text_empirica)
      .Bind("effect_ExpFull", &UI_Main_Experience::effect_ExpFull);
  // Only the energy slot has the countdown, the auxiliary object and the red mark; it finds them by
  // name when it wakes.
  ScriptRegistry::Register<UI_Currency_Item>("UI_Currency_Item")
      .Field("currentCurrencyID", &UI_Currency_Item::currentCurrencyID)
      .Bind("lbl_Count", &UI_Currency_Item::lbl_Count);
  ScriptRegistry::Register<TopResourceBar>("TopResourceBar").Field("openUIType", &TopResourceBar::openUIType);
}

// With isExp set, the currency is ignored. The result is null when no bar exists, the currency has
// no slot here, or the slot is not bound, so callers have to test it.
engine::Transform* TopResourceManager::SlotOf(bool isExp, int32_t currencyID) {
  TopResourceManager* bar = Instance();
  if (!bar) return nullptr;
  engine::GameObject* go = nullptr;
  if (isExp)
    go = bar->gO_Exp;
  else if (currencyID == static_cast<int32_t>(CurrencyID::Coins))
    go = bar->gO_Coin;
  else if (currencyID == static_cast<int32_t>(CurrencyID::Gems))
    go = bar->gO_Gem;
  else if (currencyID == static_cast<int32_t>(CurrencyID::Energy))
    go = bar->gO_Energy;
  return go ? go->transform() : nullptr;
}

// Looks up only what is still missing. The setters call it too, so a component that was not found
// in Awake gets another chance at the next refresh.
void TopResourceManager::Fetch() {
  if (!ui_Exp) ui_Exp = On<UI_Main_Experience>(gO_Exp);
  if (!ui_energy) ui_energy = On<UI_Currency_Item>(gO_Energy);
  if (!ui_coin) ui_coin = On<UI_Currency_Item>(gO_Coin);
  if (!ui_gem) ui_gem = On<UI_Currency_Item>(gO_Gem);
}

// The inset handed to the notice is the distance from the bar's anchor down to its lower edge:
// with pivot 1, height 100 and an anchored y of -20 it is 1 * 100 + 20 = 120.
void TopResourceManager::Awake() {
  UIPanelBase::Awake();
  BarRef() = this;
  Fetch();
  // The program's own banner (a save that keeps failing) hangs below the bar, never over the counters.
  if (engine::RectTransform* rt = rectTransform())
    engine::SystemNotice::SetTopInset(rt->pivot.y * rt->sizeDelta.y - rt->anchoredPosition.y);
  engine::Ref<TopResourceManager> self(this);
  // Wraps each handler in a test of `self`. The handlers capture a plain `this`, so without the
  // wrapper an event arriving after the bar's destruction would use a dead object.
  auto reg = [&](const char* group, std::function<void(const std::string&)> fn) {
    UI_Manager::RegisterRefreshEvent(
        gameObject(),
        [self, fn](const std::string& p) {
          if (self) fn(p);
        },
        group);
  };
  reg("RefreshCurrency_Exp", [this](const std::string&) { SetExperienceValue(); });
  reg("RefreshCurrency_Coins", [this](const std::string&) { SetCoinValue(Currencies::Coins()); });
  reg("RefreshCurrency_Gems", [this](const std::string&) { SetGemValue(Currencies::Gems()); });
  // Only the exact parameter "needTween" animates the energy number; other refreshes set it at
  // once.
  reg("RefreshCurrency_Energy",
      [this](const std::string& p) { SetEnergyValue(Currencies::Energy(), p == "needTween"); });
  reg("RefreshCurrency_Needle", [this](const std::string&) { SetNeedleValue(Currencies::Needle()); });
  Torvel::Common::SystemMonoEvent::Instance()->StartCoroutine(RefrshTopUI());
}

void TopResourceManager::OnDestroy() {
  // Only the registered bar clears the entry. If a newer bar woke before this one is destroyed,
  // the newer one stays registered.
  if (BarRef().get() == this) BarRef().reset();
}

engine::Routine TopResourceManager::RefrshTopUI() {
  engine::Ref<TopResourceManager> self(this);
  // The slots are placed from the bar's width as it is half a second after waking. The bar may be
  // gone by then, hence the test after the wait.
  co_await engine::WaitForSeconds{0.5f};
  if (self) self->PlaceSlots(self->rectTransform()->rect().width);
}

// Spreads the four slots evenly, with a third of E between neighbours, around a centre 75 to the
// left. For a width of 900, E is 600 and the positions are -375, -175, 25 and 225.
void TopResourceManager::PlaceSlots(float W) {
  float E = W - 300;
  const std::pair<engine::GameObject*, float> slots[] = {
      {gO_Exp, -75 - E / 2}, {gO_Energy, -75 - E / 6}, {gO_Coin, -75 + E / 6}, {gO_Gem, -75 + E / 2}};
  for (auto& [go, x] : slots)
    if (go) go->transform()->set_localPosition({x, 5, 0});
}

void TopResourceManager::SetExperienceValue() {
  Fetch();
  if (ui_Exp) ui_Exp->SetSlider();
}

void TopResourceManager::SetEnergyValue(int32_t value, bool needTween) {
  Fetch();
  if (ui_energy) ui_energy->SetCurrencyInfo(value, needTween);
}

void TopResourceManager::SetCoinValue(int32_t value) {
  Fetch();
  if (ui_coin) ui_coin->SetCurrencyInfo(value, false);
  // The analytics property is updated even if the bar has no coin slot; only a missing SDK
  // instance skips it.
  if (auto* sdk = Torvel::NuvaSdk::Instance()) sdk->SetUserProperty("coins", std::to_string(value));
}

void TopResourceManager::SetGemValue(int32_t value) {
  Fetch();
  if (ui_gem) ui_gem->SetCurrencyInfo(value, false);
  if (auto* sdk = Torvel::NuvaSdk::Instance()) sdk->SetUserProperty("gems", std::to_string(value));
}

void TopResourceManager::SetNeedleValue(int32_t) {
  // The bar has no needle slot; the current board controller shows its own count.
  if (auto* board = MergeController::Current()) board->SetNeedleNum();
}

// --- experience slot -------------------------------------------------------------------------------

void UI_Main_Experience::SetSlider() {
  if (!GameManager::Exists() || !GameManager::Instance()->playerData) return;
  PlayerData* p = GameManager::Instance()->playerData.get();
  if (lbl_exp) lbl_exp->text = std::to_string(p->CurrentExpLevel);
  int32_t a = p->UnCollectedExp(), b = p->NextExpLevelNeedExp();
  // The full effect follows the raw amounts, before the text below caps them.
  if (effect_ExpFull) effect_ExpFull->SetActive(a >= b);
  if (!slider_exp) return;
  // Experience beyond the requirement is not shown: 45 of 30 reads "30/30". The bar below is full
  // in that case, and also when both amounts are 0, which avoids a division by zero.
  if (text_empirica) text_empirica->text = std::to_string(std::min(a, b)) + "/" + std::to_string(b);
  slider_exp->set_value(a < b ? static_cast<float>(a) / static_cast<float>(b) : 1.0f);
}

// --- currency slots --------------------------------------------------------------------------------

void UI_Currency_Item::SetCurrencyInfo(int32_t value, bool needTween) {
  // Every energy update also re-evaluates the red mark, even when there is no count label to write
  // to.
  if (IsEnergy()) {
    if (go_wife) go_wife->SetActive(false);
    RefreshPiont();
  }
  // A negative amount is shown as it is: showing it as 1 would hide a fault.
  if (!lbl_Count) return;
  std::string text = std::to_string(value);
  if (!needTween) {
    lbl_Count->text = text;
    return;
  }
  // The label may be destroyed while the animation runs, so the completion step tests this
  // reference first.
  engine::Ref<engine::Text> label(lbl_Count);
  // Ends an animation still running on the label, so two of them do not drive the same scale when
  // updates follow quickly.
  engine::tween::Kill(lbl_Count->transform());
  // The label grows to 1.2 in 0.2 seconds and changes its text at the largest size. After a pause
  // of 0.1 it shrinks back in 0.2, about half a second in all.
  engine::tween::Scale(lbl_Count->transform(), 1.2f, 0.2f)
      .SetEase(engine::tween::Ease::InQuad)
      .OnComplete([label, text] {
        if (!label) return;
        label->text = text;
        engine::tween::Scale(label->transform(), 1.0f, 0.2f).SetEase(engine::tween::Ease::OutQuad).SetDelay(0.1f);
      });
}

void UI_Currency_Item::RefreshPiont() {
  if (!IsEnergy() || !red_Point) return;
  auto& n = ShellNeighbours::Get();
  // True while a bought month card still has today's gift to collect.
  bool month = n.isBuyMonthCard() && !n.isReceiveTodayGift();
  engine::DateTimeOffset seen;
  bool seenToday = false;
  // A missing or unreadable date counts as not seen today, so waiting gifts show the mark.
  if (SaveUtils::HasKey(kLeagueEnergyKey) &&
      engine::DateTimeOffset::TryParse(SaveUtils::GetString(kLeagueEnergyKey), seen)) {
    // The whole UTC date: the same day number of another month is another day.
    engine::DateTime a = seen.UtcDateTime(), b = TimeManager::UtcNow().UtcDateTime();
    seenToday = a.Year() == b.Year() && a.Month() == b.Month() && a.Day() == b.Day();
  }
  bool gifts = ShellNeighbours::leagueEnergyGiftCount() > 0;
  // Having opened the popup today silences the mark for team gifts until the next UTC day, but not
  // for an uncollected month card gift.
  red_Point->SetActive(seenToday ? month : (month || gifts));
}

void UI_Currency_Item::UpdateCountDown() {
  if (!Currencies::hasInit() || !IsEnergy() || !lbl_EnergyRefreshCountDown) return;
  // While energy is refilling, the time left is shown as minutes and seconds, 4 minutes and 7
  // seconds as "04:07". Otherwise the countdown picture is hidden.
  if (Currencies::StartCountDown()) {
    if (imgCountDown && !imgCountDown->activeSelf()) imgCountDown->SetActive(true);
    timeSpan = Currencies::NextAddEnergyDate();
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d", timeSpan.Minutes(), timeSpan.Seconds());
    lbl_EnergyRefreshCountDown->text = buf;
  } else if (imgCountDown && imgCountDown->activeSelf()) {
    imgCountDown->SetActive(false);
  }
  if (go_wife) go_wife->SetActive(false);
}

void UI_Currency_Item::Awake() {
  // Searches all descendants with its own stack instead of recursion. A name that is not found
  // gives null, which the other methods test before use.
  auto find = [this](const char* name) -> engine::GameObject* {
    std::vector<engine::Transform*> stack{transform()};
    while (!stack.empty()) {
      engine::Transform* t = stack.back();
      stack.pop_back();
      for (auto& c : t->children()) {
        if (c->name() == name) return c.get();
        stack.push_back(c->transform());
      }
    }
    return nullptr;
  };
  if (engine::GameObject* go = find("lbl_EnergyRefreshCountDown"))
    lbl_EnergyRefreshCountDown = go->GetComponent<engine::Text>();
  imgCountDown = find("imgCountDown");
  go_wife = find("go_wife");
  red_Point = find("red_Point");
}

void UI_Currency_Item::Start() {
  if (!IsEnergy()) return;
  engine::Ref<UI_Currency_Item> self(this);
  // There is one shared function, not a list, so the energy slot that started last is the one
  // refreshed. The reference makes the call harmless once that slot is destroyed.
  TopResourceBar::RefreshEnergyRedPoint() = [self] {
    if (self) self->RefreshPiont();
  };
}

void UI_Currency_Item::OnEnable() {
  if (!IsEnergy()) return;
  if (go_wife) go_wife->SetActive(false);
  // Brings the mark up to date on enabling, as gifts or the date may have changed while the slot
  // was disabled.
  RefreshPiont();
  engine::Ref<UI_Currency_Item> self(this);
  // Held only while the slot is enabled; OnDisable replaces it with an empty subscription, so a
  // disabled slot gets no countdown updates.
  countDownSub_ = GameManager::UpdateEnergyCountDownEvent().Add([self] {
    if (self) self->UpdateCountDown();
  });
}

void UI_Currency_Item::OnDisable() {
  countDownSub_ = engine::Subscription{};
}

// --- tappable slots --------------------------------------------------------------------------------

engine::Event<int32_t>& TopResourceBar::onOpenShopPage() {
  static engine::Event<int32_t> e;
  return e;
}

std::function<void()>& TopResourceBar::RefreshEnergyRedPoint() {
  // Empty until an energy slot has started, so callers test it before calling.
  static std::function<void()> f;
  return f;
}

void TopResourceBar::Start() {
  engine::Ref<TopResourceBar> self(this);
  auto type = static_cast<TopResourceType>(openUIType);
  // Gem and coin slots also react when a purchase lacks their currency, exactly as if the player
  // had tapped them. Energy and experience slots react to taps only.
  if (type == TopResourceType::Gem)
    lackSub_ = Currencies::notEnoughGemsEvent().Add([self] {
      if (self) self->OpenTopPopupPanel(TopResourceType::Gem);
    });
  else if (type == TopResourceType::Coin)
    lackSub_ = Currencies::notEnoughCoinsEvent().Add([self] {
      if (self) self->OpenTopPopupPanel(TopResourceType::Coin);
    });
  if (auto* b = GetComponent<engine::Button>())
    b->onClick.AddListener([self] {
      if (self) self->OpenTopPopupPanel(static_cast<TopResourceType>(self->openUIType));
    });
}

void TopResourceBar::OpenTopPopupPanel(TopResourceType type) {
  UISystem* ui = UISystem::Instance();
  UIPanelBase* open = nullptr;
  // A second tap, or a lack event raised while the popup is open, does not open another one.
  if (ui->TryGetUIOnlyOpen("UIPanel_TopPopup", open)) return;
  auto& h = BoardPanelHooks::Get();
  bool onBoard = h.isMergePanelActive();
  try {
    switch (type) {
      case TopResourceType::Exp:
        ui->ShowUI(std::make_shared<TopPopupData>(TopResourceType::Exp));
        break;
      case TopResourceType::Energy:
        ShowEnergyPopup();
        break;
      case TopResourceType::Coin:
      case TopResourceType::Gem:
        // On the board the in-game shop is opened over it. Elsewhere the request goes out as an
        // event, and only if no other UI is showing; the button is locked first against a double
        // tap.
        if (onBoard) {
          RefreshOrCreateShopPanel(type);
        } else if (!ui->HasUIInShow()) {
          Torvel::Common::SystemMonoEvent::Instance()->StartCoroutine(ResetButtonEvent());
          onOpenShopPage().Invoke(static_cast<int32_t>(type));
        }
        break;
      default:
        break;
    }
  } catch (...) {
  }
}

void TopResourceBar::ShowEnergyPopup() {
  UISystem* ui = UISystem::Instance();
  UIPanelBase* open = nullptr;
  // Tested here as well, so a direct call neither opens a second popup nor writes the date.
  if (ui->TryGetUIOnlyOpen("UIPanel_TopPopup", open)) return;
  if (ShellNeighbours::leagueEnergyGiftCount() > 0)
    SaveUtils::SetString(kLeagueEnergyKey, TimeManager::UtcNow().ToString());
  // Has to follow the saving of the date: the refresh reads that date back, and in the other order
  // the gift mark would stay on.
  if (auto& f = RefreshEnergyRedPoint()) f();
  ui->ShowUI(std::make_shared<TopPopupData>(TopResourceType::Energy));
}

void TopResourceBar::RefreshOrCreateShopPanel(TopResourceType type) {
  // The in-game shop popup belongs to the shop; it opens (or scrolls) itself on the section.
  ShopHooks::Get().openInternalShop(static_cast<int32_t>(type));
}

engine::Routine TopResourceBar::ResetButtonEvent() {
  // The button can be destroyed during the half second of waiting, so it is held by a reference
  // and tested again before it is unlocked.
  engine::Ref<engine::Button> b(GetComponent<engine::Button>());
  if (b) b->set_interactable(false);
  co_await engine::WaitForSeconds{0.5f};
  if (b) b->set_interactable(true);
}
