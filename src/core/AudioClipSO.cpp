/*
 * Turns the sound catalogue's JSON into entries and reads a sound's file on first use. from_json
 * walks the table of SingleFields for the single entries and then reads the two lists. Parsing
 * checks keys against the asset catalogue without loading audio; Clip does the loading later.
 */
#include "core/AudioClipSO.h"

#include "core/GameLog.h"
#include "engine/assets/Assets.h"

// Pairs each JSON key with a pointer to its member, so from_json can fill the fields in one loop.
// A new single entry needs a line here, or it stays null after reading.
const std::vector<std::pair<const char*, AudioClipSO::Entry AudioClipSO::*>>& AudioClipSO::SingleFields() {
  using S = AudioClipSO;
  static const std::vector<std::pair<const char*, Entry S::*>> fields = {
      {"homeBgm", &S::homeBgm},
      {"Tap_Eliminate", &S::Tap_Eliminate},
      {"Produce", &S::Produce},
      {"Produce_EXP", &S::Produce_EXP},
      {"Produce_Bubble", &S::Produce_Bubble},
      {"Break_Initial", &S::Break_Initial},
      {"Break_Cobweb", &S::Break_Cobweb},
      {"Break_Bubble", &S::Break_Bubble},
      {"Break_Box", &S::Break_Box},
      {"Use_Coins", &S::Use_Coins},
      {"merge_tips", &S::merge_tips},
      {"put_down", &S::put_down},
      {"Get_EXP", &S::Get_EXP},
      {"Get_Coins", &S::Get_Coins},
      {"Get_Gems", &S::Get_Gems},
      {"Get_Energy", &S::Get_Energy},
      {"Get_Reward", &S::Get_Reward},
      {"Get_Good", &S::Get_Good},
      {"Button", &S::Button},
      {"Window_Open", &S::Window_Open},
      {"Window_Close", &S::Window_Close},
      {"Get_EXPReward", &S::Get_EXPReward},
      {"Recharge", &S::Recharge},
      {"Shop_Buy", &S::Shop_Buy},
      {"moveHomePage", &S::moveHomePage},
      {"getNewMergeItem", &S::getNewMergeItem},
      {"unlockSellReturnBtn", &S::unlockSellReturnBtn},
      {"unlockStorePackOne", &S::unlockStorePackOne},
      {"taskFinishFlyNear", &S::taskFinishFlyNear},
      {"taskFinishFlyFar", &S::taskFinishFlyFar},
      {"finishTaskAndGetStar", &S::finishTaskAndGetStar},
      {"chainBookOpen", &S::chainBookOpen},
      {"boxGetReward", &S::boxGetReward},
      {"btn_Receive", &S::btn_Receive},
      {"spinReward", &S::spinReward},
      {"chest_open", &S::chest_open},
      {"chest_reward_show", &S::chest_reward_show},
      {"complete", &S::complete},
  };
  return fields;
}

// Returns at once for a clip already present, a load already tried or an empty key. Otherwise it
// waits for the load to finish, so the first call can block.
const std::shared_ptr<engine::AudioClip>& AudioClipData::Clip() {
  if (audioClip || clipRead_ || clipKey.empty()) return audioClip;
  // Set before the load, so a failed one is not tried or logged again on later calls.
  clipRead_ = true;
  // The catalogue lives as long as the app, and so do its clips' references.
  auto h = engine::assets::Loader::LoadAssetAsync<engine::AudioClip>(clipKey);
  h.WaitForCompletion();
  audioClip = h.SharedResult();
  if (!audioClip) core::GameLog::LogError("SO_AudioClip: no sound for " + clipKey);
  return audioClip;
}

namespace {

// A value that isn't an object gives a null entry, which stands for no sound. The volume is taken
// when it is a number and stays 1.0 otherwise.
AudioClipSO::Entry ReadEntry(const nlohmann::json& j) {
  if (!j.is_object()) return nullptr;
  auto e = std::make_shared<AudioClipData>();
  if (auto v = j.find("volumn"); v != j.end() && v->is_number()) e->volumn = v->get<float>();
  e->clipKey = j.value("clip", "");
  // An unknown key costs no file read to find, so it is told at start as a misspelt entry.
  if (!e->clipKey.empty() && !engine::assets::Loader::catalog().Find(e->clipKey)) {
    core::GameLog::LogError("SO_AudioClip: no sound for " + e->clipKey);
    // With the key emptied, Clip returns early, so the error is not logged a second time at play.
    e->clipKey.clear();
  }
  return e;
}

// A missing or non-array list reads as empty. Null entries are kept in place, so the positions
// match the file; with [a, null, b], b stays at index 2.
std::vector<AudioClipSO::Entry> ReadList(const nlohmann::json& j, const char* name) {
  std::vector<AudioClipSO::Entry> out;
  if (auto it = j.find(name); it != j.end() && it->is_array())
    for (auto& v : *it) out.push_back(ReadEntry(v));
  return out;
}

}  // namespace

// A missing single entry is logged and its member left as it was, so one gap doesn't stop the rest
// from being read.
void from_json(const nlohmann::json& j, AudioClipSO& so) {
  for (auto& [name, member] : AudioClipSO::SingleFields()) {
    if (auto it = j.find(name); it != j.end())
      so.*member = ReadEntry(*it);
    else
      core::GameLog::LogError(std::string("SO_AudioClip: no entry ") + name);
  }
  so.levelBgms = ReadList(j, "levelBgms");
  so.Composites = ReadList(j, "Composites");
}
