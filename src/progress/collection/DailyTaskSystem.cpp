/*
 * Keeps the day's task for each location, the progress of each kind and the time of the draw, and
 * stores them as one JSON text. InitSystem comes first: once server time has answered it
 * subscribes to the events and loads the save, which is drawn anew when empty, unreadable or from
 * another day. Events then pass through AddCompleteProgress and claims through
 * TryCompleteDailyTask, and both save at once. The Firestore pair carries the same state as three
 * text fields.
 */
#include "progress/collection/DailyTaskSystem.h"

#include <nlohmann/json.hpp>

#include "board/model/MergeLevelManager.h"
#include "core/BoardText.h"
#include "core/ExtensionTool.h"
#include "engine/Debug.h"
#include "engine/Random.h"
#include "game/TimeManager.h"
#include "progress/SavedRecord.h"
#include "progress/TaskGoalsManager.h"
#include "sdk/AnalyticsUtils.h"
#include "sdk/SaveUtils.h"

using Sorvex::Utils::CustomJSONObject;
using Sorvex::Utils::JSONNode;

namespace {
// These are the kinds that get a progress entry at each draw. Collect has one too, but no event
// subscribed here raises it, because CountFor reads the board instead.
constexpr DailyTaskType kSavedOrder[] = {DailyTaskType::AddEnergy, DailyTaskType::Collect, DailyTaskType::ShopBuy,
                                         DailyTaskType::SpendEnergy, DailyTaskType::TaskComplete};

// The JSON library's default date form: ISO 8601 with the offset.
std::string IsoText(const engine::DateTimeOffset& d) {
  return d.ToString("yyyy'-'MM'-'dd'T'HH':'mm':'sszzz");
}

// The id is stored under a different key in each place: "dailyTaskId" in the local save and "id"
// in the Firestore copy. The ordered JSON type keeps the slots in dictionary order.
nlohmann::ordered_json SlotsJson(const OrderedDict<SaveDailytaskItemData>& slots, const char* idKey) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  for (auto& [loc, s] : slots) j[loc] = {{"hasClaim", s.hasClaim}, {idKey, s.dailyTaskId}};
  return j;
}
nlohmann::ordered_json ProgressJson(const std::vector<std::pair<DailyTaskType, int32_t>>& p) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  for (auto& [t, v] : p) j[DailyTaskTypeName(t)] = v;
  return j;
}
}  // namespace

void DailyTaskSystem::InitSystem(std::function<void()> showUICB) {
  // The answer may come after a reset of the process-wide state: it starts whichever instance is current.
  TimeManager::TryExcuteWithServerUtc(
      [showUICB] {
        DailyTaskSystem* self = Instance();
        self->hasInitDailyTaskSuccess = true;
        self->InitDailyTaskEvent();
        self->LoadData();
        // Called last, so the callback finds the tasks already loaded.
        if (showUICB) showUICB();
      },
      nullptr, 0);
}

void DailyTaskSystem::InitDailyTaskEvent() {
  // A second InitSystem must not subscribe again, or every event would count twice.
  if (hasInitDailyTaskEvent) return;
  hasInitDailyTaskEvent = true;
  auto add = [this](engine::Event<>& e, DailyTaskType t) {
    // The events carry no amount, so each raise counts as one step whatever was spent or bought.
    eventSubs_.push_back(e.Add([this, t] { AddCompleteProgress(t, 1); }));
  };
  add(DailyTaskEvent_AddEnergy, DailyTaskType::AddEnergy);
  add(DailyTaskEvent_ShopBuy, DailyTaskType::ShopBuy);
  add(DailyTaskEvent_SpendEnergy, DailyTaskType::SpendEnergy);
  add(DailyTaskEvent_CompleteTask, DailyTaskType::TaskComplete);
}

// The pointer goes into the vector, so it must not be kept across anything that adds or clears
// entries.
int32_t* DailyTaskSystem::ProgressSlot(DailyTaskType t) {
  for (auto& [k, v] : dailyTaskProgressDic)
    if (k == t) return &v;
  return nullptr;
}

int32_t DailyTaskSystem::Progress(DailyTaskType t) const {
  for (auto& [k, v] : dailyTaskProgressDic)
    if (k == t) return v;
  return -1;
}

// The sum is not capped at a task's target, which is why the claim test compares with >= and not
// with equality.
void DailyTaskSystem::AddCompleteProgress(DailyTaskType dailyTaskType, int32_t addProgress) {
  if (addProgress <= 0 || !hasInitDailyTaskSuccess) return;
  int32_t* p = ProgressSlot(dailyTaskType);
  // A kind without an entry is ignored, not created; the entries come from the draw, the save or
  // Firestore.
  if (!p) return;
  *p += addProgress;
  SaveData();
}

