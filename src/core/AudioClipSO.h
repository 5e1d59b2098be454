#pragma once
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/audio/AudioClip.h"

// One sound of the catalogue. Its file is read when it is first played, so a start reads only the
// sounds it plays.
class AudioClipData {
 public:
  // The sound once read, or one set in place (a placeholder); null until then or when unreadable.
  std::shared_ptr<engine::AudioClip> audioClip;
  // The audio asset behind the entry; empty for none.
  std::string clipKey;
  float volumn = 1.0f;

  // The sound, read on the first call; a file that can't be read is logged once and stays silent.
  const std::shared_ptr<engine::AudioClip>& Clip();

 private:
  bool clipRead_ = false;
};

// The sound catalogue (key "SO_AudioClip"). In its file each entry is {"clip": audio key,
// "volumn": 0..1}; an entry left out is none, a clip that can't be loaded leaves the entry silent
// (a key the asset catalogue lacks is logged when the catalogue is read, a bad file when first played).
class AudioClipSO {
 public:
  static constexpr const char* kAssetKey = "SO_AudioClip";
  using Entry = std::shared_ptr<AudioClipData>;

  Entry homeBgm;
  std::vector<Entry> levelBgms;
  Entry Tap_Eliminate;
  std::vector<Entry> Composites;
  Entry Produce, Produce_EXP, Produce_Bubble, Break_Initial, Break_Cobweb, Break_Bubble, Break_Box, Use_Coins,
      merge_tips, put_down, Get_EXP, Get_Coins, Get_Gems, Get_Energy, Get_Reward, Get_Good, Button, Window_Open,
      Window_Close, Get_EXPReward, Recharge, Shop_Buy, moveHomePage, getNewMergeItem, unlockSellReturnBtn,
      unlockStorePackOne, taskFinishFlyNear, taskFinishFlyFar, finishTaskAndGetStar, chainBookOpen, boxGetReward,
      btn_Receive, spinReward, chest_open, chest_reward_show, complete;

  // The single entries by field name, in declaration order (the asset's keys).
  static const std::vector<std::pair<const char*, Entry AudioClipSO::*>>& SingleFields();
};

void from_json(const nlohmann::json& j, AudioClipSO& so);
