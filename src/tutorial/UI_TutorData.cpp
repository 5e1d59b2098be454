#include "tutorial/UI_TutorData.h"

#include <algorithm>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "core/AddressableSystem.h"
#include "engine/Debug.h"
#include "engine/assets/Assets.h"

namespace TorvelCore {

namespace {

using nlohmann::json;

[[noreturn]] void Bad(const std::string& what) {
  throw std::runtime_error(what);
}

// Reads the members a kind declares; any other member is an authoring mistake.
class Reader {
 public:
  explicit Reader(const json& j) : j_(j) {}
  template <class T>
  void Get(const char* key, T& out) {
    seen_.push_back(key);
    if (auto it = j_.find(key); it != j_.end()) {
      try {
        out = it->template get<T>();
      } catch (const json::exception&) {
        Bad(std::string("\"") + key + "\" has the wrong type");
      }
    }
  }
  void Cell(const char* key, Vector2Int& out) {
    seen_.push_back(key);
    if (auto it = j_.find(key); it != j_.end()) {
      if (!it->is_array() || it->size() != 2 || !(*it)[0].is_number_integer() || !(*it)[1].is_number_integer())
        Bad(std::string("\"") + key + "\" is a cell [x, y]");
      out = Vector2Int{(*it)[0].get<int32_t>(), (*it)[1].get<int32_t>()};
    }
  }
  void Size(const char* key, engine::Vector2& out) {
    seen_.push_back(key);
    if (auto it = j_.find(key); it != j_.end()) {
      if (!it->is_array() || it->size() != 2 || !(*it)[0].is_number() || !(*it)[1].is_number())
        Bad(std::string("\"") + key + "\" is a size [w, h]");
      out = engine::Vector2((*it)[0].get<float>(), (*it)[1].get<float>());
    }
  }
  void ImageType(const char* key, engine::Image::Type& out) {
    seen_.push_back(key);
    auto it = j_.find(key);
    if (it == j_.end()) return;
    static const char* const names[] = {"Simple", "Sliced", "Tiled", "Filled"};
    for (int32_t i = 0; i < 4; ++i)
      if (it->is_string() && it->get<std::string>() == names[i]) {
        out = static_cast<engine::Image::Type>(i);
        return;
      }
    Bad(std::string("\"") + key + "\" is one of Simple, Sliced, Tiled, Filled");
  }
  void Dialog(const char* key, std::shared_ptr<UI_TutorDialog>& out) {
    seen_.push_back(key);
    auto it = j_.find(key);
    if (it == j_.end() || it->is_null()) return;
    if (!it->is_object()) Bad(std::string("\"") + key + "\" is a dialog object");
    auto d = std::make_shared<UI_TutorDialog>();
    Reader r(*it);
    r.Get("UseTranslate", d->UseTranslate);
    r.Get("StrContent", d->StrContent);
    r.Get("StrLanguageKey", d->StrLanguageKey);
    r.Get("ShowPosYRatio", d->ShowPosYRatio);
    r.Done();
    out = d;
  }
  void Skip(const char* key) { seen_.push_back(key); }
  void Done() const {
    for (auto it = j_.begin(); it != j_.end(); ++it)
      if (std::find(seen_.begin(), seen_.end(), it.key()) == seen_.end()) Bad("unknown member \"" + it.key() + "\"");
  }

