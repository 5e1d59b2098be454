/*
 * Runs the settings popup: it fills the page from the stored player data and turns taps into a
 * changed flag, another popup or a call to the SDK. OnInitUI draws the first state through InitUI
 * and then binds buttons and events; OnShowUI and the language event write the texts again through
 * SetupLanguageText. The three switches share one path: flip the flag in PlayerData, save, then
 * show the matching picture. Avatar code goes through PlaceOf, which turns a name into a frame and
 * a scroll position. SettingsLinks supplies the web addresses.
 */
#include "shell/settings/Page_Setting.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <tuple>

#include <nlohmann/json.hpp>

#include "core/AudioClipSO.h"
#include "core/AudioManager.h"
#include "core/GameTerms.h"
#include "core/VibrateSystem.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/assets/Assets.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "game/Currencies.h"
#include "game/GameManager.h"
#include "game/PlayerData.h"
#include "game/TimeManager.h"
#include "progress/TaskGoalsManager.h"
#include "sdk/FirebaseSystem.h"
#include "sdk/NuvaSdk.h"
#include "sdk/NuvaSdkBase.h"
#include "shell/UIPanel_TopBanner.h"
#include "shell/cloud/PlayerFirestoreData.h"
#include "shell/settings/NamePanels.h"
#include "social/MailSystem.h"
#include "ui/TextTipSystem.h"
#include "ui/UINeighbours.h"
#include "ui/UISystem.h"
#include "ui/UI_Manager.h"

namespace {
using Torvel::Firebase::FirebaseSystem;

void SetTerm(engine::Text* t, const std::string& term) {
  if (t) t->text = GameTerms::Get(term);
}
void Show(engine::GameObject* go, bool on) {
  if (go) go->SetActive(on);
}
// Old listeners go first, so binding a button a second time replaces its handler instead of adding
// another. A button the layout lacks is skipped.
void Bind(engine::Button* b, std::function<void()> fn) {
  if (!b) return;
  b->onClick.RemoveAllListeners();
  b->onClick.AddListener(std::move(fn));
}
void Click() {
  UINeighbours::PlayEffect(&AudioClipSO::Button);
}
void Open(const char* name) {
  UISystem::Instance()->ShowUI(std::make_shared<UIPanelDataBase>(name, UIShowLayer::Popup));
}
Torvel::NuvaSdkBase* Sdk() {
  return Torvel::NuvaSdk::Instance();
}
// Null until both the manager and its player data exist, so callers must test the result.
PlayerData* Player() {
  GameManager* gm = GameManager::Exists() ? GameManager::Instance() : nullptr;
  return gm && gm->playerData ? gm->playerData.get() : nullptr;
}
}  // namespace

// The lambda fills a function-local static, so the asset is loaded on the first call only and
// later calls return the same object. A failed load is kept as well: the fields then hold their
// defaults until the process ends.
const SettingsLinks& SettingsLinks::Get() {
  static const SettingsLinks links = [] {
    SettingsLinks l;
    try {
      auto h = engine::assets::Loader::LoadAssetAsync<engine::assets::DataAsset>("SettingsLinks");
      if (auto* d = h.WaitForCompletion()) {
        l.termsOfUse = d->data.value("terms_of_use", "");
        l.privacyPolicy = d->data.value("privacy_policy", "");
        l.accountDeletion = d->data.value("account_deletion", "");
        l.support = d->data.value("support", "");
        // The current value is passed as the fallback, so an asset without this key keeps the id
        // set in the header, while the four addresses above fall back to empty texts.
        l.storePackage = d->data.value("store_package", l.storePackage);
      }
    } catch (const std::exception& e) {
      engine::Debug::LogError(std::string("SettingsLinks: ") + e.what());
    }
    return l;
  }();
  return links;
}

engine::Event<>& Page_Setting::refreshMailRedPoint() {
  static engine::Event<> e;
  return e;
}

