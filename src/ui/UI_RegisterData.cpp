/*
 * Implements lookups, edits and JSON reading for the layer, scene and window registers. The layer
 * and scene registers build an addressable key from their path constants and load through the
 * shared Load helper, while from_json fills them from parsed data. The Add methods refuse a name
 * that is already present, but from_json appends directly and does not filter duplicates. Edits to
 * a scene's layers go through LayerOf and do nothing when the layer is unknown.
 */
#include "ui/UI_RegisterData.h"

#include <algorithm>

#include "core/AddressableSystem.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/ui/Canvas.h"

namespace TorvelCore {

namespace {
// Turns an authored path into an addressable key by cutting out the "Resources_moved/" part:
// "Resources_moved/TORVELData" becomes "TORVELData", then the slash and file name follow. A path
// without that part is used whole.
std::string KeyOf(const char* path, const char* file) {
  std::string p = path;
  const std::string prefix = "Resources_moved/";
  if (auto at = p.find(prefix); at != std::string::npos) p.erase(at, prefix.size());
  return p + "/" + file;
}

template <class T>
std::shared_ptr<T> Load(const std::string& key) {
  // The callback writes into this local by reference, so the result depends on LoadAsset running
  // it before it returns. If it isn't called, the caller gets null.
  std::shared_ptr<T> out;
  Torvel::Addressable::AddressableSystem::Instance()->LoadAsset<T>(key, [&](std::shared_ptr<T> a) { out = a; });
  return out;
}

// Gives the first layer of that name, or end() if there is none; callers must test for end()
// before using it.
std::vector<std::pair<std::string, std::vector<std::string>>>::iterator LayerOf(UI_SceneRegisterAtomData& d,
                                                                                const std::string& name) {
  return std::find_if(d.sceneLayerDic_.begin(), d.sceneLayerDic_.end(), [&](const auto& e) { return e.first == name; });
}
}  // namespace

std::string UI_LayerRegisterData::LoadKey() {
  return KeyOf(DataFilePath, DataFileName);
}
std::string UI_SceneRegisterData::LoadKey() {
  return KeyOf(DataFilePath, DataFileName);
}

void UI_LayerRegisterData::AddNewAtomData(const std::string& registName, const std::string& des) {
  // A repeated name is dropped silently, and the first description stays.
  if (!IsDataRegisted(registName)) dataList_.push_back({registName, des});
}
bool UI_LayerRegisterData::IsDataRegisted(const std::string& registName) const {
  return std::any_of(dataList_.begin(), dataList_.end(), [&](const auto& e) { return e.registName_ == registName; });
}
std::shared_ptr<UI_LayerRegisterData> UI_LayerRegisterData::getData() {
  return Load<UI_LayerRegisterData>(LoadKey());
}

bool UI_SceneRegisterData::IsSceneRegisted(const std::string& scene) const {
  return std::any_of(dataList_.begin(), dataList_.end(), [&](const auto& e) { return e.scenePath_ == scene; });
}
void UI_SceneRegisterData::AddNewSceneRegisterAtomData(const std::string& scene) {
  // Unlike a repeated layer name, a repeated scene is reported as an error; the existing entry and
  // its layers stay unchanged.
  if (IsSceneRegisted(scene)) {
    engine::Debug::LogError("已注册场景");
    return;
  }
  dataList_.push_back({scene, {}});
}
std::shared_ptr<UI_SceneRegisterData> UI_SceneRegisterData::getData() {
  return Load<UI_SceneRegisterData>(LoadKey());
}

// The layer's window names go with it.
void UI_SceneRegisterAtomData::deleteLayerDataByName(const std::string& name) {
  if (auto it = LayerOf(*this, name); it != sceneLayerDic_.end()) sceneLayerDic_.erase(it);
}
void UI_SceneRegisterAtomData::deleteWindowDataByName(const std::string& layerName, const std::string& windowName) {
  auto it = LayerOf(*this, layerName);
  if (it == sceneLayerDic_.end()) return;
  auto& w = it->second;
  if (auto at = std::find(w.begin(), w.end(), windowName); at != w.end()) w.erase(at);
  // A layer without windows is not kept: deleting "A" from a layer holding just "A" removes the
  // layer too. This must stay the last step, because w refers to storage inside the erased entry.
  if (w.empty()) sceneLayerDic_.erase(it);
}
void UI_SceneRegisterAtomData::moveForwardWindowDataByName(const std::string& layerName,
                                                           const std::string& windowName) {
  auto it = LayerOf(*this, layerName);
  if (it == sceneLayerDic_.end()) return;
  auto& w = it->second;
  auto at = std::find(w.begin(), w.end(), windowName);
  // An unknown window or one already in front stays put, which also keeps at - 1 inside the list.
  // Otherwise it swaps with its predecessor: moving C in A, B, C gives A, C, B.
  if (at == w.end() || at == w.begin()) return;
  std::iter_swap(at, at - 1);
}
void UI_SceneRegisterAtomData::moveBackwardWindowDataByName(const std::string& layerName,
                                                            const std::string& windowName) {
  auto it = LayerOf(*this, layerName);
  if (it == sceneLayerDic_.end()) return;
  auto& w = it->second;
  auto at = std::find(w.begin(), w.end(), windowName);
  // The end() test must come first, since at + 1 is valid just for a window that was found. Moving
  // A in A, B, C gives B, A, C.
  if (at == w.end() || at + 1 == w.end()) return;
  std::iter_swap(at, at + 1);
}

UI_WindowRegisterAtomData::UI_WindowRegisterAtomData(std::string rn, std::string des,
                                                     const engine::GameObject* windowTemplate)
    : registName_(std::move(rn)), windowTemplate_(windowTemplate), description_(std::move(des)) {
  // Runs once the members are set, so the flag matches the template from the start.
  CheckTemplate();
}
void UI_WindowRegisterAtomData::CheckTemplate() {
  // No template counts as valid: the flag is raised just for a template that lacks a canvas.
  invalidTemplate_ = windowTemplate_ && !windowTemplate_->GetComponent<engine::Canvas>();
}
void UI_WindowRegisterData::AddNewAtomData(const std::string& registName, const std::string& des,
                                           const engine::GameObject* windowTemplate) {
  if (!IsDataRegisted(registName)) dataList_.emplace_back(registName, des, windowTemplate);
}
bool UI_WindowRegisterData::IsDataRegisted(const std::string& registName) const {
  return getWindowRegisterAtomData(registName) != nullptr;
}
const UI_WindowRegisterAtomData* UI_WindowRegisterData::getWindowRegisterAtomData(const std::string& name) const {
  // The result points into dataList_, so adding an entry may leave it dangling.
  for (auto& e : dataList_)
    if (e.registName_ == name) return &e;
  return nullptr;
}

void from_json(const nlohmann::json& j, UI_LayerRegisterData& d) {
  // Clearing first makes a read replace old entries rather than add to them; without a "dataList_"
  // key the register ends up empty.
  d.dataList_.clear();
  if (!j.contains("dataList_")) return;
  // A missing key gives an empty string, but a value of another type makes value() throw.
  for (auto& e : j.at("dataList_"))
    d.dataList_.push_back({e.value("registName_", std::string()), e.value("description_", std::string())});
}

void from_json(const nlohmann::json& j, UI_SceneRegisterData& d) {
  d.dataList_.clear();
  if (!j.contains("dataList_")) return;
  for (auto& e : j.at("dataList_")) {
    UI_SceneRegisterAtomData a;
    a.scenePath_ = e.value("scenePath_", std::string());
    // A scene without this key is kept with no layers. Window names keep the order of their JSON
    // array.
    if (e.contains("sceneLayerDic_"))
      for (auto& [layer, windows] : e.at("sceneLayerDic_").items())
        a.sceneLayerDic_.emplace_back(layer, windows.get<std::vector<std::string>>());
    d.dataList_.push_back(std::move(a));
  }
}

}  // namespace TorvelCore
