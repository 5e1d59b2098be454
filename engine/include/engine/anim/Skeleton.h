#pragma once
// Skeletal animation stand-in: it keeps the state a real runtime would (data, skin, tracks with
// their animation, loop and time) and draws a placeholder in the UI.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Event.h"
#include "engine/Math.h"
#include "engine/ui/Graphic.h"

namespace engine::anim {

// A skeleton data asset: {"animations": {"idle": 1.0, ...}, "skins": ["default", ...]}, with an
// optional "picture": the art key the UI view draws in place of its placeholder box.
struct SkeletonData {
  std::string name;
  std::string picture;
  std::map<std::string, float> animations;  // name -> duration in seconds
  std::vector<std::string> skins;
  bool HasAnimation(const std::string& n) const { return animations.count(n) != 0; }
  bool HasSkin(const std::string& n) const;
  float Duration(const std::string& n) const;
};
void from_json(const nlohmann::json& j, SkeletonData& d);
// A prefab field holding skeleton data: its asset key (null clears it).
bool FromPrefabJson(std::shared_ptr<const SkeletonData>& out, const nlohmann::json& v);

struct TrackEntry {
  int32_t trackIndex = 0;
  std::string animationName;
  bool loop = false;
  float trackTime = 0;  // seconds played, loops included
  float duration = 0;
  float timeScale = 1;
  float delay = 0;  // queued entries wait this long after the previous one
  bool IsComplete() const { return !loop && trackTime >= duration; }
  std::function<void(TrackEntry&)> onComplete;
};

// Tracks of animations; track 0 is the base.
class AnimationState {
 public:
  explicit AnimationState(std::shared_ptr<const SkeletonData> data = nullptr) : data_(std::move(data)) {}
  // Replaces what plays on the track. An unknown animation empties the track (warning logged).
  TrackEntry* SetAnimation(int32_t track, const std::string& name, bool loop);
  // Plays after the current one ends (a looping current one: after its loop ends).
  TrackEntry* AddAnimation(int32_t track, const std::string& name, bool loop, float delay = 0);
  TrackEntry* GetCurrent(int32_t track);
  const TrackEntry* GetCurrent(int32_t track) const;
  void ClearTrack(int32_t track);
  void ClearTracks();
  int32_t trackCount() const;  // highest track in use + 1
  bool HasAnyTrack() const;
  float timeScale = 1;

  void Update(float delta);
  Event<TrackEntry&>& complete() { return complete_; }

 private:
  struct Track {
    std::shared_ptr<TrackEntry> current;
    std::vector<std::shared_ptr<TrackEntry>> queue;
  };
  std::shared_ptr<TrackEntry> Make(int32_t track, const std::string& name, bool loop);
  std::shared_ptr<const SkeletonData> data_;
  std::vector<Track> tracks_;
  Event<TrackEntry&> complete_;
};

class Skeleton {
 public:
  explicit Skeleton(std::shared_ptr<const SkeletonData> data = nullptr) : data_(std::move(data)) {}
  // The current skin's name; empty when none is set.
  const std::string& skinName() const { return skin_; }
  // False (skin kept) for a name the data doesn't have.
  bool SetSkin(const std::string& name);
  void SetToSetupPose() { setupPoses_++; }
  void SetSlotsToSetupPose() { setupPoses_++; }
  int32_t setupPoseCount() const { return setupPoses_; }
  Color color = Color::white();
  const SkeletonData* data() const { return data_.get(); }

 private:
  std::shared_ptr<const SkeletonData> data_;
  std::string skin_;
  int32_t setupPoses_ = 0;
};

// What the world and UI views share: the asset, start settings and the live skeleton/state.
class SkeletonPlayer {
 public:
  SkeletonPlayer() = default;
  // A copy (an instance of a prefab) takes the settings and starts afresh.
  SkeletonPlayer(const SkeletonPlayer& o);
  SkeletonPlayer& operator=(const SkeletonPlayer&) = delete;
  virtual ~SkeletonPlayer() = default;

  std::shared_ptr<const SkeletonData> skeletonDataAsset;
  std::string initialSkinName;
  std::string startingAnimation;
  bool startingLoop = true;
  float timeScale = 1;
  bool freeze = false;
  bool unscaledTime = false;

  // Builds the skeleton and state from the data asset; without `overwrite` a built one is kept.
  void Initialize(bool overwrite);
  bool IsValid() const { return static_cast<bool>(skeleton_); }
  Skeleton* skeleton() const { return skeleton_.get(); }
  AnimationState* animationState() const { return state_.get(); }
  // Advances by the frame's time unless frozen.
  void Advance();

 private:
  std::unique_ptr<Skeleton> skeleton_;
  std::unique_ptr<AnimationState> state_;
};

// The world-space view.
class SkeletonWorldView : public MonoBehaviour, public SkeletonPlayer {
 public:
  SkeletonWorldView() = default;
  SkeletonWorldView(const SkeletonWorldView& o) : MonoBehaviour(o), SkeletonPlayer(o) {}
  void Awake() override { Initialize(false); }
  void Update() override { Advance(); }
};

// The UI view: draws a placeholder box tinted by the skin and labelled by the animation.
class SkeletonUIView : public MaskableGraphic, public SkeletonPlayer {
 public:
  SkeletonUIView() { raycastTarget = false; }
  SkeletonUIView(const SkeletonUIView& o) : MaskableGraphic(o), SkeletonPlayer(o) {}
  void Awake() override { Initialize(false); }
  void Update() override;
  void Draw(UIDrawContext& ctx) override;

 private:
  std::shared_ptr<Sprite> picture_;
  std::string pictureKey_;
  Color drawnTint_ = Color::white();
};

}  // namespace engine::anim