// Compares the name with ten fixed entries: "Avatar3" gives frame 3 and scroll 0.6, "Avatar1"
// frame 9 and scroll 0. An unknown or empty name shares frame 0 with "Avatar6" but scrolls to 0
// instead of 1.
Page_Setting::AvatarPlace Page_Setting::PlaceOf(const std::string& avatar) {
  static const std::vector<std::pair<const char*, AvatarPlace>> table = {
      {"Avatar6", {0, 1}},    {"Avatar9", {1, 1}},    {"Avatar10", {2, 1}},   {"Avatar3", {3, 0.6f}},
      {"Avatar2", {4, 0.6f}}, {"Avatar7", {5, 0.6f}}, {"Avatar8", {6, 0.2f}}, {"Avatar4", {7, 0.2f}},
      {"Avatar5", {8, 0.2f}}, {"Avatar1", {9, 0}},
  };
  for (auto& [name, place] : table)
    if (avatar == name) return place;
  return {0, 0};
}

void Page_Setting::OnInitUI() {
  UIPanelBase::OnInitUI();
  InitUI();
  // The handlers below hold this reference and test it before they touch the page, because the
  // permanent subscriptions can fire when the page is gone.
  engine::Ref<Page_Setting> self(this);
  UIPanel_ChangeName::changeName().AddPermanent([self](const std::string& name) {
    if (self && self->lbl_PlayerName) self->lbl_PlayerName->text = name;
  });
  refreshMailRedPoint().AddPermanent([self] {
    if (self) self->RefreshRedPoint();
  });
  const SettingsLinks& links = SettingsLinks::Get();
  Bind(btn_Close, [self] {
    if (self) UISystem::Instance()->HideUI(self.get());
  });
  Bind(button_Sound, [self] {
    if (self) self->SwitchSound();
  });
  Bind(button_Music, [self] {
    if (self) self->SwitchMusic();
  });
  Bind(button_Haptic, [self] {
    if (self) self->SwitchHaptic();
  });
  Bind(button_TermsService, [url = links.termsOfUse] {
    Click();
    Sdk()->DisplayUrl("", url);
  });
  Bind(button_PrivacyPolicy, [url = links.privacyPolicy] {
    Click();
    Sdk()->DisplayUrl("", url);
  });
  Bind(button_Help, [self] {
    if (self) self->OpenLinkOfHelp();
  });
  Bind(button_Language, [] {
    Click();
    Open("UIPanel_ChooseLanguage");
  });
  Bind(button_Mail, [] {
    Click();
    Open("UIPanel_Mail");
  });
  Bind(button_RewardCode, [] { Open("UIPanel_RewardCode"); });
  Bind(button_Copy, [self] {
    if (self) self->CopyPlayerID();
  });
  Bind(button_ChangeName, [] { Open("UIPanel_ChangeName"); });
  Bind(btn_Login, [] { Open("UIPanel_AccountLogin"); });
  for (engine::Image* icon : allHeadIcon) {
    if (!icon) continue;
    auto* b = icon->gameObject()->GetComponent<engine::Button>();
    engine::Ref<engine::Image> ref(icon);
    Bind(b, [self, ref] {
      if (self && ref) self->OnChooseHeadIcon(ref->sprite);
    });
  }
  Bind(btn_RateUs, [] { Open("UIPanel_Evaluate"); });
  Bind(btn_Rank, [] { Sdk()->DisplayLeaderboards(); });
  Bind(btn_Achievement, [] { Sdk()->DisplayArchievements(); });
  Bind(btn_deleteAcount, [url = links.accountDeletion] { Sdk()->DisplayUrl("", url); });
  Bind(btn_MoreGame, [] { Open("UIPanel_MoreGame"); });
  // Every module switch of this build is on: the account group, leaderboards and achievements show.
  Show(bottomGroup, true);
  if (btn_Rank) Show(btn_Rank->gameObject(), true);
  if (btn_Achievement) Show(btn_Achievement->gameObject(), true);
  if (gridRect) {
    gridRect->sizeDelta = {gridRect->sizeDelta.x, 0};
    // The grid takes its height from its pictures again, so the list's position chosen above holds.
    engine::LayoutRebuilder::ForceRebuildLayoutImmediate(gridRect);
    // InitUI already set this position, but the height was reset and rebuilt since, so it is set
    // again for the new layout.
    if (IconScrollView)
      IconScrollView->set_verticalNormalizedPosition(PlaceOf(PlayerData::GetLocalPlayerHeadIcon()).scroll);
  }
  // A hidden page skips the rewrite; OnShowUI writes the texts when it is next shown, so it
  // doesn't stay in the old language.
  UI_Manager::RegisterRefreshEvent(
      gameObject(),
      [self](const std::string&) {
        if (self && self->gameObject()->activeInHierarchy()) self->SetupLanguageText();
      },
      "RefreshEvent_LanguageChanged");
}

