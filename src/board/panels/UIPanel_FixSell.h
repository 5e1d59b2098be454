#pragma once
#include <string>
#include <vector>

#include "engine/Object.h"
#include "ui/UIPanelBase.h"

namespace engine {
class Button;
class CanvasGroup;
class GameObject;
class Text;
class Transform;
}  // namespace engine

// Asks the player to confirm selling a rare or wanted item; confirming sells through the board
// panel's ordinary sale, so its undo stays offered.
class UIPanel_FixSell : public UIPanelBase {
 public:
  engine::Ref<engine::Transform> TF_ItemBg;
  engine::Ref<engine::Text> T_ItemName, T_Describe, T_FixSell, T_Cancel;
  engine::Ref<engine::Button> Btn_FixSell, Btn_Cancel;
  std::string prefabName;
  engine::Ref<engine::GameObject> saveGo;

  void OnInitUI() override;
  engine::Routine OnShowUI() override;
  engine::Routine OnHideUI() override;
  void Refresh();
  void FixBtnClick();
  void CloseBtnClick();

  static void Register();
};

// The new-item popup: the item large, three rows that rise in turn, one star per rarity level.
class UI_ItemDiscovered : public UIPanelBase {
 public:
  engine::Ref<engine::Text> text_title, text_itemName, text_rating, text_volume, text_cd, text_continue;
  engine::Ref<engine::Transform> itemTrans;
  engine::Ref<engine::CanvasGroup> cg_rating, cg_volume, cg_cd;
  engine::Ref<engine::GameObject> starRoot;
  std::vector<engine::Ref<engine::GameObject>> starGOList;
  engine::Ref<engine::Button> btn_bgClose;
  engine::Ref<engine::GameObject> newItemGO;
  float posY_rating = 820, posY_volume = 695, posY_cd = 565;

  void Awake() override;
  void OnInitUI() override;
  engine::Routine OnShowUI() override;
  engine::Routine OnHideUI() override;
  engine::Routine RefreshUI();
  void ResetActionState();

  static void Register();
};
