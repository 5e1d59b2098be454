#include "tutorial/actions/GameActionManager.h"

#include <algorithm>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "core/AddressableSystem.h"
#include "core/ModuleConfig.h"
#include "engine/Debug.h"
#include "engine/assets/Assets.h"
#include "tutorial/actions/ActionKinds.h"

namespace TorvelCore {

namespace {

using nlohmann::json;

const char* const kEaseNames[] = {
    "Linear",       "InSine",     "OutSine",   "InOutSine", "InQuad",     "OutQuad",   "InOutQuad",   "InCubic",
    "OutCubic",     "InOutCubic", "InQuart",   "OutQuart",  "InOutQuart", "InQuint",   "OutQuint",    "InOutQuint",
    "InExpo",       "OutExpo",    "InOutExpo", "InCirc",    "OutCirc",    "InOutCirc", "InElastic",   "OutElastic",
    "InOutElastic", "InBack",     "OutBack",   "InOutBack", "InBounce",   "OutBounce", "InOutBounce",
};

[[noreturn]] void Bad(const std::string& what) {
  throw std::runtime_error(what);
}

engine::tween::Ease EaseOf(const json& v) {
  std::string name = v.get<std::string>();
  for (size_t i = 0; i < std::size(kEaseNames); ++i)
    if (name == kEaseNames[i]) return static_cast<engine::tween::Ease>(i);
  Bad("unknown ease \"" + name + "\"");
}

engine::Vector3 Vec3Of(const json& v) {
  if (!v.is_array() || v.size() != 3) Bad("a vector is three numbers");
  return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
}

// Reads the members a kind declares; any other member is an authoring mistake.
class Reader {
 public:
  explicit Reader(const json& j) : j_(j) {
    if (!j.is_object()) Bad("an action is an object");
  }
  template <class T>
  void Get(const char* key, T& out) {
    seen_.push_back(key);
    if (auto it = j_.find(key); it != j_.end()) out = it->template get<T>();
  }
  void Vec(const char* key, engine::Vector3& out) {
    seen_.push_back(key);
    if (auto it = j_.find(key); it != j_.end()) out = Vec3Of(*it);
  }
  const json* Find(const char* key) {
    seen_.push_back(key);
    auto it = j_.find(key);
    return it == j_.end() ? nullptr : &*it;
  }
  void Done() const {
    for (auto it = j_.begin(); it != j_.end(); ++it)
      if (std::find(seen_.begin(), seen_.end(), it.key()) == seen_.end()) Bad("unknown member \"" + it.key() + "\"");
  }

