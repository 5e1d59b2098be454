#include "social/UIPanel_Mail.h"

#include <algorithm>

#include "core/AssetSystem.h"
#include "core/GameTerms.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/prefab/Prefab.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RecycleListView.h"
#include "engine/ui/ScrollRect.h"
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
  if (!goMails) return;
  list_ = goMails->GetComponent<engine::RecycleListView>();
  if (!list_) list_ = goMails->AddComponent<engine::RecycleListView>();
  list_->scroll = goMails->GetComponent<engine::ScrollRect>();
  list_->spacing = 16;
  list_->count = [this] { return static_cast<int32_t>(mailList.size()); };
  list_->size = [](int32_t) { return 170.0f; };
  list_->cell = [this](int32_t i, engine::GameObject* reuse) { return Cell(i, reuse); };
}

engine::GameObject* UIPanel_Mail::Cell(int32_t index, engine::GameObject* reuse) {
  engine::GameObject* go = reuse;
  if (!go) {
    go = AssetSystem::Instance()->Instantiate("Item_Mail", rowsRoot);
    if (!go) return nullptr;
    if (auto* row = go->GetComponent<Item_Mail>()) saveItems.emplace_back(row);
  }
  go->set_name("Item_Mail_" + std::to_string(index + 1));
  if (auto* row = go->GetComponent<Item_Mail>()) row->Refresh(this, mailList[static_cast<size_t>(index)]);
  return go;
}

engine::Routine UIPanel_Mail::OnShowUI() {
  co_await UIPanelBase::OnShowUI();
  RefreshRows();
}

engine::Routine UIPanel_Mail::OnHideUI() {
  co_await UIPanelBase::OnHideUI();
  // The rows stay with the pooled panel for its next show, put away by the list.
  mailList.clear();
  if (list_) list_->Reload(false);
}

void UIPanel_Mail::RefreshRows() {
  engine::Ref<UIPanel_Mail> self(this);
  MailSystem::Instance().RefreshMail(
      [self] {
        if (!self) return;
        self->mailList = MailSystem::Instance().GetShowEmails();
        // Shown first, so the list knows its view's height when it lays the rows.
        self->ShowView();
        if (self->list_) self->list_->Reload(false);
      },
      nullptr);
  ShowView();
}

void UIPanel_Mail::ShowView() {
  if (txtTitle) txtTitle->text = GameTerms::Get("Obj/Chain/Mailbox");
  if (txtEmpty) txtEmpty->text = GameTerms::Get("Obj/MailBox/NoMail/Text1");
  // The rows are made as the list shows them, so the mails decide which root shows.
  if (goMails) goMails->SetActive(!mailList.empty());
  if (goEmpty) goEmpty->SetActive(mailList.empty());
}

void UIPanel_Mail::ClaimMail(const MailPtr& mail, Item_Mail* row) {
  (void)row;  // rows are reused: the mail names what to take away
  engine::Ref<UIPanel_Mail> self(this);
  // The gift is granted by the mailbox in the frame the cloud confirms; the panel only tidies up.
  MailSystem::Instance().SetMailReceived(
      mail,
      [self, mail] {
        if (!self) return;
        auto& list = self->mailList;
        list.erase(std::remove(list.begin(), list.end(), mail), list.end());
        // The rows below move up; the reader keeps their place.
        self->ShowView();
        if (self->list_) self->list_->Reload(true);
        // The settings page's mail red point follows a claim.
        if (auto& cb = MailSystem::Instance().newMailTipCB) cb();
      },
      nullptr);
}
