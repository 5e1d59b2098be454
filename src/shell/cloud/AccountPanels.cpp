/*
 * Runs three popups: a message box, the account panel and the e-mail sign-in panel. FirebaseSystem
 * holds the sign-in state, and the account panel reads it again on each Refresh instead of keeping
 * a copy. A provider button starts a sign-in or sign-out whose result comes back to static
 * callbacks; these look up the open panel through Shown(), because it may have been closed in the
 * meantime. A successful sign-in is passed to CloudSystem before the panel is redrawn. Handlers
 * added in OnInitUI stay for the panel's life, while those set on each show or refresh go through
 * Bind.
 */
#include "shell/cloud/AccountPanels.h"

#include "core/GameTerms.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/prefab/Prefab.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Selectable.h"
#include "game/GameManager.h"
#include "game/TimeManager.h"
#include "sdk/FirebaseSystem.h"
#include "sdk/NuvaSdk.h"
#include "sdk/NuvaSdkBase.h"
#include "sdk/SaveUtils.h"
#include "shell/cloud/CloudSystem.h"
#include "shell/cloud/PlayerFirestoreData.h"
#include "ui/TextTipSystem.h"
#include "ui/UISystem.h"

namespace {
using Torvel::Firebase::FirebaseSystem;
FirebaseSystem& FB() {
  return FirebaseSystem::Instance();
}

// A missing label is skipped, so a panel without it still fills its other texts.
void SetTerm(engine::Text* t, const std::string& term) {
  if (t) t->text = GameTerms::Get(term);
}
// Switches the game object that holds the component, not just the component itself.
void ShowObject(engine::Component* c, bool on) {
  if (c) c->gameObject()->SetActive(on);
}
// One handler per button, replacing any earlier one.
void Bind(engine::Button* b, std::function<void()> fn) {
  if (!b) return;
  // Refresh and the e-mail panel's OnShowUI bind the same buttons on each run. Without this
  // clearing, a third Refresh would leave three handlers and one click would save three times. It
  // also drops listeners added elsewhere, so keep Bind away from buttons wired in OnInitUI.
  b->onClick.RemoveAllListeners();
  b->onClick.AddListener(std::move(fn));
}
// Places the tip 80 units above the component. With no component it is still shown, counted from a
// default position.
void TipAbove(engine::Component* c, const std::string& term, TextTipColorType color) {
  engine::Vector3 at = c ? c->transform()->position() : engine::Vector3{};
  at.y += 80;
  TextTipSystem::Instance()->ShowTip(at, GameTerms::Get(term), color);
}
// A Firebase link alone is not enough: an anonymous session is left out, so the panel treats it as
// unbound.
bool SignedInWithAccount() {
  return FB().IsFirebaseLinked() && !FB().IsAnonymous();
}
// The title is a term to look up, while the body is shown as passed, which lets FailCallBack put
// in a ready-made message.
void OpenTip(const std::string& titleTerm, const std::string& body, std::function<void()> ok = nullptr) {
  UISystem::Instance()->ShowUI(
      std::make_shared<UIPanelData_LoginTip>(GameTerms::Get(titleTerm), body, GameTerms::Get("Obj/Chain/CunDangButton"),
                                             std::move(ok)),
      true);
}
// Text made only of blanks gives an empty string. Otherwise both ends are inclusive, hence the +
// 1: for " ab " a is 1 and b is 2, so two characters are kept.
std::string Trimmed(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}
}  // namespace

