/*
 * Turns the action list's JSON into action objects and keeps them in a registry searched by name
 * or description. Loading runs from InitWhenGameActionRefresh through getData and FromJson to
 * SequenceFromJson, which reads child actions through ActionFromJson; those two call each other
 * for nested sequences. Field tables set which members an action takes, and a member outside them
 * is an error. The two indexes and the description list are derived from the loaded list, so a
 * change to the list must update them too or be followed by InitFindDic.
 */
#include "tutorial/actions/GameActionManager.h"

#include <algorithm>
#include <functional>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "core/AddressableSystem.h"
#include "core/ModuleConfig.h"
#include "engine/Debug.h"
#include "engine/assets/Assets.h"
#include "tutorial/actions/ActionKinds.h"
#include "tutorial/actions/DataFields.h"

namespace TorvelCore {

namespace {

using nlohmann::json;

// The index of a name is the value EaseOf casts to Ease, so the order must match the enum:
// "InQuad" stands at 4 and becomes Ease(4). Inserting a name in the middle shifts all that follow.
const char* const kEaseNames[] = {
    "Linear",       "InSine",     "OutSine",   "InOutSine", "InQuad",     "OutQuad",   "InOutQuad",   "InCubic",
    "OutCubic",     "InOutCubic", "InQuart",   "OutQuart",  "InOutQuart", "InQuint",   "OutQuint",    "InOutQuint",
    "InExpo",       "OutExpo",    "InOutExpo", "InCirc",    "OutCirc",    "InOutCirc", "InElastic",   "OutElastic",
    "InOutElastic", "InBack",     "OutBack",   "InOutBack", "InBounce",   "OutBounce", "InOutBounce",
};

engine::tween::Ease EaseOf(const json& v) {
  std::string name = v.get<std::string>();
  for (size_t i = 0; i < std::size(kEaseNames); ++i)
    if (name == kEaseNames[i]) return static_cast<engine::tween::Ease>(i);
  BadData("unknown ease \"" + name + "\"");
}

engine::Vector3 Vec3Of(const json& v) {
  if (!v.is_array() || v.size() != 3) BadData("a vector is three numbers");
  return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
}

// One of the names of an enum's values, in the order of the values.
template <class E, size_t N>
void ReadNamed(const json* v, const char* key, const char* const (&names)[N], E& out) {
  // An absent member keeps the value the field already has. Otherwise the position of the name is
  // the enum value, so "Yoyo" in the LoopType list gives 1.
  if (!v) return;
  std::string name = v->get<std::string>();
  for (size_t i = 0; i < N; ++i)
    if (name == names[i]) {
      out = static_cast<E>(i);
      return;
    }
  BadData(std::string("unknown ") + key + " \"" + name + "\"");
}

// Reads an action's members by the type of the field they go into.
class ActionReader : public DataReader {
 public:
  explicit ActionReader(const json& j) : DataReader(j, WrongType::Library) {
    if (!j.is_object()) BadData("an action is an object");
    // The type was already used to choose the action, so it is marked as seen here; otherwise Done
    // would refuse it.
    Skip("type");
  }
  using DataReader::Read;

