#include "core/AudioSystem.h"

#include "core/Resettable.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "engine/tween/Tween.h"

namespace Torvel::Audio {

namespace {
struct State {
  std::vector<engine::Ref<engine::AudioSource>> pool;
  engine::Ref<engine::Transform> root;
  bool registered = false;
};
State& S() {
  static State s;
  core::EnsureReset(&s, s.registered, [] {
    S().pool.clear();
    S().root.reset();
  });
  return s;
}
}  // namespace

std::vector<engine::Ref<engine::AudioSource>>& AudioSystem::asPool() {
  return S().pool;
}
engine::Transform* AudioSystem::rootTran() {
  return S().root.get();
}

void AudioSystem::PlayOnce(const std::shared_ptr<engine::AudioClip>& clip, float volumn) {
  PlayOnce(clip, volumn, engine::Vector3{0, 0, 0});
}

void AudioSystem::PlayOnce(const std::shared_ptr<engine::AudioClip>& clip, float volumn, engine::Vector3 position) {
  if (volumn == 0.0f || !clip) return;
  engine::AudioSource* source = SpawnAudioSource();
  source->transform()->set_position(position);
  source->set_loop(false);
  source->set_clip(clip);
  source->set_volume(volumn);
  source->Play();
  // The source goes back to the pool when its clip has ended: a timer bound to the source, which
  // never touches a destroyed one and (holding a bare pointer only) starts nothing on the heap, so
  // a hint's sound every few seconds allocates nothing.
  engine::tween::Delay(clip->length()).SetTarget(source).OnComplete([source] { Recycle(source); });
}

void AudioSystem::Recycle(engine::AudioSource* s) {
  s->set_clip(nullptr);
  s->gameObject()->SetActive(false);
  auto& pool = asPool();
  if (pool.size() >= kMaxIdle)
    engine::Object::Destroy(s->gameObject());
  else
    pool.push_back(engine::Ref<engine::AudioSource>(s));
}

engine::AudioSource* AudioSystem::SpawnAudioSource() {
  auto& pool = asPool();
  while (!pool.empty()) {
    engine::Ref<engine::AudioSource> top = pool.back();
    pool.pop_back();
    if (engine::AudioSource* s = top.get()) {
      s->gameObject()->SetActive(true);
      return s;
    }
  }
  auto& root = S().root;
  if (!root) {
    auto* go = engine::GameObject::Create("AudioSourcePool");
    engine::SceneManager::DontDestroyOnLoad(go);
    root = go->transform();
  }
  auto* go = engine::GameObject::CreateChild(root.get(), "AudioSource");
  auto* source = go->AddComponent<engine::AudioSource>();
  source->playOnAwake = false;
  return source;
}

}  // namespace Torvel::Audio