void RegisterAccountPanels() {
  using engine::ScriptRegistry;
  // One panel stands for all three: once it is found, a repeated call registers nothing again.
  if (ScriptRegistry::Find("UIPanel_AccountLogin")) return;
  ScriptRegistry::Register<UIPanel_LoginTip>("UIPanel_LoginTip")
      .Bind("btn_Close", &UIPanel_LoginTip::btn_Close)
      .Bind("btn_OK", &UIPanel_LoginTip::btn_OK)
      .Bind("lbl_Title", &UIPanel_LoginTip::lbl_Title)
      .Bind("lbl_Body", &UIPanel_LoginTip::lbl_Body)
      .Bind("lbl_OK", &UIPanel_LoginTip::lbl_OK);
  ScriptRegistry::Register<UIPanel_AccountLogin>("UIPanel_AccountLogin")
      .Bind("btn_Close", &UIPanel_AccountLogin::btn_Close)
      .Bind("btn_Copy", &UIPanel_AccountLogin::btn_Copy)
      .Bind("lbl_Title", &UIPanel_AccountLogin::lbl_Title)
      .Bind("lbl_Account", &UIPanel_AccountLogin::lbl_Account)
      .Bind("lbl_LoginState", &UIPanel_AccountLogin::lbl_LoginState)
      .Bind("btnGrid", &UIPanel_AccountLogin::btnGrid)
      .Bind("btn_Google", &UIPanel_AccountLogin::btn_Google)
      .Bind("lbl_Google", &UIPanel_AccountLogin::lbl_Google)
      .Bind("btn_Apple", &UIPanel_AccountLogin::btn_Apple)
      .Bind("lbl_Apple", &UIPanel_AccountLogin::lbl_Apple)
      .Bind("btn_gameCenter", &UIPanel_AccountLogin::btn_gameCenter)
      .Bind("lbl_gameCenter", &UIPanel_AccountLogin::lbl_gameCenter)
      .Bind("btn_Facebook", &UIPanel_AccountLogin::btn_Facebook)
      .Bind("lbl_Facebook", &UIPanel_AccountLogin::lbl_Facebook)
      .Bind("btn_Email", &UIPanel_AccountLogin::btn_Email)
      .Bind("lbl_Email", &UIPanel_AccountLogin::lbl_Email)
      .Bind("btn_Save", &UIPanel_AccountLogin::btn_Save)
      .Bind("lbl_Save", &UIPanel_AccountLogin::lbl_Save)
      .Bind("btn_Recovery", &UIPanel_AccountLogin::btn_Recovery)
      .Bind("lbl_Recovery", &UIPanel_AccountLogin::lbl_Recovery);
  ScriptRegistry::Register<UIPanel_EmailLogin>("UIPanel_EmailLogin")
      .Bind("btn_Close", &UIPanel_EmailLogin::btn_Close)
      .Bind("btn_login", &UIPanel_EmailLogin::btn_login)
      .Bind("lbl_Title", &UIPanel_EmailLogin::lbl_Title)
      .Bind("lbl_Email", &UIPanel_EmailLogin::lbl_Email)
      .Bind("lbl_Password", &UIPanel_EmailLogin::lbl_Password)
      .Bind("lbl_login", &UIPanel_EmailLogin::lbl_login)
      .Bind("input_Email", &UIPanel_EmailLogin::input_Email)
      .Bind("input_Password", &UIPanel_EmailLogin::input_Password);
}

// --- message box ---------------------------------------------------------------------------------

void UIPanel_LoginTip::OnInitUI() {
  UIPanelBase::OnInitUI();
  // The listeners capture this Ref and test it before use, rather than trusting a raw this pointer
  // at click time.
  engine::Ref<UIPanel_LoginTip> self(this);
  if (btn_Close)
    btn_Close->onClick.AddListener([self] {
      if (self) UISystem::Instance()->HideUI(self.get());
    });
  if (btn_OK)
    btn_OK->onClick.AddListener([self] {
      if (self) self->OnOK();
    });
}

engine::Routine UIPanel_LoginTip::OnShowUI() {
  auto data = std::dynamic_pointer_cast<UIPanelData_LoginTip>(UIPanelData);
  // Set even when the cast fails, so the OK action of an earlier request cannot run for this one.
  // The texts, in contrast, are left as they were in that case.
  okCB = data ? data->OkCB : nullptr;
  if (data) {
    if (lbl_Title) lbl_Title->text = data->titleStr;
    if (lbl_Body) lbl_Body->text = data->bodyStr;
    if (lbl_OK) lbl_OK->text = data->btnStr;
  }
  co_await UIPanelBase::OnShowUI();
}

void UIPanel_LoginTip::OnOK() {
  // Moved to a local so that the action runs at most once per show, and so that a change to okCB
  // during the call cannot destroy the function being run.
  std::function<void()> ok = std::move(okCB);
  // A moved-from std::function has no specified content, so it is emptied explicitly.
  okCB = nullptr;
  if (ok) ok();
  UISystem::Instance()->HideUI(this);
}

// --- account panel -------------------------------------------------------------------------------

UIPanel_AccountLogin* UIPanel_AccountLogin::Shown() {
  // Stays null when no open panel is found; callbacks that arrive after closing use that to skip
  // their redraw.
  UIPanel_AccountLogin* p = nullptr;
  return UISystem::Instance()->TryGetUIOnlyOpen("UIPanel_AccountLogin", p) ? p : nullptr;
}