 private:
  const json& j_;
  std::vector<std::string> seen_;
};

void ReadCommon(Reader& r, ActionBase& a) {
  r.Find("type");
  r.Get("splitStr_", a.splitStr_);
  r.Get("isParallel_", a.isParallel_);
  r.Get("parallelTime_", a.parallelTime_);
  r.Get("delayTime_", a.delayTime_);
  if (const json* e = r.Find("actionEaseType_")) {
    std::string v = e->get<std::string>();
    if (v == "eDefault")
      a.actionEaseType_ = ActionBase::ActionEaseType::eDefault;
    else if (v == "eAnimationCurve")
      a.actionEaseType_ = ActionBase::ActionEaseType::eAnimationCurve;
    else
      Bad("unknown actionEaseType_ \"" + v + "\"");
  }
  if (const json* e = r.Find("easeType_")) a.easeType_ = EaseOf(*e);
  if (const json* c = r.Find("easeAnimationCurve_")) {
    auto curve = std::make_shared<AnimationCurve>();
    for (const json& k : *c) {
      if (!k.is_array() || k.size() != 2) Bad("a curve key is [time, value]");
      curve->keys.emplace_back(k[0].get<float>(), k[1].get<float>());
    }
    std::sort(curve->keys.begin(), curve->keys.end());
    a.easeAnimationCurve_ = curve;
  }
}

template <class A>
void ReadWindow(Reader& r, A& a) {
  r.Get("layerName_", a.layerName_);
  r.Get("windowName_", a.windowName_);
}

std::unique_ptr<ActionSequence> SequenceFromJson(const json& j, bool root);

}  // namespace

std::unique_ptr<ActionBase> GameActions::ActionFromJson(const json& j) {
  if (!j.is_object() || !j.contains("type") || !j["type"].is_string()) Bad("an action needs its \"type\"");
  const std::string type = j["type"].get<std::string>();
  Reader r(j);
  std::unique_ptr<ActionBase> out;
  if (type == "ActionSequence") return SequenceFromJson(j, false);
  if (type == "ActionBase") {
    out = std::make_unique<ActionBase>();
  } else if (type == "Action_Common_DelayTime") {
    out = std::make_unique<Action_Common_DelayTime>();
  } else if (type == "Action_Common_CustomLog") {
    auto a = std::make_unique<Action_Common_CustomLog>();
    r.Get("logInfo", a->logInfo);
    out = std::move(a);
  } else if (type == "Action_GameObject_ActivateOrDeActivate") {
    auto a = std::make_unique<Action_GameObject_ActivateOrDeActivate>();
    r.Get("activate", a->activate);
    r.Get("reverseSet", a->reverseSet);
    out = std::move(a);
  } else if (type == "Action_Transform_Move") {
    auto a = std::make_unique<Action_Transform_Move>();
    r.Get("useWorldCoordinate", a->useWorldCoordinate);
    r.Vec("position_", a->position_);
    r.Get("separateAxisValue_", a->separateAxisValue_);
    r.Get("duration_", a->duration_);
    r.Get("relative_", a->relative_);
    r.Get("from_", a->from_);
    r.Get("separateCoordinateAxis_", a->separateCoordinateAxis_);
    if (const json* ax = r.Find("axisType_")) {
      std::string v = ax->get<std::string>();
      if (v == "X")
        a->axisType_ = AxisType::X;
      else if (v == "Y")
        a->axisType_ = AxisType::Y;
      else if (v == "Z")
        a->axisType_ = AxisType::Z;
      else
        Bad("unknown axisType_ \"" + v + "\"");
    }
    out = std::move(a);
  } else if (type == "Action_Transform_Rotate") {
    auto a = std::make_unique<Action_Transform_Rotate>();
    r.Get("useWorldCoordinate", a->useWorldCoordinate);
    r.Vec("rotation_", a->rotation_);
    r.Get("duration_", a->duration_);
    r.Get("relative_", a->relative_);
    r.Get("from_", a->from_);
    out = std::move(a);
  } else if (type == "ActionScale") {
    auto a = std::make_unique<ActionScale>();
    r.Vec("scale_", a->scale_);
    r.Get("duration_", a->duration_);
    r.Get("relative_", a->relative_);
    r.Get("from_", a->from_);
    out = std::move(a);
  } else if (type == "Action_CanvasGroup_Fade") {
    auto a = std::make_unique<Action_CanvasGroup_Fade>();
    r.Get("opacity_", a->opacity_);
    r.Get("duration_", a->duration_);
    r.Get("relative_", a->relative_);
    r.Get("from_", a->from_);
    out = std::move(a);
  } else if (type == "Action_Common_RemoveWindow") {
    auto a = std::make_unique<Action_Common_RemoveWindow>();
    ReadWindow(r, *a);
    out = std::move(a);
  } else if (type == "Action_Common_NotifyWindowRunOutAction") {
    auto a = std::make_unique<Action_Common_NotifyWindowRunOutAction>();
    ReadWindow(r, *a);
    out = std::move(a);
  } else if (type == "Action_Common_ChangeScene") {
    auto a = std::make_unique<Action_Common_ChangeScene>();
    r.Get("scenePath_", a->scenePath_);
    out = std::move(a);
  } else if (type == "Action_GameObject_Destory") {
    // The object reference is set by whoever builds the step; a data file cannot name one.
    out = std::make_unique<Action_GameObject_Destory>();
  } else {
    Bad("unknown action type \"" + type + "\"");
  }
  ReadCommon(r, *out);
  r.Done();
  return out;
}

namespace {
std::unique_ptr<ActionSequence> SequenceFromJson(const json& j, bool root) {
  auto s = root ? std::make_unique<ActionSequence>(false) : std::make_unique<ActionSequence>();
  Reader r(j);
  if (j.contains("type") && j["type"] != "ActionSequence") Bad("a record's action is an ActionSequence");
  ReadCommon(r, *s);
  r.Get("loopTime_", s->loopTime_);
  if (const json* lt = r.Find("loopType_")) {
    std::string v = lt->get<std::string>();
    if (v == "Restart")
      s->loopType_ = engine::tween::LoopType::Restart;
    else if (v == "Yoyo")
      s->loopType_ = engine::tween::LoopType::Yoyo;
    else if (v == "Incremental")
      s->loopType_ = engine::tween::LoopType::Incremental;
    else
      Bad("unknown loopType_ \"" + v + "\"");
  }
  if (const json* list = r.Find("tweenList_")) {
    if (!list->is_array()) Bad("tweenList_ is a list");
    for (const json& child : *list) s->tweenList_.push_back(GameActions::ActionFromJson(child));
  }
  r.Done();
  return s;
}
}  // namespace

GameAction::GameAction(std::string name, std::string description, const ActionSequence& templ)
    : m_Name(std::move(name)), m_Description(std::move(description)) {
  std::unique_ptr<ActionBase> copy = templ.Clone();
  if (auto* seq = dynamic_cast<ActionSequence*>(copy.get())) {
    copy.release();
    m_Action.reset(seq);
  }
}

std::string GameActions::AssetKey() {
  std::string path = DataFilePath;
  const std::string moved = "Resources_moved/";
  for (size_t p; (p = path.find(moved)) != std::string::npos;) path.erase(p, moved.size());
  return path + "/" + DataFileName;
}

std::shared_ptr<GameActions> GameActions::FromJson(const json& j) {
  if (!j.is_object() || !j.contains("m_Actions") || !j["m_Actions"].is_array())
    Bad("the action list is an object with the list \"m_Actions\"");
  auto out = std::make_shared<GameActions>();
  size_t index = 0;
  for (const json& rec : j["m_Actions"]) {
    try {
      if (!rec.is_object()) Bad("a record is an object");
      auto a = std::make_shared<GameAction>();
      a->m_Name = rec.value("m_Name", std::string());
      a->m_Description = rec.value("m_Description", std::string());
      if (rec.contains("m_Action")) a->m_Action = SequenceFromJson(rec["m_Action"], true);
      out->m_Actions.push_back(std::move(a));
    } catch (const std::exception& e) {
      Bad("record " + std::to_string(index) + ": " + e.what());
    }
    ++index;
  }
  return out;
}

std::shared_ptr<GameActions> GameActions::getData() {
  std::shared_ptr<engine::assets::DataAsset> data;
  Torvel::Addressable::AddressableSystem::Instance()->LoadAsset<engine::assets::DataAsset>(
      AssetKey(), [&data](std::shared_ptr<engine::assets::DataAsset> a) { data = std::move(a); });
  if (!data) return nullptr;
  try {
    return FromJson(data->data);
  } catch (const std::exception& e) {
    // An unreadable list leaves the registry empty: panels then appear without animation.
    engine::Debug::LogError("GameActions: " + AssetKey() + " is not an action list: " + e.what());
    return nullptr;
  }
}

void GameActionManager::InitWhenEngineStart() {
  Instance()->InitWhenGameActionRefresh();
}

void GameActionManager::InitWhenGameActionRefresh() {
  m_GameActionsData = GameActions::getData();
  InitFindDic();
}

void GameActionManager::InitFindDic() {
  m_GameActionFindByNameDic.clear();
  m_GameActionFindByDescriptionDic.clear();
  m_GameActionsDescription.clear();
  if (!m_GameActionsData) return;
  for (const auto& a : m_GameActionsData->m_Actions) {
    if (m_GameActionFindByNameDic.count(a->m_Name))
      engine::Debug::Log("GameAction 名称重复:" + a->m_Name);
    else
      m_GameActionFindByNameDic.emplace(a->m_Name, a);
    if (m_GameActionFindByDescriptionDic.count(a->m_Description)) {
      engine::Debug::Log("GameAction 描述重复:" + a->m_Description);
    } else {
      m_GameActionFindByDescriptionDic.emplace(a->m_Description, a);
      m_GameActionsDescription.push_back(a->m_Description);
    }
  }
}

GameAction* GameActionManager::GetActionByName(const std::string& name) const {
  auto it = m_GameActionFindByNameDic.find(name);
  return it == m_GameActionFindByNameDic.end() ? nullptr : it->second.get();
}
GameAction* GameActionManager::GetActionByDescription(const std::string& description) const {
  auto it = m_GameActionFindByDescriptionDic.find(description);
  return it == m_GameActionFindByDescriptionDic.end() ? nullptr : it->second.get();
}
bool GameActionManager::IsActionNameNotRegisted(const std::string& name) const {
  return !m_GameActionFindByNameDic.count(name);
}
bool GameActionManager::IsActionDescriptionNotRegisted(const std::string& description) const {
  return !m_GameActionFindByDescriptionDic.count(description);
}

const std::vector<std::string>& GameActionManager::GetAllActionsDescription() {
  if (!m_GameActionsData || m_GameActionsData->m_Actions.empty()) InitWhenGameActionRefresh();
  return m_GameActionsDescription;
}

const std::shared_ptr<GameActions>& GameActionManager::GameActionsData() {
  if (!m_GameActionsData) InitWhenGameActionRefresh();
  return m_GameActionsData;
}

GameAction* GameActionManager::AddGameAction(const std::string& name, const std::string& description,
                                             const ActionSequence* templ) {
  if (!m_GameActionsData || !IsActionNameNotRegisted(name) || !IsActionDescriptionNotRegisted(description))
    return nullptr;
  auto a =
      templ ? std::make_shared<GameAction>(name, description, *templ) : std::make_shared<GameAction>(name, description);
  m_GameActionsData->m_Actions.push_back(a);
  m_GameActionFindByNameDic.emplace(name, a);
  m_GameActionFindByDescriptionDic.emplace(description, a);
  m_GameActionsDescription.push_back(description);
  return a.get();
}

namespace {
void Erase(GameActionManager& m, const std::shared_ptr<GameAction>& a) {
  auto& list = m.m_GameActionsData->m_Actions;
  list.erase(std::remove(list.begin(), list.end(), a), list.end());
  auto& d = m.m_GameActionsDescription;
  if (auto it = std::find(d.begin(), d.end(), a->m_Description); it != d.end()) d.erase(it);
}
}  // namespace

void GameActionManager::DeleteGameActionByName(const std::string& name) {
  auto it = m_GameActionFindByNameDic.find(name);
  if (it == m_GameActionFindByNameDic.end()) return;
  std::shared_ptr<GameAction> a = it->second;
  m_GameActionFindByDescriptionDic.erase(a->m_Description);
  m_GameActionFindByNameDic.erase(it);
  if (m_GameActionsData) Erase(*this, a);
}

void GameActionManager::DeleteGameActionByDescription(const std::string& description) {
  auto it = m_GameActionFindByDescriptionDic.find(description);
  if (it == m_GameActionFindByDescriptionDic.end()) return;
  std::shared_ptr<GameAction> a = it->second;
  m_GameActionFindByNameDic.erase(a->m_Name);
  m_GameActionFindByDescriptionDic.erase(it);
  if (m_GameActionsData) Erase(*this, a);
}

void GameProtoTypeActionManager::RegistGameAction(const std::string& actionName, createActionDelegate creator) {
  bool log = GlobleConfig::IsShowGameProtoTypeActionInitLog();
  if (registGameActionCreateDic_.count(actionName)) {
    registGameActionCreateDic_[actionName] = std::move(creator);
    if (log) engine::Debug::LogWarning("GameAction 重复注册 已替换, ActionName =" + actionName);
  } else {
    registGameActionCreateDic_.emplace(actionName, std::move(creator));
    if (log) engine::Debug::Log("GameAction 注册, ActionName = " + actionName);
  }
}

}  // namespace TorvelCore
