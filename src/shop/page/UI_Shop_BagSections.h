#pragma once
#include <memory>
#include <vector>

#include "engine/Routine.h"
#include "shop/PayPackDefinition.h"
#include "shop/ShopPackData.h"
#include "shop/page/UI_Shop_NormalItem.h"
#include "ui/UIPanelBase.h"

namespace engine {
class Button;
class Text;
class Transform;
}  // namespace engine
class AutoScrollWindow;
class ToggleView;

// The personal random bags: the real-money bags of the coins area (the page keeps this section
// hidden), or the gem-priced stock bags (a form nothing fills). A bag leaves when bought or when
// its time is over.
class UI_Shop_Personal : public UIPanelBase {
 public:
  engine::Text* lbl_Title = nullptr;
  std::vector<UI_Shop_NormalItem*> normalItemArray;
  engine::Transform* Container = nullptr;
  engine::Transform* itemList = nullptr;

  static void Register();
  void Awake() override;
  void RefreshUIData(const std::vector<std::shared_ptr<PayPackDefinition>>& bags);
  void RefreshUIData(const std::vector<ShopPackData>& bags);
  void RemoveData(const std::shared_ptr<PayPackDefinition>& bag);
  void TimeOutCB(UI_Shop_NormalItem* cell, const std::shared_ptr<PayPackDefinition>& bag);
  void TimeOutCB(UI_Shop_NormalItem* cell, const ShopPackData& bag);
  void RefreshText();
  void HideUI();

 private:
  void Park(UI_Shop_NormalItem* cell);
  void Place(UI_Shop_NormalItem* cell);
};

// The real-money bags of the dungeon in play, in a paged scroll window with page dots.
class UI_Shop_Dungeon : public UIPanelBase {
 public:
  engine::Text* lbl_Title = nullptr;
  std::vector<UI_Shop_NormalItem*> normalItemArray;
  AutoScrollWindow* Container = nullptr;
  engine::Transform* itemList = nullptr;
  ToggleView* toggleView = nullptr;

  static void Register();
  void Awake() override;
  void RefreshUIData(const std::vector<std::shared_ptr<PayPackDefinition>>* bags);
  void RemoveData(const std::shared_ptr<PayPackDefinition>& bag);
  void TimeOutCB(UI_Shop_NormalItem* cell, const std::shared_ptr<PayPackDefinition>& bag);
  void LoopScroll();
  void HideUI();
};

// The dungeon-1 function shop, a panel of its own (nothing opens it; its list stays empty).
class UI_Shop_Dungeon1 : public UIPanelBase {
 public:
  engine::Text* lbl_Title = nullptr;
  engine::Button* btn_Close = nullptr;
  std::vector<UI_Shop_NormalItem*> normalItemArray;
  engine::Transform* Container = nullptr;
  std::vector<UI_Shop_NormalItem*> uI_Shop_NormalItems;

  static void Register();
  void Awake() override;
  void OnInitUI() override;
  engine::Routine OnShowUI() override;
  void RefreshUIData(const std::vector<ShopPackData>& list);
  void RefreshShopItem(const ShopPackData& pack, UI_Shop_NormalItem* cell);
  void TimeOutCB(UI_Shop_NormalItem* cell, const ShopPackData& pack);
  void Normalization(UI_Shop_NormalItem* cell);
};