// Picks the largest unit that reaches 1 and rounds down: 26 hours gives 1 day, 90 minutes gives 1
// hour, 59 seconds gives "just now". A negative age, from a save date ahead of the clock, fails
// all three tests and also gives "just now".
std::string UIPanel_AccountLogin::AgeText(const engine::TimeSpan& age) {
  if (age.TotalDays() >= 1) return GameTerms::Format("Obj/Cloud/Text_d", std::to_string(age.Days()));
  if (age.TotalHours() >= 1)
    return GameTerms::Format("Obj/Cloud/Text_h", std::to_string(static_cast<int>(age.TotalHours())));
  if (age.TotalMinutes() >= 1)
    return GameTerms::Format("Obj/Cloud/Text_m", std::to_string(static_cast<int>(age.TotalMinutes())));
  return GameTerms::Get("Obj/Account/JustNow");
}

void UIPanel_AccountLogin::OnInitUI() {
  UIPanelBase::OnInitUI();
  engine::Ref<UIPanel_AccountLogin> self(this);
  if (btn_Close)
    btn_Close->onClick.AddListener([self] {
      if (self) UISystem::Instance()->HideUI(self.get());
    });
  if (btn_Copy)
    btn_Copy->onClick.AddListener([self] {
      if (self) self->OnCopy();
    });
  // Wires one button for both directions. The link state is asked at click time, so the same
  // handler signs in or out as the state changes. A provider that is linked but may not be
  // unlinked ignores the click.
  auto provider = [](engine::Button* b, std::function<bool()> linked, std::function<bool()> canUnlink,
                     std::function<void()> signIn, std::function<void()> signOut) {
    if (!b) return;
    // Captures by copy, because the four functions are parameters that are gone by the time of a
    // click.
    b->onClick.AddListener([=] {
      if (!linked())
        signIn();
      else if (canUnlink())
        signOut();
    });
  };
  provider(
      btn_Google, [] { return FB().IsGooglePlayGamesLinked(); }, [] { return FB().CanUnlinkGooglePlayGames(); },
      [] { FB().SignIn_WithGooglePlayGames(SuccessCallBack, FailCallBack); },
      [] { FB().SignOut_WithGooglePlayGames(SignOutSuccessCallBack, SignOutFailCallBack); });
  provider(
      btn_Apple, [] { return FB().IsAppleLinked(); }, [] { return FB().CanUnlinkApple(); },
      [] { FB().SignIn_WithApple(SuccessCallBack, FailCallBack); },
      [] { FB().SignOut_WithApple(SignOutSuccessCallBack, SignOutFailCallBack); });
  provider(
      btn_gameCenter, [] { return FB().IsGameCenterLinked(); }, [] { return FB().CanUnlinkGameCenter(); },
      [] { FB().SignIn_WithGameCenter(SuccessCallBack, FailCallBack); },
      [] { FB().SignOut_WithGameCenter(SignOutSuccessCallBack, SignOutFailCallBack); });
  provider(
      btn_Facebook, [] { return FB().IsFacebookLinked(); }, [] { return FB().CanUnlinkFacebook(); },
      [] { FB().SignIn_WithFackbook(SuccessCallBack, FailCallBack); },
      [] { FB().SignOut_WithFackbook(SignOutSuccessCallBack, SignOutFailCallBack); });
  // E-mail is wired apart from the others because it first needs an address and a password, which
  // another panel collects.
  if (btn_Email)
    btn_Email->onClick.AddListener([self] {
      if (self) self->OnEmail();
    });
}

engine::Routine UIPanel_AccountLogin::OnShowUI() {
  // Runs before the base routine, so the texts are already set when that begins.
  Refresh();
  co_await UIPanelBase::OnShowUI();
}

