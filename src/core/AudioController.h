/*
 * Declares the controller that plays named sounds and looping music, with the state its methods
 * share. The channel lists are empty until the coroutine begun by Start fills them, after which
 * IsInitSuccess turns true. The volumes can be set earlier, as they are stored and applied once
 * the channels exist.
 */
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/AudioService.h"
#include "core/TorvelSingleton.h"
#include "engine/Routine.h"
#include "engine/audio/AudioSource.h"

namespace Torvel::Audio {

// Three sound channels and two music channels that take turns.
class AudioController : public Torvel::Singleton<AudioController> {
 public:
  // Held by Ref and tested before use, as a source can be destroyed apart from the controller.
  std::vector<engine::Ref<engine::AudioSource>> soundChannels;
  std::vector<engine::Ref<engine::AudioSource>> musicChannels;
  float soundVolume = 0.2f;
  float musicVolume = 0.28f;
  bool isMusicPausing = false;
  // The channel PlayMusic used last; it wraps at the number of music channels, so with two it goes
  // 0, 1, 0.
  int32_t usedMusicChannelIndex = 0;
  std::map<std::string, std::shared_ptr<engine::AudioClip>> soundsDictionary;
  bool IsInitSuccess() const { return initSuccess; }

  void Start() override;
  void OnDisable() override;

  void SetConfiguration(const AudioSoundConfigScriptable& configuration);
  void PlaySound(const std::string& soundName);
  bool IsPlaying(const std::string& name) const;
  void SetSoundVolume(float value);
  void SetMusicVolume(float value);
  void PlayMusic(const std::shared_ptr<engine::AudioClip>& clip);
  void PauseMusic();
  void ResumeMusic();
  void StopSound();
  void StopMusic();

 private:
  engine::Routine StartUp();
  bool initSuccess = false;
};

}  // namespace Torvel::Audio
