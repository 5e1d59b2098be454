#pragma once
#include <cstdint>
#include <string>

#include "board/view/UIMergeBase.h"
#include "engine/Object.h"

namespace engine {
class Image;
class Text;
class Button;
class Toggle;
class Dropdown;
class RectTransform;
class GameObject;
}  // namespace engine

// The shell of a map test screen of the board kind, for test scenes; it does nothing by itself.
class UIPanel_TestMap : public UIMergeBase {
 public:
  engine::Ref<engine::Image> img_MapBg;
  engine::Ref<engine::Dropdown> dropdown_Map;
  engine::Ref<engine::Button> btn_Restart;
  engine::Ref<engine::Button> btn_Edit;
  engine::Ref<engine::Button> btn_Create;
  // Entered values show as texts: the widget set has no text entry field.
  engine::Ref<engine::Text> input_GridX;
  engine::Ref<engine::Text> input_GridY;
  engine::Ref<engine::RectTransform> editGrid;
  engine::Ref<engine::GameObject> gridTemplate;
  engine::Ref<engine::Text> input_ItemName;
  engine::Ref<engine::Toggle> toggle_Active;
  engine::Ref<engine::Toggle> toggle_Lock;
  engine::Ref<engine::Toggle> toggle_InBox;
  engine::Ref<engine::Button> btn_Reset;
  engine::Ref<engine::Button> btn_Confirm;

  // Registers the class with the prefab loader (once per process).
  static void Register();

  void RefreshSelectItemInfo() override {}
  void FixSellItem() override {}
  void RefreshRewardBox() override {}
  void RefreshStoreEffect(bool) override {}
  void RefreshBottomStore(int32_t, bool) override {}
  void ShowNewDiscoveryView(const std::string&) override {}
  void DestroyTaskItemById(const std::string&) override {}
  void SetNeedleNum() override {}
  void TryTweenTaskBack() override {}
};