// Redraws everything from the current state, so it can be called at any time. There are three
// cases: a signed-in account; no Firebase link but an ID remembered from before; and the rest,
// shown as unbound, which includes an anonymous session.
void UIPanel_AccountLogin::Refresh() {
  SetTerm(lbl_Title, "Obj/Account/Title");
  const std::string cached = FB().LastCache_FirebaseID();
  if (SignedInWithAccount()) {
    if (lbl_Account) lbl_Account->text = "ID:" + FB().FirebaseID();
    ShowObject(btn_Copy, true);
    const engine::DateTimeOffset saved = PlayerFirestoreData::FirestoreDataDate();
    if (lbl_LoginState) {
      // MinValue marks that no save date is known. Without this test the line would show an
      // enormous number of days.
      if (saved == engine::DateTimeOffset::MinValue()) {
        lbl_LoginState->text = "";
      } else {
        // Both sides are UTC ticks, so the time zone of the device does not change the age.
        engine::TimeSpan age(TimeManager::UtcNow().UtcTicks() - saved.UtcTicks());
        lbl_LoginState->text = "( " + GameTerms::Get("Obj/Account/CloudSaveTitle") + AgeText(age) + " )";
        lbl_LoginState->color = engine::Color(0.5843f, 0.6549f, 0.7137f, 1);
      }
    }
  } else if (!FB().IsFirebaseLinked() && !cached.empty()) {
    // The remembered ID stays visible and can be copied although no account is signed in; the red
    // state line marks the difference.
    if (lbl_Account) lbl_Account->text = "ID:" + cached;
    ShowObject(btn_Copy, true);
    if (lbl_LoginState) {
      lbl_LoginState->text = "( " + GameTerms::Get("Obj/Chain/WatchVideo_Text6") + " )";
      lbl_LoginState->color = engine::Color(0.6902f, 0.0078f, 0.2118f, 1);
    }
  } else {
    ShowObject(btn_Copy, false);
    SetTerm(lbl_Account, "Obj/Account/Unbound");
    if (lbl_LoginState) lbl_LoginState->text = "";
  }

  const std::string tied = "(" + GameTerms::Get("Obj/Chain/SignSuccessButton") + ")";
  // A linked provider shows the account's display name followed by the tied mark. If the name is
  // empty, the provider's own term takes its place, so the button is not left with the mark alone.
  auto label = [&](engine::Text* l, const char* term, bool linked, const char* providerId) {
    if (!l) return;
    l->text = GameTerms::Get(term);
    if (!linked) return;
    std::string name = FB().GetProviderLinkedDisplayName(providerId);
    l->text = (name.empty() ? GameTerms::Get(term) : name) + tied;
  };
  ShowObject(btn_Google, true);
  // Apple and Game Center are hidden on each refresh even though their handlers are wired, and
  // their labels are not filled below.
  ShowObject(btn_Apple, false);
  ShowObject(btn_gameCenter, false);
  label(lbl_Google, "Obj/Account/Google", FB().IsGooglePlayGamesLinked(), Torvel::NuvaSdkBase::kPlayGamesProviderId);
  label(lbl_Facebook, "Obj/Account/Fb", FB().IsFacebookLinked(), Torvel::NuvaSdkBase::kFacebookProviderId);
  label(lbl_Email, "Obj/Account/Email", FB().IsEmailLinked(), Torvel::NuvaSdkBase::kPasswordProviderId);
  // Visibility and label lengths may just have changed, so the grid is laid out now instead of in
  // a later layout pass.
  if (btnGrid) engine::LayoutRebuilder::ForceRebuildLayoutImmediate(btnGrid);

  SetTerm(lbl_Save, "Obj/Account/Save");
  SetTerm(lbl_Recovery, "Obj/Account/Eecovery");
  engine::Ref<UIPanel_AccountLogin> self(this);
  Bind(btn_Save, [self] {
    if (self) self->OnSave();
  });
  Bind(btn_Recovery, [self] {
    if (self) self->OnRecovery();
  });
}

void UIPanel_AccountLogin::OnSave() {
  // When uploading is not allowed the click does nothing at all: no local save and no tip.
  if (!FB().CanUploadCloudData()) return;
  GameManager::Instance()->SavePlayerDataAndUploadCloud();
  Refresh();
}

// Needs a signed-in account; a remembered ID or an anonymous session only gets the yellow tip.
void UIPanel_AccountLogin::OnRecovery() {
  if (SignedInWithAccount())
    CloudSystem::Instance()->RecoveryFirestorePlayerData();
  else
    TipAbove(btn_Recovery, "Obj/Account/Unbound", TextTipColorType::Yellow);
}

void UIPanel_AccountLogin::OnCopy() {
  // Follows the choice made in Refresh, so the copied ID matches the one on screen.
  std::string id = SignedInWithAccount() ? FB().FirebaseID() : FB().LastCache_FirebaseID();
  if (!id.empty())
    if (auto* sdk = Torvel::NuvaSdk::Instance()) sdk->CopyText(id);
  TipAbove(btn_Copy, "Obj/Set/copyid/Title", TextTipColorType::Yellow);
}

void UIPanel_AccountLogin::OnEmail() {
  if (!FB().IsEmailLinked()) {
    // The shared callbacks are wrapped here because a success must also close the e-mail panel. A
    // failure leaves it open for another try.
    UISystem::Instance()->ShowUI(std::make_shared<UIPanelData_EmailLogin>(
        [](const std::string& result) {
          SuccessCallBack(result);
          UISystem::Instance()->HideUI("UIPanel_EmailLogin");
          // Redraws for each result, since SuccessCallBack returns without a redraw for
          // "DownloadCloudDataForce" and "NeedCheckCloudData".
          if (auto* p = Shown()) p->Refresh();
        },
        [](const std::string& result, const std::string& message) { FailCallBack(result, message); }));
  } else if (FB().CanUnlinkEmail()) {
    FB().SignOut_WithEmail(SignOutSuccessCallBack, SignOutFailCallBack);
  }
}

