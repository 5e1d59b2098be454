/*
 * Declares three popup panels and the request objects that open two of them. A caller builds a
 * request with its texts or callbacks and gives it to UISystem, and the panel picks it up in
 * OnShowUI. The account panel needs no request of its own type; it opens the other two for e-mail
 * sign-in and for failures.
 */
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/Component.h"
#include "engine/DateTime.h"
#include "engine/Routine.h"
#include "ui/UIPanelBase.h"
#include "ui/UI_InputText.h"

namespace engine {
class Button;
class Text;
class Transform;
class RectTransform;
}  // namespace engine

// The request of the small message box: title, body, button text and what OK runs.
class UIPanelData_LoginTip : public UIPanelDataBase {
 public:
  // The panel name and the popup layer are fixed here. The texts are displayed as given, so
  // callers translate them first. Without an ok function the button just closes the box.
  UIPanelData_LoginTip(std::string title, std::string body, std::string btn, std::function<void()> ok = nullptr)
      : UIPanelDataBase("UIPanel_LoginTip", UIShowLayer::Popup),
        titleStr(std::move(title)),
        bodyStr(std::move(body)),
        btnStr(std::move(btn)),
        OkCB(std::move(ok)) {}
  std::string titleStr, bodyStr, btnStr;
  std::function<void()> OkCB;
};

// Shows one request at a time; each show replaces the pending OK action.
class UIPanel_LoginTip : public UIPanelBase {
 public:
  engine::Button *btn_Close = nullptr, *btn_OK = nullptr;
  engine::Text *lbl_Title = nullptr, *lbl_Body = nullptr, *lbl_OK = nullptr;
  // Taken from the request on each show and emptied when OK is pressed.
  std::function<void()> okCB;
  void OnInitUI() override;
  engine::Routine OnShowUI() override;
  void OnOK();
};

// Ties the account to sign-in providers, shows the account and the age of the last cloud save, saves
// to the cloud at once and gets the cloud copy back.
class UIPanel_AccountLogin : public UIPanelBase {
 public:
  // The widget pointers here are bound by name in RegisterAccountPanels. They start as null, and
  // the code tests them before use.
  engine::Button *btn_Close = nullptr, *btn_Copy = nullptr;
  engine::Text *lbl_Title = nullptr, *lbl_Account = nullptr, *lbl_LoginState = nullptr;
  engine::RectTransform* btnGrid = nullptr;
  engine::Button *btn_Google = nullptr, *btn_Apple = nullptr, *btn_gameCenter = nullptr, *btn_Facebook = nullptr,
                 *btn_Email = nullptr;
  engine::Text *lbl_Google = nullptr, *lbl_Apple = nullptr, *lbl_gameCenter = nullptr, *lbl_Facebook = nullptr,
               *lbl_Email = nullptr;
  engine::Button *btn_Save = nullptr, *btn_Recovery = nullptr;
  engine::Text *lbl_Save = nullptr, *lbl_Recovery = nullptr;

  void OnInitUI() override;
  engine::Routine OnShowUI() override;
  void Refresh();

  // The age of a save for the state line: days, hours, minutes or "just now".
  static std::string AgeText(const engine::TimeSpan& age);

  // Static, so they can be handed to FirebaseSystem without tying a pending sign-in to one panel
  // object.
  static void SuccessCallBack(const std::string& result);
  static void FailCallBack(const std::string& result, const std::string& message);
  static void SignOutSuccessCallBack(const std::string& result);
  static void SignOutFailCallBack(const std::string& result, const std::string& message);
  static UIPanel_AccountLogin* Shown();

  void OnSave();
  void OnRecovery();
  void OnCopy();
  void OnEmail();
};

// Carries the callbacks into the e-mail panel, which passes them on to the sign-in call unchanged.
class UIPanelData_EmailLogin : public UIPanelDataBase {
 public:
  UIPanelData_EmailLogin(std::function<void(const std::string&)> ok,
                         std::function<void(const std::string&, const std::string&)> fail)
      : UIPanelDataBase("UIPanel_EmailLogin", UIShowLayer::Popup),
        successCallBack(std::move(ok)),
        failCallBack(std::move(fail)) {}
  std::function<void(const std::string&)> successCallBack;
  std::function<void(const std::string&, const std::string&)> failCallBack;
};

class UIPanel_EmailLogin : public UIPanelBase {
 public:
  // Key of the stored address; renaming it loses what players have already saved.
  static constexpr const char* kLastEmail = "last_input_email_address";
  engine::Button *btn_Close = nullptr, *btn_login = nullptr;
  engine::Text *lbl_Title = nullptr, *lbl_Email = nullptr, *lbl_Password = nullptr, *lbl_login = nullptr;
  UI_InputText *input_Email = nullptr, *input_Password = nullptr;
  // Shared ownership keeps the callbacks alive for as long as the panel may still start a sign-in.
  std::shared_ptr<UIPanelData_EmailLogin> data;

  void OnInitUI() override;
  engine::Routine OnShowUI() override;
  void OnLogin();
};

// A second call does nothing.
void RegisterAccountPanels();