engine::Routine Page_Setting::OnShowUI() {
  co_await UIPanelBase::OnShowUI();
  SetupLanguageText();
}

void Page_Setting::InitUI() {
  PlayerData* p = Player();
  if (p) {
    Show(hapticOffGO, !p->IsHapticOn);
    Show(musicOffGO, !p->IsMusicOn);
    Show(soundOffGO, !p->IsEffectOn);
  }
  SetMainIcon();
  SetupLanguageText();
}

void Page_Setting::SwitchSound() {
  Click();
  PlayerData* p = Player();
  if (!p) return;
  p->IsEffectOn = !p->IsEffectOn;
  GameManager::SavePlayerData_Effect();
  Show(soundOnGO, p->IsEffectOn);
  Show(soundOffGO, !p->IsEffectOn);
}

void Page_Setting::SwitchMusic() {
  PlayerData* p = Player();
  if (!p) return;
  p->IsMusicOn = !p->IsMusicOn;
  // This call gets no argument with the new state, so the flag has to be flipped before it.
  if (AudioManager* audio = AudioManager::Instance()) audio->ChangeActivePlayBGM();
  GameManager::SavePlayerData_Music();
  Show(musicOnGO, p->IsMusicOn);
  Show(musicOffGO, !p->IsMusicOn);
}

void Page_Setting::SwitchHaptic() {
  PlayerData* p = Player();
  if (!p) return;
  p->IsHapticOn = !p->IsHapticOn;
  VibrateSystem::SetHapticsActive(p->IsHapticOn);
  if (p->IsHapticOn) VibrateSystem::Haptic(HapticTypes::Selection);
  GameManager::SavePlayerData_Haptic();
  Show(hapticOnGO, p->IsHapticOn);
  Show(hapticOffGO, !p->IsHapticOn);
}

// Runs on init, on each show and on a language change, so it must stay repeatable. Labels missing
// from the layout are skipped.
void Page_Setting::SetupLanguageText() {
  SetTerm(lbl_Title, "Obj/Set/Title");
  SetTerm(tmp_deleteAcount, "Obj/Other/Text2");
  SetTerm(tmp_MoreGame, "Obj/Other/Text3");
  SetTerm(tmp_RateUs, "Obj/Other/Text4");
  SetTerm(tmp_Rank, "Obj/Chain/LeaderboardTitle");
  SetTerm(tmp_Achievement, "Obj/AchievementReward/Button");
  SetTerm(termsOfServiceText, "Obj/Set/Button/Text4");
  SetTerm(privacyPolicyText, "Obj/Set/Button/Text5");
  SetTerm(luangeText, "Obj/Set/Button/Text6");
  SetTerm(helpText, "Obj/Set/Button/Text7");
  SetTerm(lbl_AvatarEnabled, "Obj/Set/AvatarButton/Title");
  SetTerm(lbl_Confirm, "Obj/Set/NameButton/Text3");
  SetTerm(lbl_ModifyName, "Obj/Set/NameButton/Title");
  SetTerm(lbl_ModifyAvatar, "Obj/Set/AvatarButton/TapText1");
  SetTerm(Text_GamePlayerID, "Obj/Set/Describe/Text1");
  // The mail and code buttons carry their captions in the layout's own labels.
  for (auto [button, child, term] : {std::tuple{button_Mail, "mailText", "Obj/Chain/Mailbox"},
                                     std::tuple{button_RewardCode, "codeText", "Obj/Set/Button/Code"}})
    if (engine::Transform* t = button ? button->transform()->Find(child) : nullptr)
      SetTerm(t->gameObject()->GetComponent<engine::Text>(), term);
  if (lbl_versionInfo) lbl_versionInfo->text = "v" + (Sdk() ? Sdk()->GetConfig(9) : std::string());
  RefreshPlayerID();
  if (lbl_PlayerName) lbl_PlayerName->text = PlayerData::GetLocalPlayerName();
  RefreshSignInState();
}