void DailyTaskSystem::LoadData() {
  std::string text = SaveUtils::GetString(kSaveKey, "");
  // Nothing saved yet, so the first tasks are drawn and stored.
  if (text.empty()) {
    ResertDailyTaskData();
    return;
  }
  try {
    // With exceptions turned off, malformed text yields a discarded value instead of a throw, and
    // the check below judges it.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    using SavedRecord::Kind;
    std::string why;
    if (!SavedRecord::Readable(j,
                               {{"curSaveDateTime", Kind::Text, true},
                                {"dailyTaskLocationData", Kind::Object, true},
                                {"dailyTaskProgressDic", Kind::Object, true}},
                               why)) {
      engine::Debug::LogError("[DailyTaskSystem] saved daily tasks are not readable (" + why + "); starting afresh");
      ResertDailyTaskData();
      return;
    }
    engine::DateTimeOffset date = engine::DateTimeOffset::MinValue();
    if (auto d = j.find("curSaveDateTime");
        d != j.end() && d->is_string() && !engine::DateTimeOffset::TryParse(*d, date))
      return;
    // Slots and progress are read into locals and moved into the members together at the end, so a
    // throw halfway leaves the current state whole.
    OrderedDict<SaveDailytaskItemData> slots;
    if (auto s = j.find("dailyTaskLocationData"); s != j.end() && s->is_object())
      for (auto& [loc, v] : s->items()) {
        SaveDailytaskItemData item;
        if (!SavedRecord::Readable(v, {{"hasClaim", Kind::Boolean}, {"dailyTaskId", Kind::Text, true}}, why)) {
          engine::Debug::LogError("[DailyTaskSystem] saved daily task " + loc + " is not readable (" + why +
                                  "); starting afresh");
          ResertDailyTaskData();
          return;
        }
        {
          item.hasClaim = v.value("hasClaim", false);
          if (auto id = v.find("dailyTaskId"); id != v.end() && id->is_string()) item.dailyTaskId = *id;
        }
        slots.Set(loc, item);
      }
    std::vector<std::pair<DailyTaskType, int32_t>> progress;
    if (auto p = j.find("dailyTaskProgressDic"); p != j.end() && p->is_object())
      for (auto& [name, v] : p->items()) {
        DailyTaskType t;
        // Unknown kind names and values that are not integers are dropped without rejecting the
        // rest of the save.
        if (TryParseDailyTaskType(name, t) && v.is_number_integer()) progress.emplace_back(t, v.get<int32_t>());
      }
    curSaveDateTime = date;
    dailyTaskLocationData = std::move(slots);
    dailyTaskProgressDic = std::move(progress);
  } catch (const std::exception&) {
    return;
  }
  // MinValue means the save carried no date; such a save is kept as loaded instead of being
  // redrawn.
  if (!(curSaveDateTime == engine::DateTimeOffset::MinValue()) &&
      !ExtensionTool::IsDateToday(curSaveDateTime, TimeManager::ServerUtcNow()))
    ResertDailyTaskData();
}

// Starts a new day: every location of the table gets an unclaimed task, all progress returns to
// zero and the result is saved. The definitions must be loaded before this, since the slots come
// from them.
void DailyTaskSystem::ResertDailyTaskData() {
  dailyTaskLocationData.Clear();
  int32_t level = TaskGoalsManager::Instance()->curLevelIndex;
  for (auto& [loc, slot] : DailyTaskDefinition::locationDataDic()) {
    SaveDailytaskItemData item;
    if (slot.dailyTaskLocationType == DailyTaskLocationType::fix) {
      item.dailyTaskId = slot.fixTaskId;
    } else if (level < slot.taskLevel) {
      // With a taskLevel of 5, levels 0 to 4 get the common task and level 5 onwards draws from
      // the random list.
      item.dailyTaskId = slot.commonTaskId;
    } else if (!slot.randomTaskIdList.empty()) {
      item.dailyTaskId = slot.randomTaskIdList[static_cast<size_t>(
          engine::Random::Range(0, static_cast<int32_t>(slot.randomTaskIdList.size())))];
    } else {
      // No random task for this level: the slot keeps its everyday task rather than none.
      item.dailyTaskId = slot.commonTaskId;
    }
    dailyTaskLocationData.Set(loc, item);
  }
  curSaveDateTime = TimeManager::ServerUtcNow();
  dailyTaskProgressDic.clear();
  // The zero entries are needed, because AddCompleteProgress drops progress for a kind that has
  // none.
  for (DailyTaskType t : kSavedOrder) dailyTaskProgressDic.emplace_back(t, 0);
  SaveData();
}

void DailyTaskSystem::SaveData() {
  try {
    nlohmann::ordered_json j;
    j["curSaveDateTime"] = IsoText(curSaveDateTime);
    j["dailyTaskLocationData"] = SlotsJson(dailyTaskLocationData, "dailyTaskId");
    j["dailyTaskProgressDic"] = ProgressJson(dailyTaskProgressDic);
    // The text is built completely before it is stored, so if dump throws, for instance on invalid
    // UTF-8, the previous save remains.
    SaveUtils::SetString(kSaveKey, j.dump());
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("[Save Data error!]") + e.what());
  }
}

