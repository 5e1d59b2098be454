/*
 * Models a particle effect as one fractional count of living particles that grows while the system
 * emits and drains afterwards, and draws it as a turning ring of at most twelve dots. Play, Stop,
 * Pause and Clear change the state or the count, on one system or its whole child tree; Update
 * moves the count each frame and Draw turns it into quads. The 2D body in the second half gathers
 * forces between steps and integrates them into its transform's local position.
 */
#include "engine/anim/Particles.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/ui/UIRenderer.h"

namespace engine::anim {

template <class Fn>
void ParticleSystem::ForEach(bool withChildren, Fn fn) {
  if (!withChildren) {
    fn(*this);
    return;
  }
  for (auto* p : gameObject()->GetComponentsInChildren<ParticleSystem>(true)) fn(*p);
}

void ParticleSystem::Play(bool withChildren) {
  ForEach(withChildren, [](ParticleSystem& p) {
    // Only a stopped system rewinds its clock, so playing after a pause resumes where it was.
    if (p.state_ == State::Stopped) p.time_ = 0;
    p.state_ = State::Playing;
  });
}

void ParticleSystem::Stop(bool withChildren, bool clear) {
  ForEach(withChildren, [clear](ParticleSystem& p) {
    p.state_ = State::Stopped;
    p.sinceStop_ = 0;
    // Without clear the living particles stay, and Update lets them die off.
    if (clear && p.particles_ > 0) {
      p.particles_ = 0;
      DrawChanges::Mark();
    }
  });
}

void ParticleSystem::Pause(bool withChildren) {
  ForEach(withChildren, [](ParticleSystem& p) {
    if (p.state_ == State::Playing) p.state_ = State::Paused;
  });
}

void ParticleSystem::Clear(bool withChildren) {
  ForEach(withChildren, [](ParticleSystem& p) {
    if (p.particles_ > 0) DrawChanges::Mark();
    p.particles_ = 0;
  });
}

void ParticleSystem::Start() {
  if (playOnAwake && state_ == State::Stopped) Play(false);
}

void ParticleSystem::Update() {
  if (state_ == State::Paused) return;
  float before = particles_;
  float dt = useUnscaledTime ? Time::unscaledDeltaTime : Time::deltaTime;
  // The level where births and deaths balance: a rate of 10 and a lifetime of 2 settle at 20.
  float cap = std::max(0.0f, emissionRate * startLifetime);
  if (isEmitting()) {
    time_ += dt;
    particles_ = std::min(cap, particles_ + emissionRate * dt);
  } else if (particles_ > 0) {
    // Without emission the living particles die off over one lifetime.
    float rate = startLifetime > 0 ? cap / startLifetime : particles_ / std::max(dt, 1e-6f);
    particles_ = std::max(0.0f, particles_ - rate * dt);
    if (state_ == State::Playing && !loop && particles_ <= 0) state_ = State::Stopped;
  } else if (state_ == State::Playing && !loop) {
    state_ = State::Stopped;
  }
  // Living particles turn with time: each frame of them is a new picture.
  if (before > 0 || particles_ > 0) DrawChanges::Mark();
}

void ParticleSystem::Draw(UIDrawContext& ctx) {
  if (particles_ <= 0) return;
  auto* rt = rectTransform();
  if (!rt) return;
  Rect r = rt->rect();
  // Rounding up keeps a dot while a fraction lives: 0.2 gives one dot, 30 gives twelve.
  int n = std::min(12, static_cast<int>(std::ceil(particles_)));
  Color c = color;
  c.a *= ctx.alpha * 0.8f;
  float s = std::max(4.0f, std::min(r.width, r.height) * 0.08f);
  for (int i = 0; i < n; ++i) {
    // Dots on a ring that turns with time: enough to show the effect is alive.
    float a = static_cast<float>(i) / static_cast<float>(n) * 2 * Mathf::PI + time_ * 2;
    Vector2 center = r.center() + Vector2(std::cos(a) * r.width * 0.35f, std::sin(a) * r.height * 0.35f);
    ctx.Quad(nullptr, Rect(center.x - s / 2, center.y - s / 2, s, s), Rect(0, 0, 1, 1), c);
  }
}

// --- body ------------------------------------------------------------------------------------

void Body2D::AddForce(Vector2 force, bool impulse) {
  float m = mass > 0 ? mass : 1;
  // An impulse changes the velocity at once; a plain force waits in force_ for the next Step.
  if (impulse)
    velocity += force / m;
  else
    force_ += force;
}

Vector2 Body2D::position() const {
  return transform()->localPosition();
}

void Body2D::MovePosition(Vector2 p) {
  Vector3 lp = transform()->localPosition();
  transform()->set_localPosition({p.x, p.y, lp.z});
}

void Body2D::Step(float dt) {
  if (!simulated || dt <= 0) return;
  float m = mass > 0 ? mass : 1;
  // Velocity changes before position, so this step's forces already move the body now. A lasting
  // push must be added again before each step.
  velocity += force_ / m * dt;
  force_ = {};
  velocity.y += kGravity * gravityScale * dt;
  // This factor stays between 0 and 1, so drag can't reverse the motion: drag 2 over 0.5 s halves
  // the velocity.
  if (drag > 0) velocity *= 1.0f / (1.0f + drag * dt);
  Vector2 p = position() + velocity * dt;
  if (hasBounds_) {
    float bounce = std::clamp(bounciness, 0.0f, 1.0f);
    if (p.x < bounds_.xMin()) {
      p.x = bounds_.xMin();
      // The absolute value makes the body leave the wall whichever way it was moving: -4 with
      // bounciness 0.5 becomes 2.
      velocity.x = std::fabs(velocity.x) * bounce;
    }
    if (p.x > bounds_.xMax()) {
      p.x = bounds_.xMax();
      velocity.x = -std::fabs(velocity.x) * bounce;
    }
    if (p.y < bounds_.yMin()) {
      p.y = bounds_.yMin();
      velocity.y = std::fabs(velocity.y) * bounce;
    }
    if (p.y > bounds_.yMax()) {
      p.y = bounds_.yMax();
      velocity.y = -std::fabs(velocity.y) * bounce;
    }
  }
  MovePosition(p);
}

}  // namespace engine::anim
