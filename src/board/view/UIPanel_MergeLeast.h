#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "board/view/UIMergeBase.h"
#include "engine/Object.h"

namespace engine {
class Button;
class GameObject;
class Text;
class Transform;
}  // namespace engine

// The least form of the board panel: the board, the selected item's name with a sell button, the
// bottom-store strip and a close button. It stands in until the full board panel is built.
class UIPanel_MergeLeast : public UIMergeBase {
 public:
  engine::Ref<engine::GameObject> MergeBoard;
  engine::Ref<engine::Button> btn_Close;
  engine::Ref<engine::Button> btn_Sell;
  engine::Ref<engine::Text> txt_ItemName;
  engine::Ref<engine::Transform> BottomStore;
  engine::Ref<engine::Transform> RewardBox;

  static void Register();
  void OnInitUI() override;
  engine::Routine OnShowUI() override;
  engine::Routine OnHideUI() override;

  void RefreshSelectItemInfo() override;
  void FixSellItem() override;
  void RefreshRewardBox() override {}
  void RefreshStoreEffect(bool) override {}
  void RefreshBottomStore(int32_t index, bool ani) override;
  void ShowNewDiscoveryView(const std::string&) override {}
  void DestroyTaskItemById(const std::string&) override {}
  void SetNeedleNum() override {}
  void TryTweenTaskBack() override {}
};