  // These overloads are chosen over the inherited template when the field has exactly their type;
  // fields of other types go to the template. Find marks the key even when it is absent.
  void Read(const char* key, engine::Vector3& out) {
    if (const json* v = Find(key)) out = Vec3Of(*v);
  }
  void Read(const char* key, AxisType& out) {
    static const char* const names[] = {"X", "Y", "Z"};
    ReadNamed(Find(key), key, names, out);
  }
  void Read(const char* key, ActionBase::ActionEaseType& out) {
    static const char* const names[] = {"eDefault", "eAnimationCurve"};
    ReadNamed(Find(key), key, names, out);
  }
  void Read(const char* key, engine::tween::LoopType& out) {
    static const char* const names[] = {"Restart", "Yoyo", "Incremental"};
    ReadNamed(Find(key), key, names, out);
  }
  void Read(const char* key, std::optional<engine::tween::Ease>& out) {
    if (const json* v = Find(key)) out = EaseOf(*v);
  }
  // The curve is built aside and handed over at the end, so a bad key leaves the field as it was.
  // Keys may be listed out of order, because they are sorted first; null or an empty list gives a
  // curve without keys.
  void Read(const char* key, std::shared_ptr<AnimationCurve>& out) {
    const json* c = Find(key);
    if (!c) return;
    auto curve = std::make_shared<AnimationCurve>();
    for (const json& k : *c) {
      if (!k.is_array() || k.size() != 2) BadData("a curve key is [time, value]");
      curve->keys.emplace_back(k[0].get<float>(), k[1].get<float>());
    }
    std::sort(curve->keys.begin(), curve->keys.end());
    out = curve;
  }
  void Read(const char* key, std::vector<std::unique_ptr<ActionBase>>& out) {
    const json* list = Find(key);
    if (!list) return;
    if (!list->is_array()) BadData(std::string(key) + " is a list");
    for (const json& child : *list) out.push_back(GameActions::ActionFromJson(child));
  }
};

template <class A>
using ActionFields = DataFields<A, ActionReader>;

// What every action reads after its own members (a sequence, before them).
const ActionFields<ActionBase>& CommonFields() {
  using A = ActionBase;
  static const ActionFields<A> fields = {
      {"splitStr_", &A::splitStr_},
      {"isParallel_", &A::isParallel_},
      {"parallelTime_", &A::parallelTime_},
      {"delayTime_", &A::delayTime_},
      {"actionEaseType_", &A::actionEaseType_},
      {"easeType_", &A::easeType_},
      {"easeAnimationCurve_", &A::easeAnimationCurve_},
  };
  return fields;
}

// One action type of the data file: its name, and how an action of it is made and read.
struct ActionType {
  std::string name;
  std::function<std::unique_ptr<ActionBase>(ActionReader&)> read;
};

// A type named by its class, whose actions read `fields` in order.
template <class A>
ActionType Type(ActionFields<A> fields = {}) {
  // The prefix is cut by length, 11 characters, so ClassName must start with "TorvelCore.": a
  // class named "TorvelCore.X" is looked up as "X" in the data file. A name shorter than the
  // prefix makes substr throw.
  return {A().ClassName().substr(std::string("TorvelCore.").size()),
          [fields = std::move(fields)](ActionReader& r) -> std::unique_ptr<ActionBase> {
            auto a = std::make_unique<A>();
            fields.ReadAll(r, *a);
            return a;
          }};
}

// The length and direction every value tween reads after its target value.
template <class A>
ActionFields<A> ValueTween() {
  return {{"duration_", &A::duration_}, {"relative_", &A::relative_}, {"from_", &A::from_}};
}

template <class A>
ActionFields<A> Window() {
  return {{"layerName_", &A::layerName_}, {"windowName_", &A::windowName_}};
}

const std::vector<ActionType>& ActionTypes() {
  using Log = Action_Common_CustomLog;
  using Activate = Action_GameObject_ActivateOrDeActivate;
  using Move = Action_Transform_Move;
  using Rotate = Action_Transform_Rotate;
  using Scale = ActionScale;
  using Fade = Action_CanvasGroup_Fade;
  using Scene = Action_Common_ChangeScene;
  // Built once, on first use. ActionSequence is not listed because ActionFromJson sends it to
  // SequenceFromJson first. A new kind needs an entry here with every member of its own that its
  // data may hold, as Done refuses the rest. Tables joined with + keep their reading order, which
  // decides which bad member is reported first.
  static const std::vector<ActionType> types = {
      Type<ActionBase>(),
      Type<Action_Common_DelayTime>(),
      Type<Log>({{"logInfo", &Log::logInfo}}),
      Type<Activate>({{"activate", &Activate::activate}, {"reverseSet", &Activate::reverseSet}}),
      Type<Move>(ActionFields<Move>{
                     {"useWorldCoordinate", &Move::useWorldCoordinate},
                     {"position_", &Move::position_},
                     {"separateAxisValue_", &Move::separateAxisValue_},
                 } +
                 ValueTween<Move>() +
                 ActionFields<Move>{
                     {"separateCoordinateAxis_", &Move::separateCoordinateAxis_},
                     {"axisType_", &Move::axisType_},
                 }),
      Type<Rotate>(
          ActionFields<Rotate>{{"useWorldCoordinate", &Rotate::useWorldCoordinate}, {"rotation_", &Rotate::rotation_}} +
          ValueTween<Rotate>()),
      Type<Scale>(ActionFields<Scale>{{"scale_", &Scale::scale_}} + ValueTween<Scale>()),
      Type<Fade>(ActionFields<Fade>{{"opacity_", &Fade::opacity_}} + ValueTween<Fade>()),
      Type<Action_Common_RemoveWindow>(Window<Action_Common_RemoveWindow>()),
      Type<Action_Common_NotifyWindowRunOutAction>(Window<Action_Common_NotifyWindowRunOutAction>()),
      Type<Scene>({{"scenePath_", &Scene::scenePath_}}),
      // The object reference is set by whoever builds the step; a data file cannot name one.
      Type<Action_GameObject_Destory>(),
  };
  return types;
}

// Reads a record's top sequence (root) or a nested one. The top one is made with the same
// constructor argument as in GameAction's own constructors.
std::unique_ptr<ActionSequence> SequenceFromJson(const json& j, bool root) {
  using S = ActionSequence;
  static const ActionFields<S> fields = {
      {"loopTime_", &S::loopTime_},
      {"loopType_", &S::loopType_},
      {"tweenList_", &S::tweenList_},
  };
  auto s = root ? std::make_unique<S>(false) : std::make_unique<S>();
  ActionReader r(j);
  // The type may be left out at the top of a record; a nested sequence has had it checked by
  // ActionFromJson.
  if (j.contains("type") && j["type"] != "ActionSequence") BadData("a record's action is an ActionSequence");
  CommonFields().ReadAll(r, *s);
  fields.ReadAll(r, *s);
  r.Done();
  return s;
}

}  // namespace

// The type is checked before a reader is made, since it selects the field table. After that the
// kind's own members are read, then the common ones, and Done closes the object.
std::unique_ptr<ActionBase> GameActions::ActionFromJson(const json& j) {
  if (!j.is_object() || !j.contains("type") || !j["type"].is_string()) BadData("an action needs its \"type\"");
  const std::string type = j["type"].get<std::string>();
  if (type == "ActionSequence") return SequenceFromJson(j, false);
  const auto& types = ActionTypes();
  auto kind = std::find_if(types.begin(), types.end(), [&](const ActionType& t) { return t.name == type; });
  if (kind == types.end()) BadData("unknown action type \"" + type + "\"");
  ActionReader r(j);
  std::unique_ptr<ActionBase> out = kind->read(r);
  CommonFields().ReadAll(r, *out);
  r.Done();
  return out;
}

GameAction::GameAction(std::string name, std::string description, const ActionSequence& templ)
    : m_Name(std::move(name)), m_Description(std::move(description)) {
  std::unique_ptr<ActionBase> copy = templ.Clone();
  if (auto* seq = dynamic_cast<ActionSequence*>(copy.get())) {
    // Ownership moves from the base pointer to m_Action: release gives the object up without
    // deleting it, so reset can take it. A clone of another type leaves m_Action null.
    copy.release();
    m_Action.reset(seq);
  }
}

std::string GameActions::AssetKey() {
  return DataAssetKey(DataFilePath, DataFileName);
}

// All or nothing: the first bad record ends the load. Its error is rethrown with the record's
// index counted from zero, so a mistake in the third record reads "record 2: ..."; this also turns
// the JSON library's errors into std::runtime_error.
std::shared_ptr<GameActions> GameActions::FromJson(const json& j) {
  if (!j.is_object() || !j.contains("m_Actions") || !j["m_Actions"].is_array())
    BadData("the action list is an object with the list \"m_Actions\"");
  auto out = std::make_shared<GameActions>();
  size_t index = 0;
  for (const json& rec : j["m_Actions"]) {
    try {
      if (!rec.is_object()) BadData("a record is an object");
      auto a = std::make_shared<GameAction>();
      a->m_Name = rec.value("m_Name", std::string());
      a->m_Description = rec.value("m_Description", std::string());
      // Without m_Action the record keeps the sequence its constructor made.
      if (rec.contains("m_Action")) a->m_Action = SequenceFromJson(rec["m_Action"], true);
      out->m_Actions.push_back(std::move(a));
    } catch (const std::exception& e) {
      BadData("record " + std::to_string(index) + ": " + e.what());
    }
    ++index;
  }
  return out;
}

std::shared_ptr<GameActions> GameActions::getData() {
  std::shared_ptr<engine::assets::DataAsset> data;
  // The callback fills a local by reference, so it must have run by the time LoadAsset returns.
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

// Replaces the list and then rebuilds the indexes from it. GameAction pointers handed out earlier
// die with the old records unless something else shares them.
void GameActionManager::InitWhenGameActionRefresh() {
  m_GameActionsData = GameActions::getData();
  InitFindDic();
}

// Cleared before the null check, so a failed load also empties the lookups. The first record wins
// for a repeated name or description, and the two are judged apart: with ("A", "x") and ("A",
// "y"), "A" finds the first record while "y" finds the second.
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

// The registry keeps ownership, so the pointer lasts only as long as the record does. Null when
// the name is unknown.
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

// An empty list counts as not loaded, so each call loads again until a record exists;
// GameActionsData retries only on null.
const std::vector<std::string>& GameActionManager::GetAllActionsDescription() {
  if (!m_GameActionsData || m_GameActionsData->m_Actions.empty()) InitWhenGameActionRefresh();
  return m_GameActionsDescription;
}

const std::shared_ptr<GameActions>& GameActionManager::GameActionsData() {
  if (!m_GameActionsData) InitWhenGameActionRefresh();
  return m_GameActionsData;
}

// Returns null when no list is loaded, or when the name or the description is taken; it does not
// load the list itself. A null templ gives a default sequence, otherwise templ is cloned and the
// caller's object is not kept. The new record goes into the list, both indexes and the description
// list together.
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
// The list is searched by pointer identity, so another record with equal texts stays. The
// description is removed by value, at its first match.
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
  // This copy keeps the record alive while the map entries go, since Erase still needs its pointer
  // and description.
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

// A second registration under a name replaces the creator; the config switch only controls
// logging.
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
