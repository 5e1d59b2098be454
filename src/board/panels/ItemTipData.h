#pragma once
#include <string>

#include "ui/UIPanelBase.h"

class MergeItemDefinition;

// Open requests of the five item tips; each keeps the item's asset name.
class UIPanelData_ShowTip : public UIPanelDataBase {
 public:
  UIPanelData_ShowTip(std::string name, bool buy)
      : UIPanelDataBase("UIPanel_ShowTip", UIShowLayer::TopPopup), prefabName(std::move(name)), showBuy(buy) {}
  std::string prefabName;
  bool showBuy = false;
};

class UIPanelData_ItemTip : public UIPanelDataBase {
 public:
  UIPanelData_ItemTip(const std::string& panel, std::string name)
      : UIPanelDataBase(panel, UIShowLayer::TopPopup), prefabName(std::move(name)) {}
  std::string prefabName;
};

class UIPanelData_ShowCountTip : public UIPanelData_ItemTip {
 public:
  explicit UIPanelData_ShowCountTip(std::string name) : UIPanelData_ItemTip("UIPanel_ShowCountTip", std::move(name)) {}
};
class UIPanelData_ShowOutputTip : public UIPanelData_ItemTip {
 public:
  explicit UIPanelData_ShowOutputTip(std::string name)
      : UIPanelData_ItemTip("UIPanel_ShowOutputTip", std::move(name)) {}
};
class UIPanelData_ShowSpecialTip : public UIPanelData_ItemTip {
 public:
  explicit UIPanelData_ShowSpecialTip(std::string name)
      : UIPanelData_ItemTip("UIPanel_ShowSpecialTip", std::move(name)) {}
};
class UIPanelData_ShowRareTip : public UIPanelData_ItemTip {
 public:
  explicit UIPanelData_ShowRareTip(std::string name) : UIPanelData_ItemTip("UIPanel_ShowRareTip", std::move(name)) {}
};

// The sell confirmation's request: the asset name of the item to show.
class UIPanelData_FixSell : public UIPanelDataBase {
 public:
  explicit UIPanelData_FixSell(std::string name)
      : UIPanelDataBase("UIPanel_FixSell", UIShowLayer::Popup), prefabName(std::move(name)) {}
  std::string prefabName;
};

// The new-item popup's request.
class NewContainerItemData : public UIPanelDataBase {
 public:
  explicit NewContainerItemData(std::string name)
      : UIPanelDataBase("UIPanel_NewItemDiscovered", UIShowLayer::Top), prefabName(std::move(name)) {}
  std::string prefabName;
};

namespace ItemTips {
// Opens the tip panel of the item's window type; false for a type without tip. `freshId` gives
// the universal and count tips a new id, so the same tip may open over itself.
bool Open(const MergeItemDefinition& def, bool showBuy, bool freshId);
}  // namespace ItemTips
