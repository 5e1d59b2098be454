/*
 * Keeps the collection book in memory and mirrors each change to the local key-value store.
 * LoadData rebuilds the book from one JSON record per known item, and SaveData updates memory and
 * store together. The cloud pair writes states as numbers while local records use words; a cloud
 * restore passes through SaveData, so it also rewrites the local records.
 */
#include "progress/collection/BookSaveSystem.h"

#include <nlohmann/json.hpp>

#include "core/BoardText.h"
#include "engine/Debug.h"
#include "sdk/SaveUtils.h"

using Sorvex::Utils::CustomJSONObject;
using Sorvex::Utils::JSONNode;

namespace {

// Only the two states that are saved have a word; null tells SaveData to log an error.
const char* StateText(MergeItemDiscoveryState s) {
  switch (s) {
    case MergeItemDiscoveryState::Unlock:
      return "unlock";
    case MergeItemDiscoveryState::Discovered:
      return "discovered";
    default:
      return nullptr;
  }
}

const char* StateName(MergeItemDiscoveryState s) {
  switch (s) {
    case MergeItemDiscoveryState::NONE:
      return "NONE";
    case MergeItemDiscoveryState::Undiscovered:
      return "Undiscovered";
    case MergeItemDiscoveryState::Unlock:
      return "Unlock";
    case MergeItemDiscoveryState::Discovered:
      return "Discovered";
  }
  return "?";
}

// A cloud value: the enumeration's number, as a number or as text.
bool CloudState(const JSONNode& n, MergeItemDiscoveryState& out) {
  if (!n || n->isNull()) return false;
  int32_t v = 0;
  // The range is checked before the cast, so a value such as 7 returns false and leaves out
  // unchanged.
  if (!BoardText::TryInt(BoardText::TextOf(n), v) || v < 0 || v > 3) return false;
  out = static_cast<MergeItemDiscoveryState>(v);
  return true;
}

}  // namespace

void BookSaveSystem::LoadData() {
  auto& items = MergeItemDefinition::TotalDefinitionsDict();
  // Without item definitions no key can be looked up, so the current book is left as it is.
  if (items.empty()) {
    engine::Debug::LogError("MergeItemDefinition.TotalDefinitionsDict is empty");
    return;
  }
  prefabDataDict.Clear();
  for (auto& [name, def] : items) {
    if (name.empty() || !SaveUtils::HasKey(kKeyPrefix + name)) continue;
    // Exceptions are turned off here: malformed text gives a discarded value, which fails the
    // object test and skips only this item.
    nlohmann::json j = nlohmann::json::parse(SaveUtils::GetString(kKeyPrefix + name, ""), nullptr, false);
    if (!j.is_object()) continue;
    auto p = j.find("prefab");
    if (p == j.end() || !p->is_string() || p->get<std::string>().empty()) continue;
    auto s = j.find("state");
    if (s == j.end()) continue;
    BookSaveData entry{p->get<std::string>(), MergeItemDiscoveryState::NONE};
    // A state that is not a string is dumped to text, so the number 2 becomes "2", matches no word
    // and is logged. The entry is still added, with state NONE.
    std::string text = s->is_string() ? s->get<std::string>() : s->dump();
    if (text == "undiscovered")
      entry.state = MergeItemDiscoveryState::Undiscovered;
    else if (text == "unlock")
      entry.state = MergeItemDiscoveryState::Unlock;
    else if (text == "discovered")
      entry.state = MergeItemDiscoveryState::Discovered;
    else
      engine::Debug::LogError("无法解析" + text);
    // The book is keyed by the prefab inside the record, not by the item's name, so two records
    // can collide; the first one wins.
    if (prefabDataDict.ContainsKey(entry.prefab)) {
      engine::Debug::LogError("BookSaveSystem LoadData has same" + entry.prefab);
      continue;
    }
    prefabDataDict.Set(entry.prefab, entry);
  }
}

void BookSaveSystem::SaveData(const std::string& prefabName, MergeItemDiscoveryState state) {
  // States below Unlock are not stored, since a missing entry already reads as undiscovered.
  // Callers may therefore pass any state.
  if (state < MergeItemDiscoveryState::Unlock) return;
  prefabDataDict.Set(prefabName, BookSaveData{prefabName, state});
  try {
    // The ordered type keeps "prefab" ahead of "state" in the saved text.
    nlohmann::ordered_json j;
    j["prefab"] = prefabName;
    if (const char* t = StateText(state))
      j["state"] = t;
    else
      engine::Debug::LogError(std::string("BookSaveSystem saveData error state not set!") + StateName(state));
    SaveUtils::SetString(kKeyPrefix + prefabName, j.dump());
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("BookSaveSystem saveData error!") + e.what());
  }
}

MergeItemDiscoveryState BookSaveSystem::StateOf(const std::string& prefabName) const {
  const BookSaveData* d = prefabDataDict.Find(prefabName);
  return d ? d->state : MergeItemDiscoveryState::Undiscovered;
}

JSONNode BookSaveSystem::GetSaveDataToFirestore() const {
  JSONNode d = CustomJSONObject::CreateDict();
  for (auto& [name, entry] : prefabDataDict) d->Set(entry.prefab, static_cast<int32_t>(entry.state));
  return d;
}

void BookSaveSystem::SetSaveDataFromFirestore(const JSONNode& dic) {
  // Rejected before the clear, so a missing or wrong cloud value leaves the book untouched.
  if (!dic || !dic->isDict()) return;
  try {
    prefabDataDict.Clear();
    // Walks the known items rather than the cloud's keys, so cloud entries for unknown items are
    // ignored.
    for (auto& [name, def] : MergeItemDefinition::TotalDefinitionsDict()) {
      if (name.empty()) continue;
      JSONNode v;
      MergeItemDiscoveryState state = MergeItemDiscoveryState::NONE;
      if (dic->TryGet(name, v)) {
        if (CloudState(v, state)) SaveData(name, state);
      } else if (SaveUtils::HasKey(kKeyPrefix + name)) {
        // An item absent from the cloud loses its local record too; otherwise the next LoadData
        // would bring it back.
        SaveUtils::DeleteKey(kKeyPrefix + name);
      }
    }
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("BookSaveSystem ResetDataFromFirestore error") + e.what());
  }
}
