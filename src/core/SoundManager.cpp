/*
 * Plays background music on one audio source, with fades that Update() advances each frame.
 * PlayBGMusic() changes the clip when the name differs and begins a fade in, StopBGMusic() begins
 * a fade out, and both use the same fadeInOutTime clock. An ordered piece is a coroutine that
 * calls PlayBGMusic() name by name until StopOrderedBgm() ends it. Instance() only reads the
 * stored reference, so InitInstance() has to run first.
 */
#include "core/SoundManager.h"

#include "core/AssetSystem.h"
#include "core/Resettable.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "engine/assets/Assets.h"

namespace torvel::game {

// Null clips are skipped, and of two clips with the same name the later one wins.
void AudioClipsHolder::Start() {
  for (auto& clip : soundList)
    if (clip) audioPool[clip->name()] = clip;
}

std::shared_ptr<engine::AudioClip> AudioClipsHolder::TryGetAudioClip(const std::string& name) const {
  auto it = audioPool.find(name);
  return it == audioPool.end() ? nullptr : it->second;
}

namespace {
engine::Ref<SoundManager>& Stored() {
  static engine::Ref<SoundManager> instance;
  static bool registered = false;
  core::EnsureReset(&instance, registered, [] { instance.reset(); });
  return instance;
}
}  // namespace

SoundManager* SoundManager::Instance() {
  return Stored().get();
}

// A failed instantiation leaves the reference unset, so a later call tries again.
void SoundManager::InitInstance() {
  if (Stored()) return;
  if (engine::GameObject* go = AssetSystem::Instance()->Instantiate("SoundManager", nullptr))
    Stored() = go->GetComponent<SoundManager>();
}

const std::map<std::string, std::string>& SoundManager::COMBOS() {
  static const std::map<std::string, std::string> combos = {
      {"big_1", "VO-Luxurious"},    {"big_2", "VO-Gorgeous"},       {"middle_1", "VO-Outstanding"},
      {"middle_2", "VO-Brilliant"}, {"middle_3", "VO-Magnificent"}, {"middle_4", "VO-Sensational"},
      {"small_1", "VO-Fantastic"},  {"small_2", "VO-Excellent"},    {"small_3", "VO-Fancy"},
      {"small_4", "VO-Great Job"},  {"small_5", "VO-Smashing"},
  };
  return combos;
}

const std::vector<std::string>& SoundManager::toyTrainNames() {
  static const std::vector<std::string> names = {"Train_Forward", "Train_Whistle"};
  return names;
}

void SoundManager::Awake() {
  _startTimes = std::make_unique<std::map<int32_t, float>>();
  engine::SceneManager::DontDestroyOnLoad(gameObject());
}

// Asking for the track that is already playing, and not fading out, changes only its loop flag, so
// the music is not restarted.
void SoundManager::PlayBGMusic(const std::string& name, bool loop, bool overrideMode) {
  // OrderedRoutine() passes false here, since true would stop the very coroutine that is calling.
  if (overrideMode) StopOrderedBgm();
  if (!bgMusic) return;
  bool start = false;
  if (name != bgMusicName) {
    bgMusic->set_clip(LoadMusicClip(name));
    start = true;
  } else {
    start = !bgMusic->isPlaying();
  }
  // Cancels a fade out and forces a start, even for the same track, so the music rises again
  // instead of fading to a stop.
  if (fadeOuting) {
    fadeOuting = false;
    fadeInOutTime = 0;
    start = true;
  }
  bgMusicName = name;
  bgMusic->set_loop(loop);
  if (start) {
    bgMusic->Play();
    // Begins silent; Update() raises the volume from here.
    bgMusic->set_volume(0);
    fadeInning = true;
    fadeInOutTime = 0;
  }
}

void SoundManager::StopBGMusic() {
  // A second stop during a fade out returns here, so it does not start the fade over.
  if (fadeOuting || !bgMusic || !bgMusic->isPlaying()) return;
  fadeOuting = true;
  fadeInOutTime = 0;
  bgMusic->set_volume(1);
}

// Works after a stop because StopBGMusic() leaves bgMusicName and the loop flag as they were.
void SoundManager::ResumeBGMusic() {
  if (bgMusicName.empty() || !bgMusic) return;
  PlayBGMusic(bgMusicName, bgMusic->loop(), true);
}

void SoundManager::OnMusicChanged(bool changeValue) {
  if (changeValue)
    ResumeBGMusic();
  else
    StopBGMusic();
}

void SoundManager::SetBGVol(float vol) {
  if (bgMusic) bgMusic->set_volume(vol);
}

float SoundManager::GetBGVol() const {
  return bgMusic ? bgMusic->volume() : 0.0f;
}

void SoundManager::Update() {
  if (!bgMusic) return;
  float dt = engine::Time::deltaTime;
  if (fadeOuting) {
    // The fade out wins: otherwise the block below would also run this frame, adding dt twice and
    // overwriting the volume.
    fadeInning = false;
    fadeInOutTime += dt;
    // Tested before the division, so a fadeInOutTimeMax of 0 finishes at once instead of dividing
    // by zero.
    if (fadeInOutTime >= fadeInOutTimeMax) {
      fadeOuting = false;
      bgMusic->set_volume(0);
      bgMusic->Stop();
    } else {
      // With a maximum of 1, a time of 0.25 gives volume 0.75 here and 0.25 in the fade in.
      bgMusic->set_volume(1 - fadeInOutTime / fadeInOutTimeMax);
    }
  }
  if (fadeInning) {
    fadeInOutTime += dt;
    if (fadeInOutTime >= fadeInOutTimeMax) {
      fadeInning = false;
      bgMusic->set_volume(1);
    } else {
      bgMusic->set_volume(fadeInOutTime / fadeInOutTimeMax);
    }
  }
}

// Folders are dropped only from names ending in ".wav": "a/b.wav" loads "Musics/b", while "a/b"
// loads "Musics/a/b". An empty name, or ".wav" alone, gives null.
std::shared_ptr<engine::AudioClip> SoundManager::LoadMusicClip(const std::string& namePath) {
  std::string name = namePath;
  if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".wav") == 0) {
    auto slash = name.rfind('/');
    if (slash != std::string::npos) name = name.substr(slash + 1);
    name = name.substr(0, name.size() - 4);
  }
  if (name.empty()) return nullptr;
  return engine::assets::Resources::Load<engine::AudioClip>("Musics/" + name);
}

