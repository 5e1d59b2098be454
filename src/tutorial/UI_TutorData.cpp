/*
 * Turns the authored tutorial JSON into step objects and keeps the tutorials in a list and a name
 * lookup. GetData loads the asset and passes it to FromJson, which reads each tutorial and hands
 * its steps to StepFromJson; that picks a StepType by the "type" string and lets its field table
 * fill a new step. Bad data is reported by exceptions, which gain the step and tutorial on the way
 * up and end in GetData as a log line and a null result. The editing methods below must keep
 * dataList_ and dataDic_ in step, since both share ownership of the same tutorials.
 */
#include "tutorial/UI_TutorData.h"

#include <algorithm>
#include <functional>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "core/AddressableSystem.h"
#include "engine/Debug.h"
#include "engine/assets/Assets.h"
#include "tutorial/actions/DataFields.h"

namespace TorvelCore {

namespace {

using nlohmann::json;

// Reads a step's members by the type of the field they go into.
class StepReader : public DataReader {
 public:
  // The using line below keeps the base class's Read overloads visible; the ones declared here
  // would otherwise hide them.
  explicit StepReader(const json& j) : DataReader(j, WrongType::Named) {}
  using DataReader::Read;

  // A board cell [x, y].
  void Read(const char* key, Vector2Int& out) {
    // A missing key leaves out untouched, so the member initializers in the step classes act as
    // the defaults.
    if (const json* v = Find(key)) {
      // Both entries must be JSON integers: [3, 5] gives x 3 and y 5, while [3.5, 5] is refused.
      if (!v->is_array() || v->size() != 2 || !(*v)[0].is_number_integer() || !(*v)[1].is_number_integer())
        BadData(std::string("\"") + key + "\" is a cell [x, y]");
      out = Vector2Int{(*v)[0].get<int32_t>(), (*v)[1].get<int32_t>()};
    }
  }
  // A size [w, h].
  void Read(const char* key, engine::Vector2& out) {
    if (const json* v = Find(key)) {
      // Unlike a cell, a size may have fractions, such as [120.5, 80].
      if (!v->is_array() || v->size() != 2 || !(*v)[0].is_number() || !(*v)[1].is_number())
        BadData(std::string("\"") + key + "\" is a size [w, h]");
      out = engine::Vector2((*v)[0].get<float>(), (*v)[1].get<float>());
    }
  }
  void Read(const char* key, engine::Image::Type& out) {
    const json* v = Find(key);
    if (!v) return;
    // The position in this list is cast to the enum, so the order must match engine::Image::Type:
    // "Tiled" is found at 2 and becomes value 2.
    static const char* const names[] = {"Simple", "Sliced", "Tiled", "Filled"};
    for (int32_t i = 0; i < 4; ++i)
      if (v->is_string() && v->get<std::string>() == names[i]) {
        out = static_cast<engine::Image::Type>(i);
        return;
      }
    BadData(std::string("\"") + key + "\" is one of Simple, Sliced, Tiled, Filled");
  }
  void Read(const char* key, ControlFindType& out) {
    // The text "eName" passes without writing out, which relies on the field already holding
    // eName, as it does in a newly made step.
    std::string find = "eName";
    Read(key, find);
    if (find == "ePath")
      out = ControlFindType::ePath;
    else if (find != "eName")
      BadData(std::string("\"") + key + "\" is eName or ePath");
  }
  // Defined after the class because its field table is itself built on StepReader.
  void Read(const char* key, std::shared_ptr<UI_TutorDialog>& out);
};

template <class S>
using StepFields = DataFields<S, StepReader>;

void StepReader::Read(const char* key, std::shared_ptr<UI_TutorDialog>& out) {
  using D = UI_TutorDialog;
  // Built on the first call and reused for later dialogs.
  static const StepFields<D> fields = {
      {"UseTranslate", &D::UseTranslate},
      {"StrContent", &D::StrContent},
      {"StrLanguageKey", &D::StrLanguageKey},
      {"ShowPosYRatio", &D::ShowPosYRatio},
  };
  const json* v = Find(key);
  // An explicit null counts as a missing dialog.
  if (!v || v->is_null()) return;
  if (!v->is_object()) BadData(std::string("\"") + key + "\" is a dialog object");
  auto d = std::make_shared<D>();
  // The nested object gets a reader of its own. The dialog is assigned to out only after Done, so
  // an exception on the way leaves out unchanged.
  StepReader r(*v);
  fields.ReadAll(r, *d);
  r.Done();
  out = d;
}

// The members of a step that covers its target with a hole.
template <class S>
StepFields<S> Hole() {
  // The step classes share these members by name, not through a base class, so the table is a
  // template that takes member pointers from whichever S is given. S must declare all five.
  return {
      {"MaskImage_", &S::MaskImage_},
      {"MaskImageType_", &S::MaskImageType_},
      {"mDelayTouchVaildTime_", &S::mDelayTouchVaildTime_},
      {"prefabShowObject_", &S::prefabShowObject_},
      {"DialogInfo", &S::DialogInfo},
  };
}

// How far a board step's hole reaches past its cell, and the hole's actions.
template <class S>
StepFields<S> Extensions() {
  return {
      {"MaskAddUp", &S::MaskAddUp},
      {"MaskAddDown", &S::MaskAddDown},
      {"MaskAddLeft", &S::MaskAddLeft},
      {"MaskAddRight", &S::MaskAddRight},
      {"MaskImageEnterAction_", &S::MaskImageEnterAction_},
      {"MaskImageOutAction_", &S::MaskImageOutAction_},
  };
}

// The hole that follows a control, and its pointer, as the two touch steps read them.
template <class S>
StepFields<S> TouchHole() {
  // The + joins two field lists into one, with the common hole fields read first.
  return Hole<S>() + StepFields<S>{
                         {"CustomizeSize", &S::CustomizeSize},
                         {"MaskImageSize_", &S::MaskImageSize_},
                         {"MaskImageEnterAction_", &S::MaskImageEnterAction_},
                         {"MaskImageOutAction_", &S::MaskImageOutAction_},
                         {"FlipprefabShowX", &S::FlipprefabShowX},
                         {"FlipprefabShowY", &S::FlipprefabShowY},
                         {"prefabShowObjectAutoDestory_", &S::prefabShowObjectAutoDestory_},
                         {"mEnableMaskObjectAlwaysFollowControl_", &S::mEnableMaskObjectAlwaysFollowControl_},
                     };
}

template <class S>
bool AnyNegativeExtension(const S& s) {
  // The smallest of the four decides: 0, 2, -1, 0 gives -1, so the step is refused.
  return std::min({s.MaskAddUp, s.MaskAddDown, s.MaskAddLeft, s.MaskAddRight}) < 0;
}

// One step type of the data file: its name, and how a step of it is made and read.
struct StepType {
  // Compared with the "type" string of a step in the file.
  std::string name;
  std::function<std::shared_ptr<UI_TutorAtomBaseData>(StepReader&)> read;
};

// A type named by its class, whose steps read `fields` in order, then pass `check` (its own rules).
template <class S>
StepType Type(StepFields<S> fields, std::function<void(const S&)> check = nullptr) {
  // A temporary step supplies the name, so the string accepted in the file is the one Kind()
  // returns. This needs S to be default constructible.
  return {S().Kind(), [fields = std::move(fields), check = std::move(check)](StepReader& r) {
            // A new step is made for each read, and the check runs after all fields are in because
            // some rules compare several of them.
            auto s = std::make_shared<S>();
            fields.ReadAll(r, *s);
            if (check) check(*s);
            return std::shared_ptr<UI_TutorAtomBaseData>(s);
          }};
}

const std::vector<StepType>& StepTypes() {
  using Start = UI_TutorStart;
  using End = UI_TutorEnd;
  using Delay = UI_TutorDelayTime;
  using Tips = UI_TutorShowTips;
  using Touch = UI_TutorTouchUIObjet;
  using Menu = UI_TutorTouchMenuBtnObjet;
  using Area = UI_TutorClickAreaUI;
  using Click = UI_TutorMergeClick;
  using Drag = UI_TutorMergeDrag;
  // Built once, on first use. A new step class becomes readable by adding an entry here; a field
  // left out of its entry is not filled from the file.
  static const std::vector<StepType> types = {
      Type<Start>({
          {"FadeInTime_", &Start::FadeInTime_},
          {"KeepStartAlpha_", &Start::KeepStartAlpha_},
          {"StartAlpha_", &Start::StartAlpha_},
          {"EndAlpha_", &Start::EndAlpha_},
          {"GoNextTutorTime_", &Start::GoNextTutorTime_},
      }),
      Type<End>({
          {"FadeInTime_", &End::FadeInTime_},
          {"EndAlpha_", &End::EndAlpha_},
      }),
      Type<Delay>({
          {"DelayTime_", &Delay::DelayTime_},
          {"DialogInfo", &Delay::DialogInfo},
      }),
      Type<Tips>({
          {"AutoGoNextTutorTime", &Tips::AutoGoNextTutorTime},
          {"CanTouchGoNextTutor", &Tips::CanTouchGoNextTutor},
          {"TouchGoNextTutorDelayTime", &Tips::TouchGoNextTutorDelayTime},
          {"PrefabShowObject_", &Tips::PrefabShowObject_},
          {"prefabShowObjectAutoDestory_", &Tips::prefabShowObjectAutoDestory_},
      }),
      Type<Touch>(
          StepFields<Touch>{
              {"WindowName_", &Touch::WindowName_},
              {"mControlFindType_", &Touch::mControlFindType_},
              {"ControlName_", &Touch::ControlName_},
              {"ControlPath_", &Touch::ControlPath_},
          } + TouchHole<Touch>() +
              StepFields<Touch>{
                  {"FocusMergeSelectedItem", &Touch::FocusMergeSelectedItem},
                  {"FocusMaskImage_", &Touch::FocusMaskImage_},
                  {"FocusMaskImageType_", &Touch::FocusMaskImageType_},
                  {"FocusMaskImageSize_", &Touch::FocusMaskImageSize_},
                  {"FocusMaskImageEnterAction_", &Touch::FocusMaskImageEnterAction_},
                  {"FocusMaskImageOutAction_", &Touch::FocusMaskImageOutAction_},
              },
          [](const Touch& s) {
            // WindowName_ is empty by default, so a step that omits it fails here too.
            if (s.WindowName_.empty()) BadData("窗体名称非法");
            // Which text is required follows the find type: with ePath an empty ControlName_ is
            // fine, but ControlPath_ must be set.
            if (s.mControlFindType_ == ControlFindType::eName && s.ControlName_.empty()) BadData("控件名称非法");
            if (s.mControlFindType_ == ControlFindType::ePath && s.ControlPath_.empty()) BadData("控件路径非法");
          }),
      Type<Menu>(
          StepFields<Menu>{
              {"ControlPath_", &Menu::ControlPath_},
              {"MenuIndex_", &Menu::MenuIndex_},
          } + TouchHole<Menu>(),
          [](const Menu& s) {
            if (s.ControlPath_.empty()) BadData("控件路径非法");
          }),
      Type<Area>(StepFields<Area>{{"ControlPath_", &Area::ControlPath_}} + Hole<Area>() +
                 StepFields<Area>{
                     {"MaskImageSize_", &Area::MaskImageSize_},
                     {"MaskImageEnterAction_", &Area::MaskImageEnterAction_},
                     {"FlipprefabShowX", &Area::FlipprefabShowX},
                     {"FlipprefabShowY", &Area::FlipprefabShowY},
                 }),
      Type<Click>(
          StepFields<Click>{
              {"ClickMapPos", &Click::ClickMapPos},
              {"ClickTimes", &Click::ClickTimes},
          } + Hole<Click>() +
              Extensions<Click>() +
              StepFields<Click>{
                  {"FlipprefabShowX", &Click::FlipprefabShowX},
                  {"FlipprefabShowY", &Click::FlipprefabShowY},
              },
          [](const Click& s) {
            // Cells count from 1, so [0, 3] is refused. A step without ClickMapPos keeps the
            // default [1, 1] and passes.
            if (s.ClickMapPos.x <= 0 || s.ClickMapPos.y <= 0) BadData("点击位置非法");
            if (s.ClickTimes <= 0) BadData("点击次数非法");
            if (AnyNegativeExtension(s)) BadData("遮罩区域扩展非法");
          }),
      Type<Drag>(
          StepFields<Drag>{
              {"DragToBag", &Drag::DragToBag},
              {"DragStartPos", &Drag::DragStartPos},
              {"DragEndPos", &Drag::DragEndPos},
              {"BagControlName", &Drag::BagControlName},
          } + Hole<Drag>() +
              Extensions<Drag>() +
              StepFields<Drag>{
                  {"BagMaskImage_", &Drag::BagMaskImage_},
                  {"BagMaskImageType_", &Drag::BagMaskImageType_},
                  {"BagMaskSacle_", &Drag::BagMaskSacle_},
                  {"BagMaskImageEnterAction_", &Drag::BagMaskImageEnterAction_},
              },
          [](const Drag& s) {
            if (s.DragStartPos.x <= 0 || s.DragStartPos.y <= 0) BadData("拖拽起点位置非法");
            if (s.DragToBag && s.BagControlName.empty()) BadData("背包UI控件名称非法");
            // The end cell matters only for a drag to another cell. With DragToBag set, the bag
            // control's name is required instead and DragEndPos goes unchecked.
            if (!s.DragToBag && (s.DragEndPos.x <= 0 || s.DragEndPos.y <= 0)) BadData("拖拽终点位置非法");
            if (AnyNegativeExtension(s)) BadData("遮罩区域扩展非法");
          }),
  };
  return types;
}

}  // namespace

std::shared_ptr<UI_TutorAtomBaseData> UI_TutorData::StepFromJson(const json& j) {
  // The order of the tests matters: contains and the index by key are reached only once j is known
  // to be an object that has the key.
  if (!j.is_object() || !j.contains("type") || !j["type"].is_string()) BadData("a step needs its \"type\"");
  const std::string type = j["type"].get<std::string>();
  const auto& types = StepTypes();
  auto kind = std::find_if(types.begin(), types.end(), [&](const StepType& t) { return t.name == type; });
  if (kind == types.end()) BadData("unknown step type \"" + type + "\"");
  StepReader r(j);
  // "type" was already read above and belongs to no field table, so the reader is told to pass
  // over it.
  r.Skip("type");
  r.Skip("note");  // an authoring remark, never read
  std::shared_ptr<UI_TutorAtomBaseData> out = kind->read(r);
  // Called last, after the field table has taken what it knows.
  r.Done();
  return out;
}

std::string UI_TutorData::AssetKey() {
  return DataAssetKey(DataFilePath, DataFileName);
}

std::shared_ptr<UI_TutorData> UI_TutorData::FromJson(const json& j) {
  if (!j.is_object() || !j.contains("dataList_") || !j["dataList_"].is_array())
    BadData("the tutorial data is an object with the list \"dataList_\"");
  auto out = std::make_shared<UI_TutorData>();
  // Reading is all or nothing: the first bad tutorial throws, and the ones already read are
  // dropped with out.
  for (const json& t : j["dataList_"]) {
    if (!t.is_object() || !t.contains("Name") || !t["Name"].is_string())
      BadData("a tutorial is an object with its \"Name\"");
    auto tutor = std::make_shared<UI_TutorAtomData>();
    // Read before the try block so that the catch below can put the name into its message.
    tutor->Name = t["Name"].get<std::string>();
    try {
      DataReader r(t, DataReader::WrongType::Named);
      r.Skip("Name");
      r.Read("Description", tutor->Description);
      // The steps are walked by hand below, so that an error can carry the step's index.
      r.Skip("dataList_");
      r.Done();
      // dataDic_ holds the tutorials read so far, so the second of two equal names is the one
      // reported.
      if (out->IsDataNameExist(tutor->Name)) BadData("the name is used twice");
      // A tutorial without this key is accepted and has no steps.
      if (auto steps = t.find("dataList_"); steps != t.end()) {
        if (!steps->is_array()) BadData("\"dataList_\" is a list of steps");
        size_t index = 0;
        for (const json& s : *steps) {
          try {
            tutor->dataList_.push_back(StepFromJson(s));
          } catch (const std::exception& e) {
            // Adds the position, counted from 0, and the outer catch then adds the tutorial: a bad
            // third step of "Intro" reads as tutorial "Intro": step 2: and the reason.
            BadData("step " + std::to_string(index) + ": " + e.what());
          }
          ++index;
        }
      }
    } catch (const std::exception& e) {
      BadData("tutorial \"" + tutor->Name + "\": " + e.what());
    }
    // Added only once all its steps are read. The list keeps the file's order, and the map finds
    // the same object by name.
    out->dataList_.push_back(tutor);
    out->dataDic_[tutor->Name] = tutor;
  }
  return out;
}

std::shared_ptr<UI_TutorData> UI_TutorData::GetData() {
  std::shared_ptr<engine::assets::DataAsset> data;
  // The callback writes to a local that is tested right after the call, so this relies on
  // LoadAsset running it before it returns.
  Torvel::Addressable::AddressableSystem::Instance()->LoadAsset<engine::assets::DataAsset>(
      AssetKey(), [&data](std::shared_ptr<engine::assets::DataAsset> a) { data = std::move(a); });
  if (!data) return nullptr;
  try {
    auto out = FromJson(data->data);
    out->Init();
    return out;
  } catch (const std::exception& e) {
    // A tutorial that cannot be read costs the whole asset: the caller gets null, not a partial
    // set.
    engine::Debug::LogError("UI_TutorData: " + AssetKey() + " is not tutorial data: " + e.what());
    return nullptr;
  }
}

// Rebuilds the lookup from the list, which also restores it after ClearData. For equal names
// emplace keeps the first one in the list.
void UI_TutorData::Init() {
  dataDic_.clear();
  for (const auto& t : dataList_) dataDic_.emplace(t->Name, t);
}

// The pointer is not owning: it stays valid while this object, or another holder, keeps the
// tutorial. Using find avoids adding an empty entry for an unknown name.
UI_TutorAtomData* UI_TutorData::GetTutorAtomData(const std::string& name) const {
  auto it = dataDic_.find(name);
  return it == dataDic_.end() ? nullptr : it->second.get();
}

// A name already in use returns false and changes nothing; otherwise an empty tutorial goes at the
// end of the list.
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
  // The list has no index by name, so it is searched in order; later tutorials move up one place.
  auto it = std::find_if(dataList_.begin(), dataList_.end(), [&](const auto& t) { return t->Name == name; });
  if (it != dataList_.end()) dataList_.erase(it);
  return true;
}

void UI_TutorData::RenameTutorAtomData(const std::string& oldName, const std::string& newName,
                                       const std::string& description) {
  auto it = dataDic_.find(oldName);
  if (it == dataDic_.end()) return;
  // This copy keeps the tutorial owned while its map entry is replaced. A map key cannot be
  // changed in place, hence the erase and insert; the list shares the object and sees the new name
  // without a change.
  auto t = it->second;
  t->Name = newName;
  t->Description = description;
  dataDic_.erase(it);
  dataDic_[newName] = t;
}

void UI_TutorData::CloneAndAddTutorAtomDataByName(const std::string& source, const std::string& name,
                                                  const std::string& description) {
  // An unknown source leaves both containers as they were.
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
  // Steps are copied through the virtual Clone, because this list knows them only by their base
  // class. Name and description come from the arguments, not from the source.
  for (const auto& s : dataList_) t->dataList_.push_back(s->Clone());
  return t;
}

}  // namespace TorvelCore
