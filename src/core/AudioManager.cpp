/*
 * Runs the background music, its accompaniment and the catalogue's sound effects. Awake creates
 * two silent looping sources and loads the shared catalogue. Changes of music go through
 * AfterStopRule, which lets the playing track fade out before PlayBGM fades the next one in.
 * isBgmStopping marks that fade, so a request made meanwhile waits instead of starting another
 * stop. Effects skip the two sources and go to AudioSystem.
 */
#include "core/AudioManager.h"

#include "core/AssetSystem.h"
#include "core/AudioSystem.h"
#include "core/GameLog.h"
#include "core/PlatformHooks.h"
#include "core/Resettable.h"
#include "engine/MainThread.h"
#include "engine/Random.h"
#include "engine/tween/Tween.h"

std::shared_ptr<AudioClipSO>& AudioManager::audioClipSO() {
  static std::shared_ptr<AudioClipSO> so;
  static bool registered = false;
  core::EnsureReset(&so, registered, [] { so.reset(); });
  return so;
}

void AudioManager::Awake() {
  // Both sources start at volume 0 because PlayBGM fades them in from silence.
  for (auto* slot : {&bgmAudioSource, &accompanimentSource}) {
    auto* s = gameObject()->AddComponent<engine::AudioSource>();
    s->playOnAwake = false;
    s->set_loop(true);
    s->set_volume(0);
    *slot = s;
  }
  AssetSystem::Instance()->LoadAsset<AudioClipSO>(AudioClipSO::kAssetKey,
                                                  [](std::shared_ptr<AudioClipSO> so) { audioClipSO() = so; });
  if (!audioClipSO()) {
    core::GameLog::LogError("AudioClipSO 无法找到！！！");
    // Callers read entries straight off the catalogue; an empty one makes each sound a no-op.
    audioClipSO() = std::make_shared<AudioClipSO>();
  }
}

// Missing player data reads as the switches' defaults (on), so early sounds behave as a fresh profile.
bool AudioManager::MusicOn() {
  auto& f = core::PlatformHooks::Get().musicOn;
  return f ? f() : true;
}

bool AudioManager::EffectOn() {
  auto& f = core::PlatformHooks::Get().effectOn;
  return f ? f() : false;
}

// Sets the exact target when the fade ends. The Ref guards against a source destroyed before then.
void AudioManager::FadeTo(engine::AudioSource* source, float target) {
  engine::Ref<engine::AudioSource> ref(source);
  engine::tween::Volume(source, target, kFadeSeconds).OnComplete([ref, target] {
    if (ref) ref->set_volume(target);
  });
}

void AudioManager::PlayBGM() {
  PlayBGM(audioClipSO() ? audioClipSO()->homeBgm : nullptr);
}

void AudioManager::PlayBGM(const AudioClipSO::Entry& audioData, const AudioClipSO::Entry& audioData1) {
  if (!audioData) {
    core::GameLog::LogError("bgm is null!");
    return;
  }
  currentBGMAudioData = audioData;
  // With music switched off the track still plays, at volume 0, so ChangeActivePlayBGM can bring
  // it in later by a fade alone.
  float target = MusicOn() ? audioData->volumn : 0.0f;
  auto start = [&](engine::AudioSource* s, const AudioClipSO::Entry& entry) {
    if (!s) return;
    s->set_volume(0);
    s->set_clip(entry->Clip());
    s->Play();
    // Drops an earlier fade before the new one begins. A stop fade left running would clear the
    // current entry and stop the source at its end.
    engine::tween::Kill(s);
    FadeTo(s, target);
  };
  start(bgmAudioSource.get(), audioData);
  // Starting music cancels a stop fade; its end would never come to clear the flag.
  isBgmStopping = false;
  if (audioData1) {
    accompanimentData = audioData1;
    // The accompaniment follows the music entry's volume, never its own.
    start(accompanimentSource.get(), audioData1);
  }
}

