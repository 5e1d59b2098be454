#pragma once
// Particle effect and 2-D body stand-ins: they keep the state the game reads and draw little.
#include <cstdint>

#include "engine/Math.h"
#include "engine/Time.h"
#include "engine/ui/Graphic.h"

namespace engine::anim {

// An effect that emits for `duration` seconds (or forever when looping); particles live
// `startLifetime` seconds. Drawn as a few dots while it has particles.
class ParticleSystem : public MaskableGraphic {
 public:
  ParticleSystem() { raycastTarget = false; }
  ParticleSystem(const ParticleSystem& o) = default;

  float duration = 1;
  bool loop = true;
  bool playOnAwake = true;
  float emissionRate = 10;  // particles per second
  float startLifetime = 1;
  bool useUnscaledTime = false;

  // `withChildren` applies the same to every particle system below this one.
  void Play(bool withChildren = true);
  void Stop(bool withChildren = true, bool clear = false);
  void Pause(bool withChildren = true);
  void Clear(bool withChildren = true);
  bool isPlaying() const { return state_ == State::Playing; }
  bool isPaused() const { return state_ == State::Paused; }
  bool isStopped() const { return state_ == State::Stopped; }
  bool isEmitting() const { return isPlaying() && (loop || time_ < duration); }
  bool IsAlive() const { return isEmitting() || particles_ > 0; }
  float time() const { return time_; }
  int32_t particleCount() const { return static_cast<int32_t>(particles_); }

  void Start() override;
  void Update() override;
  void Draw(UIDrawContext& ctx) override;

 private:
  enum class State { Stopped, Playing, Paused };
  template <class Fn>
  void ForEach(bool withChildren, Fn fn);
  State state_ = State::Stopped;
  float time_ = 0;
  float particles_ = 0;
  float sinceStop_ = 0;
};

// A 2-D body moved on each physics step: gravity, linear drag and, when bounds are set, kept
// inside them with a bounce. It moves its transform's local position.
class Body2D : public MonoBehaviour {
 public:
  Vector2 velocity;
  float mass = 1;
  float drag = 0;  // linear damping per second
  float gravityScale = 1;
  float bounciness = 0.5f;  // share of speed kept by a bounce
  bool simulated = true;
  static constexpr float kGravity = -9.81f * 100;  // UI units (pixels) per second squared

  // A rectangle in the parent's local space that the position stays inside.
  void SetBounds(Rect r) {
    bounds_ = r;
    hasBounds_ = true;
  }
  void ClearBounds() { hasBounds_ = false; }
  bool hasBounds() const { return hasBounds_; }
  Rect bounds() const { return bounds_; }

  void AddForce(Vector2 force, bool impulse = false);
  Vector2 position() const;
  void MovePosition(Vector2 p);
  void Step(float dt);

  void FixedUpdate() override { Step(Time::fixedDeltaTime); }

 private:
  Rect bounds_;
  bool hasBounds_ = false;
  Vector2 force_;
};

}  // namespace engine::anim
