#pragma once
#include <functional>
#include <memory>

#include "core/AudioClipSO.h"
#include "core/SingletonMono.h"
#include "engine/audio/AudioSource.h"

// The game's music and sound effects, honouring the player's music and effect switches.
class AudioManager : public SingletonMono<AudioManager> {
 public:
  // The catalogue, loaded once when the manager is made; empty (every entry none) when the asset
  // is missing, so reading an entry off it never fails.
  static std::shared_ptr<AudioClipSO>& audioClipSO();

  engine::Ref<engine::AudioSource> bgmAudioSource;
  engine::Ref<engine::AudioSource> accompanimentSource;
  AudioClipSO::Entry currentBGMAudioData;
  AudioClipSO::Entry accompanimentData;
  bool isBgmStopping = false;
  bool pauseState = false;

  void Awake() override;

  void PlayBGM();
  void PlayBGM(const AudioClipSO::Entry& audioData, const AudioClipSO::Entry& audioData1 = nullptr);
  void PlayInMergeBGM(bool inLevel);
  void ChangeBGM(const AudioClipSO::Entry& clipSO);
  void ChangeActivePlayBGM();
  void StopBGM();
  void PauseBGM();
  void UnPauseBGM();
  void PlayEffect(const AudioClipSO::Entry& audioData);
  void PlayMergeSound(int32_t itemLevel);

  static constexpr float kFadeSeconds = 1.0f;

 private:
  static bool MusicOn();
  static bool EffectOn();
  void FadeTo(engine::AudioSource* source, float target);
  // After a running stop fade (500 ms) or a stop of playing music (1000 ms), then plays.
  void AfterStopRule(std::function<void()> play);
};
