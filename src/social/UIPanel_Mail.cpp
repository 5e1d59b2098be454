#include "social/UIPanel_Mail.h"

#include <algorithm>

#include "core/AssetSystem.h"
#include "core/GameTerms.h"
#include "engine/GameObject.h"
#include "engine/prefab/Prefab.h"
#include "engine/Transform.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "ui/UISystem.h"

using Torvel::Mail::MailPtr;
using Torvel::Mail::MailSystem;

void UIPanel_Mail::RegisterScripts() {
  using engine::ScriptRegistry;
  if (ScriptRegistry::Find("UIPanel_Mail")) return;
  ScriptRegistry::Register<UIPanel_Mail>("UIPanel_Mail")
      .Bind("btnClose", &UIPanel_Mail::btnClose)
      .Bind("txtTitle", &UIPanel_Mail::txtTitle)
      .Bind("goMails", &UIPanel_Mail::goMails)
      .Bind("goEmpty", &UIPanel_Mail::goEmpty)
      .Bind("txtEmpty", &UIPanel_Mail::txtEmpty)
      .Bind("rowsRoot", &UIPanel_Mail::rowsRoot);
  ScriptRegistry::Register<Item_Mail>("Item_Mail")
      .Bind("txtDes", &Item_Mail::txtDes)
      .Bind("btnClaim", &Item_Mail::btnClaim)
      .Bind("txtClaim", &Item_Mail::txtClaim);
}

void Item_Mail::Refresh(UIPanel_Mail* panel, const MailPtr& m) {
  mail = m;
  if (txtDes) txtDes->text = GameTerms::Get("Obj/MailBox/SendMessage/Text1");
  if (txtClaim) txtClaim->text = GameTerms::Get("Obj/Chain/PointsRewardButton1");
  if (!btnClaim) return;
  engine::Ref<UIPanel_Mail> p(panel);
  engine::Ref<Item_Mail> self(this);
  btnClaim->onClick.RemoveAllListeners();
  btnClaim->onClick.AddListener([p, self] {
    if (p && self) p->ClaimMail(self->mail, self.get());
  });
}

void UIPanel_Mail::OnInitUI() {
  UIPanelBase::OnInitUI();
  engine::Ref<UIPanel_Mail> self(this);
  if (btnClose)
    btnClose->onClick.AddListener([self] {
      if (self) UISystem::Instance()->HideUI(self.get());
    });
}

engine::Routine UIPanel_Mail::OnShowUI() {
  co_await UIPanelBase::OnShowUI();
  RefreshRows();
}

engine::Routine UIPanel_Mail::OnHideUI() {
  co_await UIPanelBase::OnHideUI();
  for (auto& row : saveItems)
    if (row) engine::Object::Destroy(row->gameObject());
  saveItems.clear();
}

void UIPanel_Mail::RefreshRows() {
  engine::Ref<UIPanel_Mail> self(this);
  MailSystem::Instance().RefreshMail([self] {
    if (!self) return;
    for (auto& row : self->saveItems)
      if (row) engine::Object::Destroy(row->gameObject());
    self->saveItems.clear();
    self->mailList = MailSystem::Instance().GetShowEmails();
    for (auto& m : self->mailList) {
      engine::GameObject* go = AssetSystem::Instance()->Instantiate("Item_Mail", self->rowsRoot);
      if (!go) continue;
      go->set_name("Item_Mail_" + std::to_string(self->saveItems.size() + 1));
      if (auto* row = go->GetComponent<Item_Mail>()) {
        row->Refresh(self.get(), m);
        self->saveItems.emplace_back(row);
      }
    }
    self->ShowView();
  }, nullptr);
  ShowView();
}

void UIPanel_Mail::ShowView() {
  if (txtTitle) txtTitle->text = GameTerms::Get("Obj/Chain/Mailbox");
  if (txtEmpty) txtEmpty->text = GameTerms::Get("Obj/MailBox/NoMail/Text1");
  if (goMails) goMails->SetActive(!saveItems.empty());
  if (goEmpty) goEmpty->SetActive(saveItems.empty());
}

void UIPanel_Mail::ClaimMail(const MailPtr& mail, Item_Mail* row) {
  engine::Ref<UIPanel_Mail> self(this);
  engine::Ref<Item_Mail> r(row);
  // The gift is granted by the mailbox in the frame the cloud confirms; the panel only tidies up.
  MailSystem::Instance().SetMailReceived(mail, [self, r, mail] {
    if (!self) return;
    auto& list = self->mailList;
    list.erase(std::remove(list.begin(), list.end(), mail), list.end());
    auto it = std::find_if(self->saveItems.begin(), self->saveItems.end(), [&](auto& e) { return e.get() == r.get(); });
    if (it != self->saveItems.end()) {
      if (*it) engine::Object::Destroy((*it)->gameObject());
      self->saveItems.erase(it);
    }
    self->ShowView();
    // The settings page's mail red point follows a claim.
    if (auto& cb = MailSystem::Instance().newMailTipCB) cb();
  }, nullptr);
}
