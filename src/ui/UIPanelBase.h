#pragma once
// Panel requests and the base of every panel and main-menu page.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/Object.h"
#include "engine/Routine.h"
#include "ui/UIBase.h"
#include "ui/UIDataBase.h"

namespace engine {
class Button;
}  // namespace engine

enum class UIShowLayer : int32_t {
  None = 0,
  Normal = 1,
  Popup = 2,
  TopResouce = 3,
  TopPopup = 4,
  Dialog = 5,
  Loading = 6,
  Top = 7
};

// "Popup", "TopResouce", ...; "None" for values outside the table.
const char* UIShowLayerName(UIShowLayer layer);
UIShowLayer UIShowLayerFromName(const std::string& name);

// The request to show a panel; the name is the panel's prefab key and class name.
class UIPanelDataBase : public Torvel::UI::UIDataBase {
 public:
  UIPanelDataBase(std::string uiPrefabName, ::UIShowLayer layer)
      : UIDataBase(std::move(uiPrefabName), UIShowLayerName(layer), "default"), UIShowLayer(layer) {}
  ::UIShowLayer UIShowLayer;
};

class UIPanelBase : public Torvel::UI::UIBase {
 public:
  enum class UIType : int32_t { BASE = 0, Popup = 1, Tip = 2 };
  UIType uiType = UIType::BASE;
  engine::Ref<engine::Button> BgCloseBtn;

  void OnInitUI() override;
  // One frame, then the content is opaque and the enter actions start (not awaited).
  engine::Routine OnShowUI() override;
  engine::Routine OnHideUI() override;
  virtual float ShowTween();
  virtual engine::Routine HideTween();

  void SetBgCloseBtnEnable(bool enabled);
  void ResetCloseBtn() {}
};
