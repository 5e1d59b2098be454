#pragma once
#include <memory>
#include <vector>

#include "engine/Math.h"
#include "engine/audio/AudioSource.h"

namespace Torvel::Audio {

// One-shot sounds on pooled sources; a source is reused only after its clip has ended.
class AudioSystem {
 public:
  static constexpr size_t kMaxIdle = 11;

  static void PlayOnce(const std::shared_ptr<engine::AudioClip>& clip, float volumn);
  static void PlayOnce(const std::shared_ptr<engine::AudioClip>& clip, float volumn, engine::Vector3 position);
  static engine::AudioSource* SpawnAudioSource();
  // Back to the pool (or destroyed past kMaxIdle idle ones) once its clip has ended.
  static void Recycle(engine::AudioSource* source);

  // Idle sources, top last.
  static std::vector<engine::Ref<engine::AudioSource>>& asPool();
  static engine::Transform* rootTran();
};

}  // namespace Torvel::Audio
