/*
 * Keeps which dungeons are completed and the score of each board, and works out from them and the
 * level which dungeons are finished, open or next to open. Completions and scores are the stored
 * facts, written to local saves when they change and exchanged with the cloud; the state list is
 * derived and is rebuilt on request. Definitions must be loaded before states, goals or claims are
 * asked for. The end of the file loads the first dungeon's shop rows.
 */
#include "progress/dungeon/DungeonSystem.h"

#include <algorithm>
#include <climits>

#include <nlohmann/json.hpp>

#include "core/BoardText.h"
#include "core/Resettable.h"
#include "engine/Debug.h"
#include "game/GameConfig.h"
#include "game/GameManager.h"
#include "progress/TaskGoalsManager.h"
#include "sdk/SaveUtils.h"

using nlohmann::json;
using Sorvex::Utils::CustomJSONObject;
using Sorvex::Utils::JSONNode;

namespace {

// A kind without a name gives an empty string, which AddDungeonScore takes as a reason to store
// nothing.
std::string Name(MergeLevelType t) {
  const char* n = MergeLevelTypeName(t);
  return n ? n : "";
}

// A stored or cloud value as JSON: a node holding JSON text, or the JSON value itself.
json AsJson(const JSONNode& node) {
  if (!node || node->isNull()) return json();
  std::string text = node->isString() ? node->rawString() : node->ToString();
  // Parsing does not throw here; bad text comes back as discarded and is turned into null, which
  // the list and object checks of the readers refuse.
  json j = json::parse(text, nullptr, false);
  if (j.is_discarded()) return json();
  return j;
}

// Unknown names, none and duplicates are skipped, and the order of first occurrence is kept.
std::vector<MergeLevelType> KindsFrom(const json& list) {
  std::vector<MergeLevelType> out;
  if (!list.is_array()) return out;
  for (auto& v : list) {
    MergeLevelType t = MergeLevelType::none;
    if (v.is_string() && TryParseMergeLevelType(v.get<std::string>(), t) && t != MergeLevelType::none &&
        std::find(out.begin(), out.end(), t) == out.end())
      out.push_back(t);
  }
  return out;
}

// Scores by board member name; a negative or non-integer score is left out of the reading, logged.
bool ScoresFrom(const json& obj, std::vector<std::pair<std::string, int32_t>>& out, const char* where) {
  // Only a value that is no object fails as a whole; an empty object is a good reading with no
  // scores.
  if (!obj.is_object()) return false;
  out.clear();
  for (auto& [k, v] : obj.items()) {
    MergeLevelType t;
    if (!TryParseMergeLevelType(k, t)) {
      engine::Debug::LogError(std::string("[DungeonSystem] ") + where + ": unknown board " + k + " dropped");
      continue;
    }
    // The board keeps an entry with 0: -5, 2.5 and 3000000000, which is above INT32_MAX, are all
    // read as 0. The range is checked in 64 bits, before the cast could wrap.
    if (!v.is_number_integer() || v.get<int64_t>() < 0 || v.get<int64_t>() > INT32_MAX) {
      engine::Debug::LogError(std::string("[DungeonSystem] ") + where + ": score of " + k + " out of range, using 0");
      out.emplace_back(k, 0);
      continue;
    }
    out.emplace_back(k, static_cast<int32_t>(v.get<int64_t>()));
  }
  return true;
}

}  // namespace

void DungeonSystem::InitDungeonSystem() {
  std::string text = SaveUtils::GetString(kSaveKeyComplete, "");
  if (!text.empty()) {
    json j = json::parse(text, nullptr, false);
    if (j.is_array()) {
      // A saved empty array leaves the list in memory as it is.
      if (!j.empty()) completeDungeonList = KindsFrom(j);
    } else {
      engine::Debug::LogError("[DungeonSystem] saved completed dungeons are not readable; kept as they were");
    }
  }
  if (SaveUtils::HasKey(kSaveKeyScore)) {
    json j = json::parse(SaveUtils::GetString(kSaveKeyScore, ""), nullptr, false);
    std::vector<std::pair<std::string, int32_t>> scores;
    if (ScoresFrom(j, scores, "saved scores"))
      dungeonScoreDic = std::move(scores);
    else
      engine::Debug::LogError("[DungeonSystem] saved scores are not readable; kept as they were");
  }
}