void Page_Setting::RefreshPlayerID() {
  if (lbl_playerID) lbl_playerID->text = FirebaseSystem::Instance().FirebaseID();
}

// Leads on to RefreshFirestoreDataDate, which also rewrites the player id, so one call brings the
// whole account part up to date.
void Page_Setting::RefreshSignInState() {
  SetTerm(lbl_Login, "Obj/Account/Btn");
  RefreshFirestoreDataDate();
}

// Uses the largest unit that reaches one: 26 hours give "1" with the day term, 90 minutes "1" with
// the hour term, 5 minutes "5" with the minute term. Less than a minute counts as 1, so the text
// never says 0.
std::string Page_Setting::SignedInLine(const engine::DateTimeOffset& saved, const engine::DateTimeOffset& now) {
  std::string age;
  // MinValue gives no age, and neither does a save at or after `now`, as when clocks disagree; the
  // line then ends without brackets.
  if (saved != engine::DateTimeOffset::MinValue()) {
    engine::TimeSpan span = now - saved;
    if (span.TotalSeconds() > 0) {
      if (span.Days() >= 1)
        age = GameTerms::Format("Obj/Cloud/Text_d", std::to_string(span.Days()));
      else if (span.Hours() >= 1)
        age = GameTerms::Format("Obj/Cloud/Text_h", std::to_string(span.Hours()));
      else if (span.Minutes() >= 1)
        age = GameTerms::Format("Obj/Cloud/Text_m", std::to_string(span.Minutes()));
      else
        age = GameTerms::Format("Obj/Cloud/Text_m", "1");
    }
  }
  return GameTerms::Get("Obj/Chain/SignSuccessDescribe") + (age.empty() ? "" : " (" + age + ")");
}

void Page_Setting::RefreshFirestoreDataDate() {
  if (lbl_LoginDesc) {
    auto& fb = FirebaseSystem::Instance();
    // An empty id or an anonymous account counts as not signed in. Otherwise the age is measured
    // against TimeManager's server time.
    if (fb.FirebaseID().empty() || fb.IsAnonymous())
      lbl_LoginDesc->text = GameTerms::Get("Obj/Set/Describe/Text");
    else
      lbl_LoginDesc->text = SignedInLine(PlayerFirestoreData::FirestoreDataDate(), TimeManager::ServerUtcNow());
  }
  RefreshPlayerID();
}

void Page_Setting::CopyPlayerID() {
  Click();
  Sdk()->CopyText(FirebaseSystem::Instance().FirebaseID());
  engine::Vector3 at = button_Copy ? button_Copy->transform()->position() : engine::Vector3{};
  at.y += UI_TextTip::PartUnits(0.1f);
  if (auto* tips = TextTipSystem::Instance())
    tips->ShowTip(at, GameTerms::Get("Obj/Set/copyid/Title"), TextTipColorType::Yellow);
}