// The target is not checked here, so the caller has to compare CountFor with maxRateProgress
// first. Rewards are not granted here either.
bool DailyTaskSystem::TryCompleteDailyTask(const std::string& locationId) {
  SaveDailytaskItemData* slot = dailyTaskLocationData.Find(locationId);
  if (!slot || slot->hasClaim) return false;
  slot->hasClaim = true;
  int32_t claimed = 0;
  // The count includes the slot just marked. With six slots, the first claim reports step 1 and
  // the start, and the sixth reports step 6 and the end.
  for (auto& [loc, s] : dailyTaskLocationData) claimed += s.hasClaim ? 1 : 0;
  AnalyticsUtil::trackActivityStep(kActivityLabel, claimed);
  if (claimed == 1)
    AnalyticsUtil::trackActivityStart(kActivityLabel, "");
  else if (claimed == static_cast<int32_t>(dailyTaskLocationData.size()))
    AnalyticsUtil::trackActivityEnd(kActivityLabel);
  SaveData();
  return true;
}

// For Collect this is what the board holds at the moment, so the count can fall again when items
// leave it.
int32_t DailyTaskSystem::CountFor(const DailyTaskDefinition& def) const {
  if (def.taskType == DailyTaskType::Collect)
    return MergeLevelManager::Instance().ReturnItemNumByPrefabName(def.targetPrefab, MergeLevelType::mainLine);
  return Progress(def.taskType);
}

bool DailyTaskSystem::HasRewerdCanClaim() {
  for (auto& [loc, s] : dailyTaskLocationData) {
    if (s.hasClaim) continue;
    auto def = DailyTaskDefinition::Find(s.dailyTaskId);
    // A saved id that is no longer in the table has no definition and is passed over.
    if (def && CountFor(*def) >= def->maxRateProgress) return true;
  }
  return false;
}

bool DailyTaskSystem::IsCollectTarget(const std::string& itemName) const {
  for (auto& [loc, s] : dailyTaskLocationData) {
    if (s.hasClaim) continue;
    auto def = DailyTaskDefinition::Find(s.dailyTaskId);
    if (def && def->taskType == DailyTaskType::Collect && def->targetPrefab == itemName) return true;
  }
  return false;
}

// Slots and progress are nested as JSON text inside the dictionary. If building them throws, an
// empty dictionary is returned instead of a partial one.
JSONNode DailyTaskSystem::GetSaveDataToFirestore() const {
  JSONNode d = CustomJSONObject::CreateDict();
  try {
    d->Set("time", curSaveDateTime.ToString());
    d->Set("state", SlotsJson(dailyTaskLocationData, "id").dump());
    d->Set("progress", ProgressJson(dailyTaskProgressDic).dump());
  } catch (const std::exception&) {
    return CustomJSONObject::CreateDict();
  }
  return d;
}

// Merges into the current state: locations, kinds and fields that dic lacks keep their present
// values, and the outcome is saved locally.
void DailyTaskSystem::SetSaveDataFromFirestore(const JSONNode& dic) {
  if (!dic || !dic->isDict()) return;
  // Returns false for a missing or null field and leaves out untouched, so that field is skipped.
  auto text = [&](const char* key, std::string& out) {
    JSONNode n;
    if (!dic->TryGet(key, n) || !n || n->isNull()) return false;
    out = BoardText::TextOf(n);
    return true;
  };
  try {
    std::string t;
    engine::DateTimeOffset date;
    if (text("time", t) && engine::DateTimeOffset::TryParse(t, date)) curSaveDateTime = date;
    if (text("state", t)) {
      nlohmann::json j = nlohmann::json::parse(t);
      for (auto& [loc, v] : j.items()) {
        SaveDailytaskItemData item;
        bool claimed = false;
        if (auto h = v.find("hasClaim"); h != v.end()) {
          // The flag may arrive as text or as a JSON boolean; dump turns true into "true", so one
          // parser serves both.
          std::string b = h->is_string() ? h->get<std::string>() : h->dump();
          if (BoardText::TryBool(b, claimed)) item.hasClaim = claimed;
        }
        if (auto id = v.find("id"); id != v.end())
          item.dailyTaskId = id->is_string() ? id->get<std::string>() : id->dump();
        dailyTaskLocationData.Set(loc, item);
      }
    }
    if (text("progress", t)) {
      nlohmann::json j = nlohmann::json::parse(t);
      for (auto& [name, v] : j.items()) {
        DailyTaskType kind;
        int32_t n = 0;
        if (!TryParseDailyTaskType(name, kind)) continue;
        if (!BoardText::TryInt(v.is_string() ? v.get<std::string>() : v.dump(), n)) continue;
        // The incoming number replaces the local one and is not added: a local 4 and an incoming 3
        // give 3.
        if (int32_t* p = ProgressSlot(kind))
          *p = n;
        else
          dailyTaskProgressDic.emplace_back(kind, n);
      }
    }
  } catch (const std::exception&) {
  }
  // Runs after a parse error too, storing whatever had been applied before it.
  SaveData();
}