// Changes an entry in place or adds it at the end, so a dungeon keeps its position when its state
// changes.
void DungeonSystem::SetState(MergeLevelType t, DungeonState s) {
  for (auto& [k, v] : DungeonStateDic)
    if (k == t) {
      v = s;
      return;
    }
  DungeonStateDic.emplace_back(t, s);
}

DungeonState DungeonSystem::StateOf(MergeLevelType t) const {
  for (auto& [k, v] : DungeonStateDic)
    if (k == t) return v;
  return DungeonState::none;
}

bool DungeonSystem::IsCompleted(MergeLevelType t) const {
  return std::find(completeDungeonList.begin(), completeDungeonList.end(), t) != completeDungeonList.end();
}

// Completion is tested first, so a finished dungeon stays finished whatever the level. Of the
// dungeons still out of reach, the first in sheet order is listed as locked and later ones are not
// added. At level 5 with chapters 3, 8 and 12, the first is open, the second locked, the third
// unlisted; at level 8 the second opens and the third becomes locked.
void DungeonSystem::CheckDungeonsState() {
  int32_t L = TaskGoalsManager::Instance()->curLevelIndex;
  bool lockedShown = false;
  for (auto& [t, def] : DungeonDefinition::DungeonDefDic()) {
    if (IsCompleted(t)) {
      SetState(t, DungeonState::finished);
    } else if (L >= def.unlockChapter) {
      SetState(t, DungeonState::unlock);
    } else if (!lockedShown) {
      SetState(t, DungeonState::locked);
      lockedShown = true;
    }
  }
}

const std::vector<std::pair<MergeLevelType, DungeonState>>& DungeonSystem::GetCurrentDungeonState() {
  CheckDungeonsState();
  return DungeonStateDic;
}

void DungeonSystem::CheckDungeon() {
  CheckDungeonEventByOpen.Invoke();
}

void DungeonSystem::SaveCompleted() const {
  json j = json::array();
  for (auto t : completeDungeonList) j.push_back(Name(t));
  SaveUtils::SetString(kSaveKeyComplete, j.dump());
}

void DungeonSystem::SaveScores() const {
  json j = json::object();
  for (auto& [k, v] : dungeonScoreDic) j[k] = v;
  SaveUtils::SetString(kSaveKeyScore, j.dump());
}

// The kind and the states are set before the event is raised, so listeners already see the dungeon
// as finished. A repeated call adds no second entry but raises the event again.
void DungeonSystem::DungeonComplete(MergeLevelType t) {
  if (!IsCompleted(t)) completeDungeonList.push_back(t);
  completeType = t;
  CheckDungeonsState();
  CheckDungeonEventByComplete.Invoke();
  SaveCompleted();
}

void DungeonSystem::AddDungeonScore(MergeLevelType t, int32_t score) {
  std::string k = Name(t);
  if (k.empty()) return;
  for (auto& [name, v] : dungeonScoreDic)
    if (name == k) {
      // Added in 64 bits and then clamped, so a full score stays at INT32_MAX instead of wrapping,
      // and 5 with -8 added ends at 0.
      int64_t sum = static_cast<int64_t>(v) + score;
      v = static_cast<int32_t>(std::clamp<int64_t>(sum, 0, INT32_MAX));
      SaveScores();
      return;
    }
  // The first score of a board follows the same lower limit: a negative amount starts it at 0.
  dungeonScoreDic.emplace_back(k, std::max(0, score));
  SaveScores();
}

int32_t DungeonSystem::GetDungeonScore(MergeLevelType t) const {
  std::string k = Name(t);
  for (auto& [name, v] : dungeonScoreDic)
    if (name == k) return v;
  return 0;
}

// A completed dungeon answers false, so its goal is not reported a second time. A love dungeon
// compares its score with the single score entry; the others count the first aim on their board,
// and further aims are not looked at.
bool DungeonSystem::IsGoalMet(MergeLevelType t) const {
  const DungeonDefinition* d = DungeonDefinition::Find(t);
  if (!d || IsCompleted(t)) return false;
  if (d->IsLoveDungeon()) return GetDungeonScore(t) >= d->Score.front().num;
  if (d->AmiMergeItems.empty()) return false;
  const MergeRewardItem& target = d->AmiMergeItems.front();
  return MergeLevelManager::Instance().ReturnItemNumByPrefabName(target.ShowRewardPrefabName(), t) >= target.num;
}

