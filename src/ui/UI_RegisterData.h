/*
 * Holds the data model of three registers: layers, scenes with their layers and windows, and
 * windows with their templates. Each register is a plain list of entries searched by name, with
 * the asset's path and file name as constants. The layer and scene registers can also be loaded
 * through getData and parsed from JSON by the from_json functions. The lists are public, so names
 * stay unique just as long as entries come in through the Add methods.
 */
#pragma once
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {
class GameObject;
}

namespace TorvelCore {

// The authored register assets of the window layer. Only their data format and the editor-side
// edits are kept; nothing at run time fills the window registry from them.
struct UI_LayerRegisterAtomData {
  std::string registName_;
  std::string description_;
};

struct UI_LayerRegisterData {
  static constexpr const char* DataFilePath = "Resources_moved/TORVELData";
  static constexpr const char* DataFileName = "UI_LayerRegisterData.asset";
  std::vector<UI_LayerRegisterAtomData> dataList_;
  // "TORVELData/UI_LayerRegisterData.asset"
  static std::string LoadKey();
  void AddNewAtomData(const std::string& registName, const std::string& des);
  bool IsDataRegisted(const std::string& registName) const;
  // Asks the addressable system on each call and keeps no copy here; the result is null if no
  // asset is delivered.
  static std::shared_ptr<UI_LayerRegisterData> getData();
};

struct UI_SceneRegisterAtomData {
  std::string scenePath_;
  // Layer name -> window names, in authored order.
  std::vector<std::pair<std::string, std::vector<std::string>>> sceneLayerDic_;
  void deleteLayerDataByName(const std::string& name);
  // Also removes the layer once it has no windows left.
  void deleteWindowDataByName(const std::string& layerName, const std::string& windowName);
  // Forward means one place towards the front of the layer's list, backward one place towards its
  // end.
  void moveForwardWindowDataByName(const std::string& layerName, const std::string& windowName);
  void moveBackwardWindowDataByName(const std::string& layerName, const std::string& windowName);
};

struct UI_SceneRegisterData {
  static constexpr const char* DataFilePath = "Resources_moved/TORVELData";
  static constexpr const char* DataFileName = "UI_SceneRegisterData.asset";
  std::vector<UI_SceneRegisterAtomData> dataList_;
  static std::string LoadKey();
  bool IsSceneRegisted(const std::string& scene) const;
  void AddNewSceneRegisterAtomData(const std::string& scene);
  static std::shared_ptr<UI_SceneRegisterData> getData();
};

struct UI_WindowRegisterAtomData {
  UI_WindowRegisterAtomData() = default;
  UI_WindowRegisterAtomData(std::string rn, std::string des, const engine::GameObject* windowTemplate);
  std::string registName_;
  // Not owned. CheckTemplate dereferences it, so the object must still exist whenever that is
  // called; null means no template.
  const engine::GameObject* windowTemplate_ = nullptr;
  std::string description_;
  // Holds the result of the last CheckTemplate, so call that again after assigning windowTemplate_
  // directly.
  bool invalidTemplate_ = false;
  // A template is set and it has no canvas.
  void CheckTemplate();
};

struct UI_WindowRegisterData {
  static constexpr const char* DataFilePath = "Resources_moved/TORVELData";
  static constexpr const char* DataFileName = "UI_WindowRegisterData.asset";
  std::vector<UI_WindowRegisterAtomData> dataList_;
  void AddNewAtomData(const std::string& registName, const std::string& des, const engine::GameObject* windowTemplate);
  bool IsDataRegisted(const std::string& registName) const;
  // Null when the name is unknown. The pointer is valid until dataList_ changes.
  const UI_WindowRegisterAtomData* getWindowRegisterAtomData(const std::string& name) const;
};

// The JSON library finds these by argument-dependent lookup, so they must stay in the namespace of
// their types.
void from_json(const nlohmann::json& j, UI_LayerRegisterData& d);
void from_json(const nlohmann::json& j, UI_SceneRegisterData& d);

}  // namespace TorvelCore