void SoundManager::PlayOrderedBgm(std::vector<std::string> music) {
  StopOrderedBgm();
  orderBgm = StartCoroutine(OrderedRoutine(std::move(music)));
}

void SoundManager::StopOrderedBgm() {
  if (orderBgm) StopCoroutine(orderBgm);
  orderBgm = engine::Coroutine();
}

// Takes the list by value because the coroutine outlives the caller's statement; the copy lives in
// its frame.
engine::Routine SoundManager::OrderedRoutine(std::vector<std::string> music) {
  // Each name but the last plays unlooped for its clip's length, then the last one loops. Writing
  // i + 1 < size() avoids the unsigned wrap of size() - 1 on an empty list.
  for (size_t i = 0; i + 1 < music.size(); ++i) {
    PlayBGMusic(music[i], false, false);
    float length = bgMusic && bgMusic->clip() ? bgMusic->clip()->length() : 0.0f;
    co_await engine::WaitForSeconds{length};
  }
  if (!music.empty()) PlayBGMusic(music.back(), true, false);
}

// On a shared name the common holder wins over the scene's.
std::shared_ptr<engine::AudioClip> SoundManager::GetCatchedAudioClip(const std::string& name) const {
  if (common)
    if (auto c = common->TryGetAudioClip(name)) return c;
  if (sceneBased)
    if (auto c = sceneBased->TryGetAudioClip(name)) return c;
  return nullptr;
}

bool SoundManager::SetStartTime(int32_t audio) {
  if (!_startTimes) _startTimes = std::make_unique<std::map<int32_t, float>>();
  // A new id starts with time 0, so it is refused until Time::time exceeds MIN_INTERVAL.
  auto [it, fresh] = _startTimes->emplace(audio, 0.0f);
  float now = engine::Time::time;
  // Refused calls leave the stored time alone: after a call accepted at 5.0, one at 5.05 fails and
  // one at 5.2 passes.
  if (now - it->second > MIN_INTERVAL) {
    it->second = now;
    return true;
  }
  return false;
}

void SoundManager::ElimElement(int32_t count) {
  if (count != 1) (void)("Match " + std::to_string(count - 1) + " Ver 2");
}

void SoundManager::Combo(const std::string& skin) {
  (void)COMBOS().count(skin);
}

void SoundManager::RainbowBombBoomStep(const std::string& step) {
  (void)(step == "Combine" || step == "StartTrail" || step == "StartEliminate");
}

}  // namespace torvel::game