bool DungeonSystem::ClaimDungeonRewards(MergeLevelType t, std::function<void()> afterPopup) {
  const DungeonDefinition* d = DungeonDefinition::Find(t);
  if (!d || IsCompleted(t)) return false;
  // Recorded and saved before anything is paid, so a later call, even after a restart, stops at
  // the check above. The state list is not touched here; it follows at the next
  // CheckDungeonsState.
  completeDungeonList.push_back(t);
  SaveCompleted();
  // The follow-up is handed on with the rewards. With no rewards to give or no game manager it
  // runs right here, so the caller can count on it in those cases too.
  if (GameManager::Exists() && !d->ItemRewardList.empty())
    GameManager::Instance()->GiveRewardItem(d->ItemRewardList, "Complete:" + Name(t), GameManager::kMainLine, false,
                                            std::move(afterPopup), false);
  else if (afterPopup)
    afterPopup();
  return true;
}

// Writes a real list and a real dictionary, not JSON text; reading accepts either form.
JSONNode DungeonSystem::GetSaveDataToFirestore() const {
  JSONNode d = CustomJSONObject::CreateDict();
  JSONNode list = CustomJSONObject::CreateList();
  for (auto t : completeDungeonList) list->Add(Name(t));
  d->Set("completeDungeonList", list);
  JSONNode scores = CustomJSONObject::CreateDict();
  for (auto& [k, v] : dungeonScoreDic) scores->Set(k, v);
  d->Set(kCloudScoreKey, scores);
  return d;
}

void DungeonSystem::SetSaveDataFromFirestore(const JSONNode& dict) {
  if (!dict || !dict->isDict()) return;
  JSONNode n;
  // The cloud list replaces the local one rather than being merged with it. If the key is absent
  // the local list stays and is saved again unchanged.
  if (dict->TryGet("completeDungeonList", n)) completeDungeonList = KindsFrom(AsJson(n));
  SaveCompleted();
  if (dict->TryGet(kCloudScoreKey, n)) {
    std::vector<std::pair<std::string, int32_t>> scores;
    // Read into a separate list first, so unreadable cloud scores leave the local ones untouched.
    if (ScoresFrom(AsJson(n), scores, "cloud scores")) {
      dungeonScoreDic = std::move(scores);
      SaveScores();
    } else {
      engine::Debug::LogError("[DungeonSystem] cloud scores are not readable; local scores kept");
    }
  }
}

// --- the first dungeon's shop sheet ---------------------------------------------------------------

std::vector<Dungeon1Function>& Dungeon1Function::Definitions() {
  static std::vector<Dungeon1Function> d;
  static bool registered = false;
  core::EnsureReset(&d, registered, [] { d.clear(); });
  return d;
}

void Dungeon1Function::Init() {
  Init(GameConfig::GetConfig(configName));
}

// Appends a definition for each row that has an ID, in sheet order; rows that share an ID are kept
// as separate entries.
void Dungeon1Function::Init(const JSONNode& table) {
  Sorvex::Utils::JSONDict* rows = GameConfig::Rows(table);
  if (!rows) return;
  for (auto& [key, row] : *rows) {
    (void)key;
    bool has = false;
    std::string id = GameConfig::Cell(row, "ID", &has);
    if (!has) continue;
    Dungeon1Function f;
    f.SaveID = id;
    f.LoadBaseData(row);
    Definitions().push_back(f);
  }
}

// A cell that is missing, or a number that cannot be read, leaves the field at the value it had.
void Dungeon1Function::LoadBaseData(const JSONNode& row) {
  bool has = false;
  std::string v = GameConfig::Cell(row, "RandomItemPondID", &has);
  if (has) RandomItemPondID = v;
  v = GameConfig::Cell(row, "CostType", &has);
  // The comparison is exact and case-sensitive; a word other than these three gives 0.
  if (has) currencyID = v == "free" ? 5 : v == "gems" ? 3 : v == "coins" ? 2 : 0;
  int32_t n = 0;
  if (BoardText::TryInt(GameConfig::Cell(row, "Price"), n)) Cost = n;
  if (BoardText::TryInt(GameConfig::Cell(row, "BuyTime"), n)) purchaseLimit = n;
  if (BoardText::TryInt(GameConfig::Cell(row, "RefreshTime"), n)) refreshTime = n;
}
