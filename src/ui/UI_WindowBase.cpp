#include "ui/UI_WindowBase.h"

#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "ui/UI_Manager.h"

namespace TorvelCore {

void UI_WindowBase::Show() {
  gameObject()->SetActive(true);
  OnShow();
}

void UI_WindowBase::Hide() {
  OnHide();
  gameObject()->SetActive(false);
}

void UI_WindowBase::Close(bool) {
  OnClose();
  // The registry holds no windows here, so a window closes itself.
  if (!UI_Manager::Instance()->RemoveWindowByObj(gameObject(), true)) engine::Object::Destroy(gameObject());
}

void MainWindow::ShowLog(const std::string& content) {
  engine::Debug::Log("[ MainWindow:]" + content);
}

void UI_ReferenceImage::Start() {
  gameObject()->SetActive(false);
}

}  // namespace TorvelCore