 private:
  const json& j_;
  std::vector<std::string> seen_;
};

template <class S>
void ReadHole(Reader& r, S& s) {
  r.Get("MaskImage_", s.MaskImage_);
  r.ImageType("MaskImageType_", s.MaskImageType_);
  r.Get("mDelayTouchVaildTime_", s.mDelayTouchVaildTime_);
  r.Get("prefabShowObject_", s.prefabShowObject_);
  r.Dialog("DialogInfo", s.DialogInfo);
}

template <class S>
void ReadExtensions(Reader& r, S& s) {
  r.Get("MaskAddUp", s.MaskAddUp);
  r.Get("MaskAddDown", s.MaskAddDown);
  r.Get("MaskAddLeft", s.MaskAddLeft);
  r.Get("MaskAddRight", s.MaskAddRight);
  r.Get("MaskImageEnterAction_", s.MaskImageEnterAction_);
  r.Get("MaskImageOutAction_", s.MaskImageOutAction_);
}

}  // namespace

std::shared_ptr<UI_TutorAtomBaseData> UI_TutorData::StepFromJson(const json& j) {
  if (!j.is_object() || !j.contains("type") || !j["type"].is_string()) Bad("a step needs its \"type\"");
  const std::string type = j["type"].get<std::string>();
  Reader r(j);
  r.Skip("type");
  r.Skip("note");  // an authoring remark, never read
  std::shared_ptr<UI_TutorAtomBaseData> out;
  if (type == "UI_TutorStart") {
    auto s = std::make_shared<UI_TutorStart>();
    r.Get("FadeInTime_", s->FadeInTime_);
    r.Get("KeepStartAlpha_", s->KeepStartAlpha_);
    r.Get("StartAlpha_", s->StartAlpha_);
    r.Get("EndAlpha_", s->EndAlpha_);
    r.Get("GoNextTutorTime_", s->GoNextTutorTime_);
    out = s;
  } else if (type == "UI_TutorEnd") {
    auto s = std::make_shared<UI_TutorEnd>();
    r.Get("FadeInTime_", s->FadeInTime_);
    r.Get("EndAlpha_", s->EndAlpha_);
    out = s;
  } else if (type == "UI_TutorDelayTime") {
    auto s = std::make_shared<UI_TutorDelayTime>();
    r.Get("DelayTime_", s->DelayTime_);
    r.Dialog("DialogInfo", s->DialogInfo);
    out = s;
  } else if (type == "UI_TutorShowTips") {
    auto s = std::make_shared<UI_TutorShowTips>();
    r.Get("AutoGoNextTutorTime", s->AutoGoNextTutorTime);
    r.Get("CanTouchGoNextTutor", s->CanTouchGoNextTutor);
    r.Get("TouchGoNextTutorDelayTime", s->TouchGoNextTutorDelayTime);
    r.Get("PrefabShowObject_", s->PrefabShowObject_);
    r.Get("prefabShowObjectAutoDestory_", s->prefabShowObjectAutoDestory_);
    out = s;
  } else if (type == "UI_TutorTouchUIObjet") {
    auto s = std::make_shared<UI_TutorTouchUIObjet>();
    r.Get("WindowName_", s->WindowName_);
    std::string find = "eName";
    r.Get("mControlFindType_", find);
    if (find == "ePath")
      s->mControlFindType_ = ControlFindType::ePath;
    else if (find != "eName")
      Bad("\"mControlFindType_\" is eName or ePath");
    r.Get("ControlName_", s->ControlName_);
    r.Get("ControlPath_", s->ControlPath_);
    ReadHole(r, *s);
    r.Get("CustomizeSize", s->CustomizeSize);
    r.Size("MaskImageSize_", s->MaskImageSize_);
    r.Get("MaskImageEnterAction_", s->MaskImageEnterAction_);
    r.Get("MaskImageOutAction_", s->MaskImageOutAction_);
    r.Get("FlipprefabShowX", s->FlipprefabShowX);
    r.Get("FlipprefabShowY", s->FlipprefabShowY);
    r.Get("prefabShowObjectAutoDestory_", s->prefabShowObjectAutoDestory_);
    r.Get("mEnableMaskObjectAlwaysFollowControl_", s->mEnableMaskObjectAlwaysFollowControl_);
    r.Get("FocusMergeSelectedItem", s->FocusMergeSelectedItem);
    r.Get("FocusMaskImage_", s->FocusMaskImage_);
    r.ImageType("FocusMaskImageType_", s->FocusMaskImageType_);
    r.Size("FocusMaskImageSize_", s->FocusMaskImageSize_);
    r.Get("FocusMaskImageEnterAction_", s->FocusMaskImageEnterAction_);
    r.Get("FocusMaskImageOutAction_", s->FocusMaskImageOutAction_);
    if (s->WindowName_.empty()) Bad("窗体名称非法");
    if (s->mControlFindType_ == ControlFindType::eName && s->ControlName_.empty()) Bad("控件名称非法");
    if (s->mControlFindType_ == ControlFindType::ePath && s->ControlPath_.empty()) Bad("控件路径非法");
    out = s;
  } else if (type == "UI_TutorTouchMenuBtnObjet") {
    auto s = std::make_shared<UI_TutorTouchMenuBtnObjet>();
    r.Get("ControlPath_", s->ControlPath_);
    r.Get("MenuIndex_", s->MenuIndex_);
    ReadHole(r, *s);
    r.Get("CustomizeSize", s->CustomizeSize);
    r.Size("MaskImageSize_", s->MaskImageSize_);
    r.Get("MaskImageEnterAction_", s->MaskImageEnterAction_);
    r.Get("MaskImageOutAction_", s->MaskImageOutAction_);
    r.Get("FlipprefabShowX", s->FlipprefabShowX);
    r.Get("FlipprefabShowY", s->FlipprefabShowY);
    r.Get("prefabShowObjectAutoDestory_", s->prefabShowObjectAutoDestory_);
    r.Get("mEnableMaskObjectAlwaysFollowControl_", s->mEnableMaskObjectAlwaysFollowControl_);
    if (s->ControlPath_.empty()) Bad("控件路径非法");
    out = s;
  } else if (type == "UI_TutorClickAreaUI") {
    auto s = std::make_shared<UI_TutorClickAreaUI>();
    r.Get("ControlPath_", s->ControlPath_);
    ReadHole(r, *s);
    r.Size("MaskImageSize_", s->MaskImageSize_);
    r.Get("MaskImageEnterAction_", s->MaskImageEnterAction_);
    r.Get("FlipprefabShowX", s->FlipprefabShowX);
    r.Get("FlipprefabShowY", s->FlipprefabShowY);
    out = s;
  } else if (type == "UI_TutorMergeClick") {
    auto s = std::make_shared<UI_TutorMergeClick>();
    r.Cell("ClickMapPos", s->ClickMapPos);
    r.Get("ClickTimes", s->ClickTimes);
    ReadHole(r, *s);
    ReadExtensions(r, *s);
    r.Get("FlipprefabShowX", s->FlipprefabShowX);
    r.Get("FlipprefabShowY", s->FlipprefabShowY);
    if (s->ClickMapPos.x <= 0 || s->ClickMapPos.y <= 0) Bad("点击位置非法");
    if (s->ClickTimes <= 0) Bad("点击次数非法");
    if (std::min({s->MaskAddUp, s->MaskAddDown, s->MaskAddLeft, s->MaskAddRight}) < 0) Bad("遮罩区域扩展非法");
    out = s;
  } else if (type == "UI_TutorMergeDrag") {
    auto s = std::make_shared<UI_TutorMergeDrag>();
    r.Get("DragToBag", s->DragToBag);
    r.Cell("DragStartPos", s->DragStartPos);
    r.Cell("DragEndPos", s->DragEndPos);
    r.Get("BagControlName", s->BagControlName);
    ReadHole(r, *s);
    ReadExtensions(r, *s);
    r.Get("BagMaskImage_", s->BagMaskImage_);
    r.ImageType("BagMaskImageType_", s->BagMaskImageType_);
    r.Get("BagMaskSacle_", s->BagMaskSacle_);
    r.Get("BagMaskImageEnterAction_", s->BagMaskImageEnterAction_);
    if (s->DragStartPos.x <= 0 || s->DragStartPos.y <= 0) Bad("拖拽起点位置非法");
    if (s->DragToBag && s->BagControlName.empty()) Bad("背包UI控件名称非法");
    if (!s->DragToBag && (s->DragEndPos.x <= 0 || s->DragEndPos.y <= 0)) Bad("拖拽终点位置非法");
    if (std::min({s->MaskAddUp, s->MaskAddDown, s->MaskAddLeft, s->MaskAddRight}) < 0) Bad("遮罩区域扩展非法");
    out = s;
  } else {
    Bad("unknown step type \"" + type + "\"");
  }
  r.Done();
  return out;
}

std::string UI_TutorData::AssetKey() {
  std::string path = DataFilePath;
  const std::string moved = "Resources_moved/";
  for (size_t p; (p = path.find(moved)) != std::string::npos;) path.erase(p, moved.size());
  return path + "/" + DataFileName;
}

std::shared_ptr<UI_TutorData> UI_TutorData::FromJson(const json& j) {
  if (!j.is_object() || !j.contains("dataList_") || !j["dataList_"].is_array())
    Bad("the tutorial data is an object with the list \"dataList_\"");
  auto out = std::make_shared<UI_TutorData>();
  for (const json& t : j["dataList_"]) {
    if (!t.is_object() || !t.contains("Name") || !t["Name"].is_string())
      Bad("a tutorial is an object with its \"Name\"");
    auto tutor = std::make_shared<UI_TutorAtomData>();
    tutor->Name = t["Name"].get<std::string>();
    try {
      Reader r(t);
      r.Skip("Name");
      r.Get("Description", tutor->Description);
      r.Skip("dataList_");
      r.Done();
      if (out->IsDataNameExist(tutor->Name)) Bad("the name is used twice");
      if (auto steps = t.find("dataList_"); steps != t.end()) {
        if (!steps->is_array()) Bad("\"dataList_\" is a list of steps");
        size_t index = 0;
        for (const json& s : *steps) {
          try {
            tutor->dataList_.push_back(StepFromJson(s));
          } catch (const std::exception& e) {
            Bad("step " + std::to_string(index) + ": " + e.what());
          }
          ++index;
        }
      }
    } catch (const std::exception& e) {
      Bad("tutorial \"" + tutor->Name + "\": " + e.what());
    }
    out->dataList_.push_back(tutor);
    out->dataDic_[tutor->Name] = tutor;
  }
  return out;
}

std::shared_ptr<UI_TutorData> UI_TutorData::GetData() {
  std::shared_ptr<engine::assets::DataAsset> data;
  Torvel::Addressable::AddressableSystem::Instance()->LoadAsset<engine::assets::DataAsset>(
      AssetKey(), [&data](std::shared_ptr<engine::assets::DataAsset> a) { data = std::move(a); });
  if (!data) return nullptr;
  try {
    auto out = FromJson(data->data);
    out->Init();
    return out;
  } catch (const std::exception& e) {
    engine::Debug::LogError("UI_TutorData: " + AssetKey() + " is not tutorial data: " + e.what());
    return nullptr;
  }
}

void UI_TutorData::Init() {
  dataDic_.clear();
  for (const auto& t : dataList_) dataDic_.emplace(t->Name, t);
}

UI_TutorAtomData* UI_TutorData::GetTutorAtomData(const std::string& name) const {
  auto it = dataDic_.find(name);
  return it == dataDic_.end() ? nullptr : it->second.get();
}

bool UI_TutorData::AddTutorAtomData(const std::string& name, const std::string& description) {
  if (IsDataNameExist(name)) return false;
  auto t = std::make_shared<UI_TutorAtomData>();
  t->Name = name;
  t->Description = description;
  dataList_.push_back(t);
  dataDic_[name] = t;
  return true;
}

bool UI_TutorData::DeleteTutorData(const std::string& name) {
  if (!IsDataNameExist(name)) return false;
  dataDic_.erase(name);
  auto it = std::find_if(dataList_.begin(), dataList_.end(), [&](const auto& t) { return t->Name == name; });
  if (it != dataList_.end()) dataList_.erase(it);
  return true;
}

void UI_TutorData::RenameTutorAtomData(const std::string& oldName, const std::string& newName,
                                       const std::string& description) {
  auto it = dataDic_.find(oldName);
  if (it == dataDic_.end()) return;
  auto t = it->second;
  t->Name = newName;
  t->Description = description;
  dataDic_.erase(it);
  dataDic_[newName] = t;
}

void UI_TutorData::CloneAndAddTutorAtomDataByName(const std::string& source, const std::string& name,
                                                  const std::string& description) {
  UI_TutorAtomData* src = GetTutorAtomData(source);
  if (!src) return;
  auto copy = src->Clone(name, description);
  dataList_.push_back(copy);
  dataDic_[name] = copy;
}

std::shared_ptr<UI_TutorAtomData> UI_TutorAtomData::Clone(const std::string& name,
                                                          const std::string& description) const {
  auto t = std::make_shared<UI_TutorAtomData>();
  t->Name = name;
  t->Description = description;
  for (const auto& s : dataList_) t->dataList_.push_back(s->Clone());
  return t;
}

}  // namespace TorvelCore
