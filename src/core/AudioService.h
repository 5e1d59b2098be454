#pragma once
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/BaseSerializableDictionary.h"
#include "engine/audio/AudioClip.h"

namespace Torvel::Audio {

class AudioController;

// Sound name to clip; every key it stores is trimmed and has its spaces removed.
class AudioSoundSerializableDictionary
    : public Torvel::BaseSerializableDictionary<std::string, std::shared_ptr<engine::AudioClip>> {
 public:
  static std::string NormalizeKey(const std::string& key);

  void OnBeforeSerialize() override;
  void OnAfterDeserialize() override;
  void Add(const std::string& key, std::shared_ptr<engine::AudioClip> value) override;
  void Add(const Pair& pair) { Add(pair.first, pair.second); }
};

// The SDK's sound configuration asset. Its file holds {"keys": [...], "values": [sound paths
// under the built-in resources]}.
class AudioSoundConfigScriptable {
 public:
  AudioSoundSerializableDictionary soundConfiguration;
  AudioSoundSerializableDictionary& SoundConfiguration() { return soundConfiguration; }

  void AddEmptySound();
  void RemoveEmptySound();
  void KeyTrim();
};

void from_json(const nlohmann::json& j, AudioSoundConfigScriptable& c);

// The service's switch and its loaded configuration; nothing turns the switch on.
class AudioModel {
 public:
  static inline bool IsSoundActive = false;
  static inline std::shared_ptr<AudioSoundConfigScriptable> audioSoundConfigCollection;
};

class AudioService {
 public:
  static inline AudioController* audioController = nullptr;
  static void PlaySound(const std::string& soundName);
  static void LoadSounds();
};

}  // namespace Torvel::Audio