// ordered_json keeps the keys in the order they are written here, where the plain json type would
// sort them. Without player data both payment entries are "0".
std::string Page_Setting::SupportJson() {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["level"] = std::to_string(TaskGoalsManager::Instance()->curLevelIndex);
  j["gems"] = std::to_string(Currencies::Gems());
  j["coins"] = std::to_string(Currencies::Coins());
  PlayerData* p = Player();
  j["pay_orders"] = p ? std::to_string(p->Pay_Orders()) : "0";
  std::string total = "0";
  if (p) {
    // The shortest text that reads back as the same amount, with "." whatever the host's locale.
    const float v = p->Pay_Totals();
    char buf[64];
    // Tries one significant digit, then two, and so on until the text parses back to the same
    // float. 4.99 becomes "5" with one and two digits, which fails, and "4.99" with three, which
    // is kept. Nine digits are enough to tell any two floats apart, so the loop needs no more.
    for (int digits = 1; digits <= 9; ++digits) {
      std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(v));
      if (std::strtof(buf, nullptr) == v) break;
    }
    total = buf;
  }
  j["pay_total"] = total;
  return j.dump();
}

void Page_Setting::OpenLinkOfHelp() {
  Click();
  try {
    Sdk()->HelpEngagement(FirebaseSystem::Instance().FirebaseID(), SupportJson());
  } catch (...) {
    // The form is a courtesy: nothing is shown when it can't be built.
  }
}

void Page_Setting::SetMainIcon() {
  const std::string name = PlayerData::GetLocalPlayerHeadIcon();
  // Looks for the stored name among the sprites of the avatar list. With no match the picture
  // stays as it is; with several the last one wins, as the loop doesn't stop.
  if (playerHeadIcon)
    for (engine::Image* icon : allHeadIcon)
      if (icon && icon->sprite && icon->sprite->name == name) playerHeadIcon->sprite = icon->sprite;
  // The frame and scroll follow the stored name; opening the page never rewrites it, even when no
  // picture matches it.
  SetIconBg(PlaceOf(name).frame);
  if (IconScrollView) IconScrollView->set_verticalNormalizedPosition(PlaceOf(name).scroll);
  RefreshFirestoreDataDate();
}

// Shows the choice at once, then stores the name and only after that asks for the upload, so the
// upload starts with the new name in place. A null sprite counts as the empty name and gets frame
// 0.
void Page_Setting::OnChooseHeadIcon(const std::shared_ptr<engine::Sprite>& sprite) {
  if (playerHeadIcon) playerHeadIcon->sprite = sprite;
  const std::string name = sprite ? sprite->name : "";
  SetIconBg(PlaceOf(name).frame);
  PlayerData::SetLocalPlayerHeadIcon(name);
  if (GameManager::Exists()) GameManager::Instance()->UploadNameOrProfileToCloud();
}

// Shows the one frame at `index` and hides the rest; an index outside the list hides them all.
// PlaceOf returns 0 to 9, so `Bg` needs ten entries in the table's order.
void Page_Setting::SetIconBg(int32_t index) {
  for (size_t i = 0; i < Bg.size(); ++i) Show(Bg[i], static_cast<int32_t>(i) == index);
}

// Only moves the view: a null sprite keeps the current picture and scrolls to 0. Frame, stored
// name and cloud are left alone, unlike in OnChooseHeadIcon.
void Page_Setting::SetIconScrollView(const std::shared_ptr<engine::Sprite>& sprite) {
  if (playerHeadIcon && sprite) playerHeadIcon->sprite = sprite;
  if (IconScrollView) IconScrollView->set_verticalNormalizedPosition(PlaceOf(sprite ? sprite->name : "").scroll);
}

// Asks the mail system to refresh and sets the dot once the first callback runs. The second
// callback is empty, so the dot then keeps its last state.
void Page_Setting::RefreshRedPoint() {
  engine::Ref<Page_Setting> self(this);
  Torvel::Mail::MailSystem::Instance().RefreshMail(
      [self] {
        if (!self) return;
        Show(self->mailRedPoint, !Torvel::Mail::MailSystem::Instance().GetShowEmails().empty());
        UIPanel_TopBanner::RaiseRefreshBanner();
      },
      [] {});
}

void Page_Setting::ChangePlayerName(const std::string& name) {
  if (lbl_PlayerName) lbl_PlayerName->text = name;
}
