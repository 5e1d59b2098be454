#pragma once
// Least form of the panel framework, enough for the start-up loader and the loading screen: panel
// requests, a base panel, and the panel system below. The full framework replaces these bodies.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/Component.h"
#include "engine/Routine.h"

enum class UIShowLayer : int32_t { None = 0, Normal = 1, Popup = 2, TopResouce = 3, TopPopup = 4, Dialog = 5, Loading = 6, Top = 7 };

// The request to show a panel; the name is the panel's prefab key and class name.
class UIPanelDataBase {
 public:
  UIPanelDataBase(std::string uiPrefabName, UIShowLayer layer)
      : UIPrefabName(std::move(uiPrefabName)), uiShowLayer(layer) {}
  virtual ~UIPanelDataBase() = default;
  std::string UIPrefabName;
  UIShowLayer uiShowLayer;
  std::string DataUniqueID = "default";
};

class UIPanelBase : public engine::MonoBehaviour {
 public:
  enum class UIType : int32_t { BASE = 0, Popup = 1, Tip = 2 };
  UIType uiType = UIType::BASE;
  std::shared_ptr<UIPanelDataBase> UIPanelData;
  bool IsShowing = false;
  bool hasInit = false;

  virtual void OnInitUI() {}
  // One frame, then full opacity.
  virtual engine::Routine OnShowUI();
  virtual engine::Routine OnHideUI();
};
