#pragma once
#include <array>
#include <vector>

#include "core/MergeRewardItem.h"
#include "engine/Component.h"
#include "engine/Object.h"
#include "ui/UIPanelBase.h"

namespace engine {
class Button;
class GameObject;
class Text;
class Transform;
}  // namespace engine

// One reward of a combination pack: its picture and count.
class Item_CombinatieGift : public engine::MonoBehaviour {
 public:
  engine::Transform* iconTran = nullptr;
  engine::Text* t_Count = nullptr;
  engine::Ref<engine::GameObject> icon;

  static void Register();
  void SetData(const MergeRewardItem& reward);
};

// The combination offer: three packs and their bundle, each with its store price, and the time left.
class UIPanel_CombinatieGift : public UIPanelBase {
 public:
  static constexpr const char* ItemName = "Item_CombinatieGift";

  engine::Text* t_Title = nullptr;
  engine::Text* t_Time = nullptr;
  std::array<engine::GameObject*, 3> groups{};
  std::array<engine::Transform*, 3> cellRoots{};
  std::array<engine::Button*, 3> buyButtons{};
  std::array<engine::Text*, 3> priceTexts{};
  engine::Button* btn_BuyAll = nullptr;
  engine::Text* t_PriceAll = nullptr;
  engine::Button* btn_Close = nullptr;
  std::array<std::vector<engine::Ref<Item_CombinatieGift>>, 3> ItemList;
  float timer = 0;

  static void Register();
  void Awake() override;
  void OnInitUI() override;
  engine::Routine OnShowUI() override;
  void Update() override;
  void Tick(float deltaTime);
  void RefreshTime();
  void Buy(int32_t gift);

 private:
  void FillCells();
  void SetPrices();
};
