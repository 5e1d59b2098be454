#pragma once
#include <cstdint>
#include <memory>

#include "engine/Component.h"
#include "engine/audio/AudioClip.h"
#include "engine/tween/Tween.h"

namespace engine {

// Plays a clip. Sound runs on real (unscaled) time, as a device would.
class AudioSource : public Behaviour {
 public:
  AudioSource() = default;
  AudioSource(const AudioSource& o);
  ~AudioSource() override;

  const std::shared_ptr<AudioClip>& clip() const { return clip_; }
  void set_clip(std::shared_ptr<AudioClip> c);
  bool loop() const { return loop_; }
  void set_loop(bool l);
  float volume() const { return volume_; }
  void set_volume(float v);
  bool playOnAwake = true;
  bool mute() const { return mute_; }
  void set_mute(bool m);

  void Play();
  void Pause();
  void UnPause();
  void Stop();
  bool isPlaying() const;
  // Seconds into the clip.
  float time() const;
  // Plays the clip once over whatever plays, at volume x volumeScale, on a pooled channel.
  void PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale = 1.0f);

 protected:
  void OnAttached() override;

 private:
  void ApplyVolume();
  std::shared_ptr<AudioClip> clip_;
  bool loop_ = false;
  float volume_ = 1.0f;
  bool mute_ = false;
  int32_t channel_ = -1;  // mixer channel while playing (real back end)
  uint64_t ticket_ = 0;   // which play owns the channel
  bool playing_ = false;
  bool paused_ = false;
  double startedAt_ = 0;  // unscaled clock at play, moved on by pauses
  double pausedAt_ = 0;
};

// Audio back end: SDL2_mixer, or silent when there is no device, SDL_AUDIODRIVER=dummy or the
// runtime is headless. The silent back end keeps every state (playing, length) without sound.
class Audio {
 public:
  static bool silent();
  // Channels for one-shots and sources together.
  static constexpr int32_t kChannels = 24;
  // Seconds on the clock sound runs on.
  static double Now();
  static int32_t playingCount();
};

namespace tween {
// Fades a source's volume.
Tween Volume(AudioSource* source, float end, float duration);
}  // namespace tween

}  // namespace engine
