#pragma once
#include <vector>

#include "engine/Object.h"
#include "social/MailSystem.h"
#include "ui/UIPanelBase.h"

namespace engine {
class Button;
class Text;
class Transform;
class GameObject;
class RecycleListView;
}  // namespace engine

class UIPanel_Mail;

// One mail row: the same texts for every mail and a claim button.
class Item_Mail : public engine::MonoBehaviour {
 public:
  engine::Text* txtDes = nullptr;
  engine::Button* btnClaim = nullptr;
  engine::Text* txtClaim = nullptr;
  Torvel::Mail::MailPtr mail;
  void Refresh(UIPanel_Mail* panel, const Torvel::Mail::MailPtr& mail);
};

// The mailbox list: one row per mail to show, scrolled inside the window; rows are made only for
// the mails in view and reused as the list scrolls (and from one show to the next). A confirmed
// claim grants the gift (granted by the mailbox in the frame the cloud confirms) and takes the
// row away.
class UIPanel_Mail : public UIPanelBase {
 public:
  engine::Button* btnClose = nullptr;
  engine::Text* txtTitle = nullptr;
  engine::GameObject* goMails = nullptr;
  engine::GameObject* goEmpty = nullptr;
  engine::Text* txtEmpty = nullptr;
  engine::Transform* rowsRoot = nullptr;

  std::vector<Torvel::Mail::MailPtr> mailList;
  // The rows made so far, in the order they were made (the list reuses them).
  std::vector<engine::Ref<Item_Mail>> saveItems;

  static void RegisterScripts();
  void OnInitUI() override;
  engine::Routine OnShowUI() override;
  engine::Routine OnHideUI() override;
  void ClaimMail(const Torvel::Mail::MailPtr& mail, Item_Mail* row);

 private:
  void RefreshRows();
  void ShowView();
  engine::GameObject* Cell(int32_t index, engine::GameObject* reuse);
  engine::RecycleListView* list_ = nullptr;
};
