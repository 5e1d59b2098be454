/*
 * Links an item button to the tip that suits its item. RefreshPrefabName looks up the definition
 * and installs a click handler, which runs ShowTipBtnClick, and that calls ItemTips::Open to
 * choose the panel by window type. Bind does the same setup for a bare button, without a host
 * panel.
 */
#include "board/panels/ShowItemInfo.h"

#include <mutex>

#include "board/model/MergeItemDefinition.h"
#include "board/panels/BoardPanelLinks.h"
#include "board/panels/ItemTipData.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/prefab/Prefab.h"
#include "engine/ui/Selectable.h"
#include "ui/UISystem.h"

namespace ItemTips {

// Returns false, opening nothing, when the window type has no tip. showBuy reaches only the
// universal tip, and freshId only the universal and count tips.
bool Open(const MergeItemDefinition& def, bool showBuy, bool freshId) {
  UISystem* ui = UISystem::Instance();
  const std::string& n = def.PrefabName;
  switch (def.WindowType) {
    case MergeItemWindowType::universal:
      ui->ShowUI(std::make_shared<UIPanelData_ShowTip>(n, showBuy), freshId);
      return true;
    case MergeItemWindowType::count:
      ui->ShowUI(std::make_shared<UIPanelData_ShowCountTip>(n), freshId);
      return true;
    case MergeItemWindowType::output:
      ui->ShowUI(std::make_shared<UIPanelData_ShowOutputTip>(n));
      return true;
    case MergeItemWindowType::special:
      ui->ShowUI(std::make_shared<UIPanelData_ShowSpecialTip>(n));
      return true;
    case MergeItemWindowType::rare:
      ui->ShowUI(std::make_shared<UIPanelData_ShowRareTip>(n));
      return true;
    default:
      return false;
  }
}

}  // namespace ItemTips

void ShowItemInfo::Bind(engine::Button* button, const std::string& itemName, bool canBuy) {
  if (!button) return;
  auto* info = button->gameObject()->GetComponent<ShowItemInfo>();
  if (!info) info = button->gameObject()->AddComponent<ShowItemInfo>();
  // With a null host, a click through this path never hides the panel that holds the button.
  info->RefreshPrefabName(itemName, nullptr, canBuy);
}

void ShowItemInfo::RefreshPrefabName(const std::string& prefabName, UIPanelBase* hostPanel, bool buy) {
  curPanel = hostPanel;
  showBuy = buy;
  std::shared_ptr<MergeItemDefinition> def = MergeItemDefinition::Find(prefabName);
  if (!Icon_Lightning)
    if (engine::Transform* t = transform()->Find("Icon_Lightning")) Icon_Lightning = t->gameObject();
  if (Icon_Lightning) Icon_Lightning->SetActive(def && def->NeedEnergy);
  auto* btn = gameObject()->GetComponent<engine::Button>();
  if (!btn || !def) return;
  // A reused button would otherwise gather handlers and open tips for earlier items too. This also
  // drops click handlers that other code put on the button, so those must be added afterwards.
  btn->onClick.RemoveAllListeners();
  // The handler checks this reference before use, as the component may be destroyed before a
  // click; the captured definition stays alive through its shared pointer.
  engine::Ref<ShowItemInfo> self(this);
  btn->onClick.AddListener([self, def] {
    if (self) self->ShowTipBtnClick(def);
  });
}

void ShowItemInfo::ShowTipBtnClick(const std::shared_ptr<MergeItemDefinition>& def) {
  if (!def) return;
  auto& links = BoardPanelLinks::Get();
  // No tip opens while this tutorial runs. The name source is an optional callback, so it is
  // tested before it is called.
  if (links.currentTutorialName && links.currentTutorialName() == "KivAdventure1") return;
  ItemTips::Open(*def, showBuy, true);
  std::vector<UIPanelBase*> open;
  static const std::vector<std::string> kTips = {"UIPanel_ShowTip", "UIPanel_ShowCountTip", "UIPanel_ShowOutputTip",
                                                 "UIPanel_ShowSpecialTip", "UIPanel_ShowRareTip"};
  // The host panel is hidden only when more than two of these tips are listed as open: two leave
  // it in place, three hide it.
  if (UISystem::Instance()->TryGetUIList(kTips, open) && open.size() > 2 && curPanel)
    UISystem::Instance()->HideUI(curPanel.get());
}

void ShowItemInfo::Register() {
  static std::once_flag once;
  std::call_once(once, [] { engine::ScriptRegistry::Register<ShowItemInfo>("ShowItemInfo"); });
}
