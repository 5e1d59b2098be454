/*
 * Plays named one-shot sounds and looping music over a fixed set of audio sources. Start runs a
 * coroutine that gathers the sources and splits them into sound and music channels; until it has
 * done so, the play calls return without effect. SetConfiguration supplies the clips that
 * PlaySound looks up by name. PlayMusic moves to the next music channel on each change and gives
 * the replaced clip back to AssetLoaderService.
 */
#include "core/AudioController.h"

#include "core/AssetLoaderService.h"
#include "engine/tween/Tween.h"

namespace Torvel::Audio {

void AudioController::Start() {
  StartCoroutine(StartUp());
}

engine::Routine AudioController::StartUp() {
  std::vector<engine::AudioSource*> sources;
  gameObject()->GetComponents(sources);
  // Adds one source per fixed update until there are five, then the split below takes indexes 0 to
  // 2 for sound and 3 to 4 for music. The list is read again each round, so sources added
  // elsewhere count too.
  while (sources.size() <= 4) {
    gameObject()->AddComponent<engine::AudioSource>();
    co_await engine::WaitForFixedUpdate{};
    sources.clear();
    gameObject()->GetComponents(sources);
  }
  soundChannels.clear();
  musicChannels.clear();
  for (size_t i = 0; i < 3; ++i) soundChannels.emplace_back(sources[i]);
  for (size_t i = 3; i < 5; ++i) musicChannels.emplace_back(sources[i]);
  // Volumes set before the channels existed were just stored, so they are applied to the sources
  // now.
  SetSoundVolume(soundVolume);
  SetMusicVolume(musicVolume);
  initSuccess = true;
  co_await engine::WaitForFixedUpdate{};
}

void AudioController::OnDisable() {
  StopSound();
  StopMusic();
}

void AudioController::SetConfiguration(const AudioSoundConfigScriptable& configuration) {
  // The new configuration replaces the old one whole; names it lacks no longer play.
  soundsDictionary.clear();
  for (auto& [k, v] : configuration.soundConfiguration) soundsDictionary[k] = v;
}

void AudioController::PlaySound(const std::string& soundName) {
  auto it = soundsDictionary.find(soundName);
  if (it == soundsDictionary.end() || soundChannels.empty()) return;
  engine::AudioSource* target = nullptr;
  for (auto& c : soundChannels)
    if (c && c->isPlaying()) {
      target = c.get();
      break;
    }
  if (!target) target = soundChannels.front().get();
  if (target) target->PlayOneShot(it->second);
}

bool AudioController::IsPlaying(const std::string& name) const {
  for (auto& c : soundChannels)
    if (c && c->clip() && c->clip()->name() == name) return c->isPlaying();
  return false;
}

void AudioController::SetSoundVolume(float value) {
  soundVolume = value;
  for (auto& c : soundChannels)
    if (c) c->set_volume(value);
}

void AudioController::SetMusicVolume(float value) {
  musicVolume = value;
  for (auto& c : musicChannels)
    if (c) c->set_volume(value);
}

// Stops the current channel and starts the clip on the next one. With two channels and index 0,
// channel 0 is stopped, (0 + 1) % 2 gives channel 1, and the following call goes back to 0.
void AudioController::PlayMusic(const std::shared_ptr<engine::AudioClip>& clip) {
  if (musicChannels.empty()) return;
  int32_t n = static_cast<int32_t>(musicChannels.size());
  if (engine::AudioSource* used = musicChannels[static_cast<size_t>(usedMusicChannelIndex % n)].get()) {
    // A tween still running on this source would go on changing its volume after the reset below.
    engine::tween::Kill(used);
    used->Stop();
    auto old = used->clip();
    used->set_clip(nullptr);
    used->set_volume(musicVolume);
    // A clip of the same name is about to play on the next channel, so its asset is kept; a null
    // or differently named clip lets the old one go.
    if (old && (!clip || old->name() != clip->name())) Addressable::AssetLoaderService::ReleaseAsset(old.get());
  }
  int32_t next = (usedMusicChannelIndex + 1) % n;
  if (engine::AudioSource* s = musicChannels[static_cast<size_t>(next)].get()) {
    s->set_clip(clip);
    s->set_loop(true);
    if (!isMusicPausing) {
      s->set_volume(musicVolume);
      s->Play();
    }
  }
  usedMusicChannelIndex = next;
}

void AudioController::PauseMusic() {
  // The flag makes a repeated pause do nothing, and ResumeMusic acts only after a pause.
  if (isMusicPausing) return;
  for (auto& c : musicChannels)
    if (c) c->Pause();
  isMusicPausing = true;
}

void AudioController::ResumeMusic() {
  if (!isMusicPausing) return;
  for (auto& c : musicChannels)
    if (c) c->UnPause();
  isMusicPausing = false;
}

void AudioController::StopSound() {
  for (auto& c : soundChannels)
    if (c) {
      c->Stop();
      c->set_clip(nullptr);
    }
}

void AudioController::StopMusic() {
  for (auto& c : musicChannels)
    if (c) {
      c->Stop();
      c->set_clip(nullptr);
    }
}

}  // namespace Torvel::Audio
