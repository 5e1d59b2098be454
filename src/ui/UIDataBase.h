#pragma once
#include <functional>
#include <string>

namespace Torvel::UI {

class UIBase;

// A request to show a panel: which asset, on which layer, and who to tell when it is up.
class UIDataBase {
 public:
  using PanelCallback = std::function<void(UIBase*)>;
  UIDataBase(std::string uiPrefabName, std::string uiShowLayer, std::string dataUniqueID)
      : UIPrefabName(std::move(uiPrefabName)),
        UIShowLayer(std::move(uiShowLayer)),
        DataUniqueID(std::move(dataUniqueID)) {}
  virtual ~UIDataBase() = default;

  std::string UIPrefabName;
  std::string UIShowLayer;
  std::string DataUniqueID;
  PanelCallback ShowStartCallBack;
  PanelCallback ShowEndCallBack;
  // Read by the hide sequence; nothing sets them.
  PanelCallback HideStartCallBack;
  PanelCallback HideEndCallBack;

  std::string UIUniqueID() const { return UIPrefabName + "_" + DataUniqueID; }
  void SetUniqueID(std::string id) { DataUniqueID = std::move(id); }
  void SetShowCallBack(PanelCallback start, PanelCallback end) {
    ShowStartCallBack = std::move(start);
    ShowEndCallBack = std::move(end);
  }
};

}  // namespace Torvel::UI
