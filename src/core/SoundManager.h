/*
 * Declares a name-indexed clip holder and the music service that looks clips up in two such
 * holders. The cue methods at the end are fixed calls into PlayBGMusic() or PlayOrderedBgm(), and
 * the fade fields carry state from those calls to Update().
 */
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Routine.h"
#include "engine/audio/AudioSource.h"

namespace torvel::game {

// Clips by name, built from the list the asset gives.
class AudioClipsHolder : public engine::MonoBehaviour {
 public:
  std::vector<std::shared_ptr<engine::AudioClip>> soundList;
  // Filled by Start(), keyed by clip name.
  std::map<std::string, std::shared_ptr<engine::AudioClip>> audioPool;
  void Start() override;
  std::shared_ptr<engine::AudioClip> TryGetAudioClip(const std::string& name) const;
};

// The older sound service: background music with fades, resuming and ordered pieces. Its sound
// effects take their arguments and do nothing. Nothing in the game creates it.
class SoundManager : public engine::MonoBehaviour {
 public:
  // Null until InitInstance() has stored an instance.
  static SoundManager* Instance();
  static void InitInstance();

  // Without a source the music calls start nothing and GetBGVol() returns 0.
  engine::Ref<engine::AudioSource> bgMusic;
  engine::Ref<engine::AudioSource> sound;
  // Last name given to PlayBGMusic(), kept after a stop so that ResumeBGMusic() can use it.
  std::string bgMusicName;
  engine::Ref<AudioClipsHolder> common;
  engine::Ref<AudioClipsHolder> sceneBased;
  // Time of the last accepted SetStartTime() call for each id; created in Awake(), or by that
  // method if still null.
  std::unique_ptr<std::map<int32_t, float>> _startTimes;
  static constexpr float MIN_INTERVAL = 0.1f;
  bool _enableSound = true;
  bool fadeInning = false;
  // May be set while fadeInning still is; the next Update() then clears fadeInning.
  bool fadeOuting = false;
  float fadeInOutTimeMax = 1.0f;
  // Shared by both fades, so whichever begins must reset it to 0.
  float fadeInOutTime = 0;
  engine::Coroutine orderBgm;
  // Set it before the cues that end on it: while it is empty, LoadMusicClip() returns null and
  // they finish without a clip.
  std::string _currLevelBgMusic;
  std::vector<std::string> levelBgMusics{"Level_Music_1", "Level_Music_2"};
  static const std::map<std::string, std::string>& COMBOS();
  static const std::vector<std::string>& toyTrainNames();
  static std::string toyTrainForwardName() { return toyTrainNames().front(); }

  void Awake() override;
  void Update() override;

  // Pass true for overrideMode to end a running ordered piece first; otherwise its next step
  // replaces this track.
  void PlayBGMusic(const std::string& name, bool loop, bool overrideMode);
  void StopBGMusic();
  void ResumeBGMusic();
  void OnMusicChanged(bool changeValue);
  // A fade in progress overwrites this volume on the next Update().
  void SetBGVol(float vol);
  float GetBGVol() const;
  static std::shared_ptr<engine::AudioClip> LoadMusicClip(const std::string& namePath);
  void PlayOrderedBgm(std::vector<std::string> music);
  void StopOrderedBgm();
  std::shared_ptr<engine::AudioClip> GetCatchedAudioClip(const std::string& name) const;
  // True when more than MIN_INTERVAL has passed since the last accepted call for this id.
  bool SetStartTime(int32_t audio);

  // Named music cues.
  void PlayLevelContinue() { PlayOrderedBgm({"Extra Moves Ver 1", _currLevelBgMusic}); }
  // In the ordered cues the first name plays once and the second then loops.
  void PlayOpeningMelody() { PlayOrderedBgm({"Opening Melody Ver 1", "Nature_Ambience"}); }
  void PlayPurchaseCoins() { PlayOrderedBgm({"Purchase_Coins", "BGM_map"}); }
  void PlayPurchaseCoinsInLevel() { PlayOrderedBgm({"Purchase_Coins", _currLevelBgMusic}); }
  // Played once, without looping, after ending any ordered piece.
  void PlayJammingTimeBGM() { PlayBGMusic("VictoryLoopVer1", false, true); }
  void PlayLevelWinBGM() { PlayBGMusic("VictoryLoopEndVer1", false, true); }
  void PlayLevelFailBGM() { PlayBGMusic("Defeat", false, true); }
  void PlayAdd5MovesBGM() { PlayBGMusic("Out_Of_Moves", false, true); }
  void PlaySocialBGM() { PlayBGMusic("Social_Music", true, true); }

  // Sound effects: arguments taken, nothing played.
  void PlaySound(const std::string&, float = 0, float = 1) {}
  void PlaySoundBundle(const std::string&, float = 0, float = 1) {}
  void PlaySound(const std::shared_ptr<engine::AudioClip>&, float = 0, float = 1) {}
  void ElimElement(int32_t count);
  void Combo(const std::string& skin);
  void RainbowBombBoomStep(const std::string& step);

 private:
  engine::Routine OrderedRoutine(std::vector<std::string> music);
};

}  // namespace torvel::game
