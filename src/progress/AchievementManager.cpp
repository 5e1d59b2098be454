/*
 * Adds up gains and spending, saves the totals and reports each achievement's percentage to the
 * SDK. An update passes through the counter, the save and then the configured rows of its kind.
 * InitSystem has to run first, since updates are ignored until InitSuccess is set. The same
 * dictionary form serves the local save and the Firestore copy.
 */
#include "progress/AchievementManager.h"

#include <cmath>

#include "core/BoardText.h"
#include "core/CustomJSON.h"
#include "core/LogUtils.h"
#include "engine/Debug.h"
#include "game/TimeManager.h"
#include "sdk/NuvaSdk.h"
#include "sdk/NuvaSdkBase.h"
#include "sdk/SaveUtils.h"

using Sorvex::Utils::CustomJSON;
using Sorvex::Utils::CustomJSONObject;
using Sorvex::Utils::JSONNode;

namespace {
// These are the keys of the saved dictionary, in enum order from getCoins = 2, which is why the
// loops add 2 to the index. Changing a word loses the saved count under it.
const char* const kCounterNames[] = {"getCoins",   "getDiamonds",  "costCoins",  "costDiamonds",
                                     "costEnergy", "unlockBubble", "speedCharge"};
}

// Returns null for levels, chapter and warehouse. They have no running total, so UpdateAchievement
// compares the caller's value itself with the Rate.
int32_t* AchievementManager::Counter(AchievementType t) {
  switch (t) {
    case AchievementType::getCoins:
      return &getCoins;
    case AchievementType::getDiamonds:
      return &getDiamonds;
    case AchievementType::costCoins:
      return &costCoins;
    case AchievementType::costDiamonds:
      return &costDiamonds;
    case AchievementType::costEnergy:
      return &costEnergy;
    case AchievementType::unlockBubble:
      return &unlockBubble;
    case AchievementType::speedCharge:
      return &speedCharge;
    default:
      return nullptr;
  }
}

void AchievementManager::InitSystem() {
  if (SaveUtils::HasKey(SaveKey_Achievement)) {
    try {
      TryInitData(CustomJSON::Deserialize(SaveUtils::GetString(SaveKey_Achievement, ""), true));
    } catch (const std::exception&) {
      // Unreadable counters start again from 0.
    }
  }
  // Set even when the saved text could not be read, since otherwise every later update would be
  // ignored.
  InitSuccess = true;
}

void AchievementManager::UpdateAchievement(int32_t type, int32_t value) {
  if (value < 0 || !InitSuccess || type < 1 || type > 10) return;
  auto kind = static_cast<AchievementType>(type);
  if (int32_t* c = Counter(kind)) {
    // Counters saturate rather than wrap: a wrapped total would report 0 %.
    int64_t sum = static_cast<int64_t>(*c) + value;
    *c = sum > INT32_MAX ? INT32_MAX : static_cast<int32_t>(sum);
    value = *c;
  }
  try {
    // Saved before the rows are looked up, so a kind without configured achievements still keeps
    // its count.
    SaveData();
    auto& dict = AchievementConfig::ConfigDict();
    auto it = dict.find(kind);
    if (it == dict.end()) return;
    auto* sdk = Torvel::NuvaSdk::Instance();
    auto report = [&](const AchievementConfig& row, int32_t pct) {
      if (sdk) sdk->UpdateArchievement("s" + row.ID, pct);
    };
    for (const auto& row : it->second) {
      if (value <= 0 || row.Rate <= 0) {
        report(row, 0);
      } else if (value < row.Rate) {
        engine::DateTimeOffset now = TimeManager::ServerUtcNow();
        auto t = AchievementTimer.find(kind);
        // Only partial progress waits for the interval; reports of 0 and 100 skip this check.
        if (t != AchievementTimer.end() && (now - t->second).TotalSeconds() <= kPartialReportSeconds) continue;
        // The share is rounded down: 50 of 200 reports 25, and 199 of 200 reports 99 instead of a
        // premature 100.
        float pct = static_cast<float>(value) / static_cast<float>(row.Rate) * 100.0f;
        report(row, static_cast<int32_t>(std::floor(pct)));
        AchievementTimer[kind] = now;
      } else {
        report(row, 100);
      }
    }
  } catch (const std::exception& e) {
    Torvel::LogUtils::LogErrorToSDK(std::string("ArchievementManager TryUpdateAllArea error!!!") + e.what());
  }
}

void AchievementManager::SaveData() {
  try {
    SaveUtils::SetString(SaveKey_Achievement, CustomJSON::Serialize(TryGetSaveData(), false));
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("SaveAchievementData error!") + e.what());
  }
}

// A key that is missing or not a number leaves its counter as it was, so a partial dictionary
// changes only what it names.
void AchievementManager::TryInitData(const JSONNode& dict) {
  if (!dict || !dict->isDict()) return;
  for (int32_t i = 0; i < 7; ++i) {
    JSONNode n;
    if (!dict->TryGet(kCounterNames[i], n)) continue;
    int32_t v = 0;
    if (BoardText::TryInt(BoardText::TextOf(n), v)) *Counter(static_cast<AchievementType>(i + 2)) = v;
  }
}

JSONNode AchievementManager::TryGetSaveData() {
  // Loads the stored counters first, so that an early save does not write zeros over them.
  if (!InitSuccess) InitSystem();
  JSONNode d = CustomJSONObject::CreateDict();
  for (int32_t i = 0; i < 7; ++i) d->Set(kCounterNames[i], *Counter(static_cast<AchievementType>(i + 2)));
  return d;
}

// On an exception the caller gets an empty dictionary, not a null node.
JSONNode AchievementManager::GetSaveDataToFirestore() {
  try {
    return TryGetSaveData();
  } catch (const std::exception&) {
    return CustomJSONObject::CreateDict();
  }
}

void AchievementManager::SetSaveDataFromFirestore(const JSONNode& dict) {
  TryInitData(dict);
  SaveData();
}