// The result text picks the path. A forced download returns early, so the
// JustifyFirestorePlayerData step is not run on top of it.
void UIPanel_AccountLogin::SuccessCallBack(const std::string& result) {
  if (result == "DownloadCloudDataForce") {
    CloudSystem::Instance()->ForceDownloadCloudData();
    return;
  }
  CloudSystem::Instance()->JustifyFirestorePlayerData(false);
  if (result != "NeedCheckCloudData")
    if (auto* p = Shown()) p->Refresh();
}

void UIPanel_AccountLogin::FailCallBack(const std::string& result, const std::string& message) {
  // Failures that arrive after the panel was closed are dropped, so no message box appears over
  // another screen.
  if (!Shown()) return;
  if (result == "ChangeAccountManual") {
    // Asks before switching: OK relinks the provider chosen last with these same two callbacks, so
    // a further failure comes back here. Closing the box drops the request.
    UISystem::Instance()->ShowUI(std::make_shared<UIPanelData_LoginTip>(
                                     GameTerms::Get("Obj/AccountError/Tips2"), GameTerms::Get("Obj/AccountError/Tips4"),
                                     GameTerms::Get("Obj/Chain/CunDangButton"),
                                     [] { FB().RelinkLastChooseProvider(SuccessCallBack, FailCallBack); }),
                                 true);
    return;
  }
  OpenTip("Obj/AccountError/Tips1", message + " (" + result + ")");
}

void UIPanel_AccountLogin::SignOutSuccessCallBack(const std::string&) {
  if (auto* p = Shown()) {
    // Redrawn before the tip, so the buttons already show the new link state when it appears.
    p->Refresh();
    TipAbove(p->lbl_LoginState, "Obj/Account/Unboundsuccess", TextTipColorType::Green);
  }
}

void UIPanel_AccountLogin::SignOutFailCallBack(const std::string&, const std::string&) {
  if (auto* p = Shown()) {
    // A failed sign-out redraws too, which brings the labels back in line with FirebaseSystem.
    p->Refresh();
    TipAbove(p->lbl_LoginState, "Obj/Account/Unboundfailed", TextTipColorType::Red);
  }
}

// --- e-mail panel --------------------------------------------------------------------------------

void UIPanel_EmailLogin::OnInitUI() {
  UIPanelBase::OnInitUI();
  engine::Ref<UIPanel_EmailLogin> self(this);
  if (btn_Close)
    btn_Close->onClick.AddListener([self] {
      if (self) UISystem::Instance()->HideUI(self.get());
    });
}

engine::Routine UIPanel_EmailLogin::OnShowUI() {
  // Null if the request has another type; OnLogin then does nothing.
  data = std::dynamic_pointer_cast<UIPanelData_EmailLogin>(UIPanelData);
  engine::Ref<UIPanel_EmailLogin> self(this);
  Bind(btn_login, [self] {
    if (self) self->OnLogin();
  });
  SetTerm(lbl_Title, "Obj/Account/Email");
  SetTerm(lbl_Email, "Obj/Account/Emailtitle");
  // SetTerm accepts a missing label, but the input field itself has to be tested before its
  // placeholder can be read.
  if (input_Email && input_Email->placeholder) SetTerm(input_Email->placeholder, "Obj/AccountEmail/account");
  SetTerm(lbl_Password, "Obj/Account/Password");
  if (input_Password && input_Password->placeholder) SetTerm(input_Password->placeholder, "Obj/AccountEmail/Password");
  SetTerm(lbl_login, "Obj/Account/Signin");
  // Offers the address typed at the last attempt; the password field is not prefilled.
  if (input_Email && SaveUtils::HasKey(kLastEmail)) input_Email->set_text(SaveUtils::GetString(kLastEmail, ""));
  co_await UIPanelBase::OnShowUI();
}

void UIPanel_EmailLogin::OnLogin() {
  if (!data || !input_Email || !input_Password) return;
  const std::string email = input_Email->text(), password = input_Password->text();
  // Trimming only serves the test for blank input. Both texts are passed on exactly as typed.
  if (Trimmed(email).empty() || Trimmed(password).empty()) return;
  // Stored before the result is known, so the address is offered again even after a failed
  // attempt.
  SaveUtils::SetString(kLastEmail, email);
  FB().SignIn_WithEmail(email, password, data->successCallBack, data->failCallBack);
}
