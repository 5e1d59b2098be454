#pragma once
#include <memory>
#include <string>

#include "engine/Component.h"
#include "engine/Object.h"

namespace engine {
class Button;
class GameObject;
}  // namespace engine
class UIPanelBase;
class MergeItemDefinition;

// Placed on every button that shows an item icon: marks energy items and opens the item's tip.
class ShowItemInfo : public engine::MonoBehaviour {
 public:
  engine::Ref<UIPanelBase> curPanel;
  bool showBuy = false;
  engine::Ref<engine::GameObject> Icon_Lightning;

  void RefreshPrefabName(const std::string& prefabName, UIPanelBase* hostPanel, bool buy);
  void ShowTipBtnClick(const std::shared_ptr<MergeItemDefinition>& def);

  // Makes an item-icon button open that item's tip, adding the component when the button has none.
  static void Bind(engine::Button* button, const std::string& itemName, bool canBuy);

  static void Register();
};
