/*
 * Keeps a dictionary of sound names to clips under normalised keys and plays sounds from it on
 * request. The asset's JSON fills the key and value lists, and the map is rebuilt from those.
 * Playing goes through the shared controller once a configuration has been stored; until then a
 * request only starts the load.
 */
#include "core/AudioService.h"

#include <algorithm>

#include "core/AssetLoaderService.h"
#include "core/AudioController.h"
#include "core/Resettable.h"
#include "engine/assets/Assets.h"

namespace Torvel::Audio {

// Strips six kinds of whitespace from the ends but only spaces from the inside, so " a b\t"
// becomes "ab" while a tab between two letters stays.
std::string AudioSoundSerializableDictionary::NormalizeKey(const std::string& key) {
  auto ws = [](unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  size_t b = 0, e = key.size();
  while (b < e && ws(static_cast<unsigned char>(key[b]))) ++b;
  while (e > b && ws(static_cast<unsigned char>(key[e - 1]))) --e;
  std::string out;
  for (size_t i = b; i < e; ++i)
    if (key[i] != ' ') out += key[i];
  return out;
}

void AudioSoundSerializableDictionary::OnBeforeSerialize() {
  // An entry with an empty key is refiled under its clip's name, or dropped when it has no clip.
  // The clip is copied first because erasing invalidates the iterator.
  auto it = Find("");
  if (it != map_.end()) {
    auto clip = it->second;
    map_.erase(it);
    if (clip) Set(NormalizeKey(clip->name()), clip);
  }
  keys.clear();
  values.clear();
  for (auto& [k, v] : map_) {
    keys.push_back(NormalizeKey(k));
    values.push_back(v);
  }
}

void AudioSoundSerializableDictionary::OnAfterDeserialize() {
  map_.clear();
  // Stops at the shorter list, so an unpaired key or value is dropped instead of throwing as the
  // base does.
  size_t n = std::min(keys.size(), values.size());
  for (size_t i = 0; i < n; ++i) Set(NormalizeKey(keys[i]), values[i]);
}

void AudioSoundSerializableDictionary::Add(const std::string& key, std::shared_ptr<engine::AudioClip> value) {
  BaseSerializableDictionary::Add(NormalizeKey(key), std::move(value));
}

void AudioSoundConfigScriptable::AddEmptySound() {
  if (!soundConfiguration.ContainsKey("NULL")) soundConfiguration.Add("NULL", nullptr);
}

void AudioSoundConfigScriptable::RemoveEmptySound() {
  // Walks a copy, since Remove erases from the vector being read.
  for (auto& [k, v] :
       std::vector<AudioSoundSerializableDictionary::Pair>(soundConfiguration.begin(), soundConfiguration.end()))
    if (k.empty() || k == "NULL" || !v) soundConfiguration.Remove(k);
}

void AudioSoundConfigScriptable::KeyTrim() {
  std::vector<std::string> trimmed;
  for (auto& k : soundConfiguration.keys) trimmed.push_back(AudioSoundSerializableDictionary::NormalizeKey(k));
  soundConfiguration.SetKeys(std::move(trimmed));
}

void from_json(const nlohmann::json& j, AudioSoundConfigScriptable& c) {
  auto& d = c.soundConfiguration;
  d.keys.clear();
  d.values.clear();
  // A non-string element still takes a slot, which keeps keys and values paired by index.
  if (auto it = j.find("keys"); it != j.end() && it->is_array())
    for (auto& k : *it) d.keys.push_back(k.is_string() ? k.get<std::string>() : std::string());
  if (auto it = j.find("values"); it != j.end() && it->is_array())
    for (auto& v : *it)
      d.values.push_back(v.is_string() ? engine::assets::Resources::Load<engine::AudioClip>(v.get<std::string>())
                                       : nullptr);
  d.OnAfterDeserialize();
}

void AudioService::PlaySound(const std::string& soundName) {
  if (!AudioModel::IsSoundActive) return;
  if (AudioModel::audioSoundConfigCollection) {
    if (audioController) audioController->PlaySound(soundName);
    return;
  }
  // The name is not passed on, so this request stays silent.
  LoadSounds();
}

void AudioService::LoadSounds() {
  Addressable::AssetLoaderService::GetScriptObjectAsync<AudioSoundConfigScriptable>("AudioSoundConfigScriptable")
      ->Then([](const std::shared_ptr<AudioSoundConfigScriptable>& config) {
        if (!config) return;
        if (audioController) audioController->SetConfiguration(*config);
        AudioModel::audioSoundConfigCollection = config;
      });
}

}  // namespace Torvel::Audio