// Runs play at once when nothing is playing. If music is playing it is stopped first and play is
// posted with a delay of 1000; if a stop is already under way the delay is 500. The posted call
// checks that the manager still exists, which is why callers can pass lambdas that capture this.
void AudioManager::AfterStopRule(std::function<void()> play) {
  engine::Ref<AudioManager> self(this);
  auto guarded = [self, play] {
    if (self) play();
  };
  if (isBgmStopping) {
    engine::MainThread::Post(guarded, 500);
  } else if (bgmAudioSource && bgmAudioSource->isPlaying()) {
    StopBGM();
    engine::MainThread::Post(guarded, 1000);
  } else {
    play();
  }
}

void AudioManager::PlayInMergeBGM(bool inLevel) {
  AfterStopRule([this, inLevel] {
    // Read when play runs, not when it was asked for, so a delayed start uses the catalogue in
    // place at that time.
    auto& so = audioClipSO();
    if (!so) return;
    if (inLevel) {
      if (so->levelBgms.empty()) return;
      PlayBGM(so->levelBgms[static_cast<size_t>(engine::Random::Range(0, static_cast<int32_t>(so->levelBgms.size())))]);
    } else {
      PlayBGM(so->homeBgm);
    }
  });
}

void AudioManager::ChangeBGM(const AudioClipSO::Entry& clipSO) {
  // Copied because the posted call can run after the caller's reference is gone; the shared
  // pointer keeps the entry alive.
  AudioClipSO::Entry entry = clipSO;
  AfterStopRule([this, entry] { PlayBGM(entry); });
}

// Applies the music switch to tracks already set. Switching on fades up to the music entry's
// volume, switching off silences at once, and the sources are not stopped, so playback keeps its
// position.
void AudioManager::ChangeActivePlayBGM() {
  bool on = MusicOn();
  if (auto* s = bgmAudioSource.get()) {
    engine::tween::Kill(s);
    if (currentBGMAudioData) {
      if (on)
        FadeTo(s, currentBGMAudioData->volumn);
      else
        s->set_volume(0);
    }
  }
  if (auto* s = accompanimentSource.get()) {
    engine::tween::Kill(s);
    if (accompanimentData) {
      if (!on)
        s->set_volume(0);
      else if (currentBGMAudioData)
        FadeTo(s, currentBGMAudioData->volumn);
    }
  }
}

// Fades both sources to silence. The current entries are cleared and the sources stopped at the
// end of the fade, not on return.
void AudioManager::StopBGM() {
  isBgmStopping = true;
  engine::Ref<AudioManager> self(this);
  if (auto* s = bgmAudioSource.get()) {
    engine::tween::Kill(s);
    engine::tween::Volume(s, 0, kFadeSeconds).OnComplete([self] {
      if (!self) return;
      self->currentBGMAudioData = nullptr;
      self->isBgmStopping = false;
      if (self->bgmAudioSource) self->bgmAudioSource->Stop();
    });
  } else {
    // Without a source there is no fade whose end could clear the flag, and AfterStopRule would
    // take a stop to be under way.
    isBgmStopping = false;
  }
  if (auto* s = accompanimentSource.get()) {
    engine::tween::Kill(s);
    engine::tween::Volume(s, 0, kFadeSeconds).OnComplete([self] {
      if (!self) return;
      self->accompanimentData = nullptr;
      if (self->accompanimentSource) self->accompanimentSource->Stop();
    });
  }
}

void AudioManager::PauseBGM() {
  if (!bgmAudioSource) return;
  bgmAudioSource->Pause();
  pauseState = true;
}

void AudioManager::UnPauseBGM() {
  // Cleared even when the source is gone, so the pause state doesn't outlast it.
  pauseState = false;
  if (bgmAudioSource) bgmAudioSource->UnPause();
}

void AudioManager::PlayEffect(const AudioClipSO::Entry& audioData) {
  // A switched-off effect reads no file.
  if (!audioData || !EffectOn() || !audioData->Clip()) return;
  Torvel::Audio::AudioSystem::PlayOnce(audioData->audioClip, audioData->volumn);
}

// Levels count from 1 and the list from 0, so level 1 plays Composites[0]. Level 0, a negative
// level or one past the end of the list plays nothing.
void AudioManager::PlayMergeSound(int32_t itemLevel) {
  auto& so = audioClipSO();
  if (!so) return;
  int32_t i = itemLevel - 1;
  if (i < 0 || i >= static_cast<int32_t>(so->Composites.size())) return;
  PlayEffect(so->Composites[static_cast<size_t>(i)]);
}
