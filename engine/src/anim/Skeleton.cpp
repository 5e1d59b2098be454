/*
 * Plays named animations as timers on numbered tracks, without posing bones, and shows the result
 * as a still picture or a coloured box. from_json fills the data with skins and durations, and
 * SkeletonPlayer::Initialize builds a skeleton and an animation state from it. Advance then moves
 * the track times, which reports completions and brings queued entries forward. The UI view calls
 * Advance in its Update, where it also decides whether a redraw is needed, and its Draw loads the
 * picture that this decision looks at.
 */
#include "engine/anim/Skeleton.h"

#include <algorithm>
#include <cmath>

#include "engine/Debug.h"
#include "engine/Time.h"
#include "engine/assets/Assets.h"
#include "engine/render/Texture.h"
#include "engine/ui/UIRenderer.h"

namespace engine::anim {

bool SkeletonData::HasSkin(const std::string& n) const {
  return std::find(skins.begin(), skins.end(), n) != skins.end();
}

float SkeletonData::Duration(const std::string& n) const {
  auto it = animations.find(n);
  // An unknown name gives 0, and AnimationState::Update never completes a track whose duration is
  // zero or less.
  return it == animations.end() ? 0.0f : it->second;
}

// JSON null clears the reference and counts as success, while any other non-string fails and
// leaves out untouched. A string is loaded on the spot, blocking the caller, and fails if no data
// comes back.
bool FromPrefabJson(std::shared_ptr<const SkeletonData>& out, const nlohmann::json& v) {
  if (v.is_null()) {
    out = nullptr;
    return true;
  }
  if (!v.is_string()) return false;
  auto h = assets::Loader::LoadAssetAsync<SkeletonData>(v.get<std::string>());
  h.WaitForCompletion();
  out = h.SharedResult();
  return out != nullptr;
}

void from_json(const nlohmann::json& j, SkeletonData& d) {
  d.name = j.value("name", "");
  d.picture = j.value("picture", "");
  d.animations.clear();
  if (auto it = j.find("animations"); it != j.end()) {
    if (it->is_object()) {
      // A value that is not a number falls back to one second, the same length the list form gives
      // each name.
      for (auto& [k, v] : it->items()) d.animations[k] = v.is_number() ? v.get<float>() : 1.0f;
    } else if (it->is_array()) {
      for (auto& v : *it)
        if (v.is_string()) d.animations[v.get<std::string>()] = 1.0f;
    }
  }
  // A missing list means the single skin "default", but an explicit empty list stays empty.
  d.skins = j.value("skins", std::vector<std::string>{"default"});
}

// --- animation state -------------------------------------------------------------------------

std::shared_ptr<TrackEntry> AnimationState::Make(int32_t track, const std::string& name, bool loop) {
  // Callers must expect null for an unknown name. SetAnimation stores it and so empties the track;
  // AddAnimation leaves the track as it was.
  if (!data_ || !data_->HasAnimation(name)) {
    Debug::LogWarning("Animation not found: " + name);
    return nullptr;
  }
  auto e = std::make_shared<TrackEntry>();
  e->trackIndex = track;
  e->animationName = name;
  e->loop = loop;
  e->duration = data_->Duration(name);
  return e;
}

TrackEntry* AnimationState::SetAnimation(int32_t track, const std::string& name, bool loop) {
  if (track < 0) return nullptr;
  // Tracks appear on demand: setting track 3 on an empty state makes four slots, three without an
  // entry. Growing can move the slots, so the reference is taken only afterwards.
  if (static_cast<size_t>(track) >= tracks_.size()) tracks_.resize(static_cast<size_t>(track) + 1);
  auto& t = tracks_[static_cast<size_t>(track)];
  t.queue.clear();
  t.current = Make(track, name, loop);
  // The track owns the entry, so callers must not keep this raw pointer after the entry is
  // replaced or cleared.
  return t.current.get();
}

TrackEntry* AnimationState::AddAnimation(int32_t track, const std::string& name, bool loop, float delay) {
  if (track < 0) return nullptr;
  if (static_cast<size_t>(track) >= tracks_.size()) tracks_.resize(static_cast<size_t>(track) + 1);
  auto& t = tracks_[static_cast<size_t>(track)];
  auto e = Make(track, name, loop);
  if (!e) return nullptr;
  e->delay = std::max(0.0f, delay);
  // On an empty track the new entry starts at once; otherwise it queues behind those already
  // waiting.
  if (!t.current) {
    t.current = e;
    return e.get();
  }
  t.queue.push_back(e);
  return e.get();
}

TrackEntry* AnimationState::GetCurrent(int32_t track) {
  if (track < 0 || static_cast<size_t>(track) >= tracks_.size()) return nullptr;
  return tracks_[static_cast<size_t>(track)].current.get();
}
const TrackEntry* AnimationState::GetCurrent(int32_t track) const {
  if (track < 0 || static_cast<size_t>(track) >= tracks_.size()) return nullptr;
  return tracks_[static_cast<size_t>(track)].current.get();
}

void AnimationState::ClearTrack(int32_t track) {
  if (track >= 0 && static_cast<size_t>(track) < tracks_.size()) tracks_[static_cast<size_t>(track)] = Track{};
}

void AnimationState::ClearTracks() {
  tracks_.clear();
}

int32_t AnimationState::trackCount() const {
  // Searches from the top and returns the highest occupied index plus one, not the number of
  // occupied tracks: an entry on track 2 alone gives 3.
  for (size_t i = tracks_.size(); i-- > 0;)
    if (tracks_[i].current) return static_cast<int32_t>(i + 1);
  return 0;
}

bool AnimationState::HasAnyTrack() const {
  return trackCount() > 0;
}

void AnimationState::Update(float delta) {
  float d = delta * timeScale;
  // A zero or negative step changes nothing, so tracks can't be run backwards through timeScale.
  if (d <= 0) return;
  for (size_t i = 0; i < tracks_.size(); ++i) {
    // This shared copy keeps the entry alive while its own callbacks run, even if they replace or
    // clear the track.
    auto cur = tracks_[i].current;
    if (!cur) continue;
    float before = cur->trackTime;
    cur->trackTime += d * cur->timeScale;
    if (cur->duration <= 0) continue;
    auto loopsBefore = static_cast<int64_t>(before / cur->duration);
    auto loopsNow = static_cast<int64_t>(cur->trackTime / cur->duration);
    // Compares whole loops before and after the step: with a duration of 2, going from 3.9 to 4.1
    // moves from 1 to 2 and completes a looping entry. A non-looping entry keeps counting time but
    // completes only when it leaves loop 0. A step that crosses several ends still reports one
    // completion.
    bool ended = loopsNow > loopsBefore && (cur->loop || loopsBefore == 0);
    if (ended) {
      if (cur->onComplete) cur->onComplete(*cur);
      complete_.Invoke(*cur);
    }
    // The callbacks may have replaced the track.
    if (i >= tracks_.size() || tracks_[i].current != cur) continue;
    // Looked up again after the callbacks, since they may have resized tracks_ and left an earlier
    // reference dangling.
    auto& q = tracks_[i].queue;
    // The queued entry takes over only in a step that crosses a loop end, so a running loop isn't
    // cut halfway. Time overshot past the end is not passed on.
    if (!q.empty() && loopsNow > loopsBefore && cur->trackTime >= cur->duration + q.front()->delay) {
      tracks_[i].current = q.front();
      q.erase(q.begin());
    }
  }
}

// --- skeleton --------------------------------------------------------------------------------

bool Skeleton::SetSkin(const std::string& name) {
  // An empty name removes the skin and succeeds; an unknown one keeps the current skin.
  if (name.empty()) {
    skin_.clear();
    return true;
  }
  if (!data_ || !data_->HasSkin(name)) {
    Debug::LogWarning("Skin not found: " + name);
    return false;
  }
  skin_ = name;
  return true;
}

SkeletonPlayer::SkeletonPlayer(const SkeletonPlayer& o)
    : skeletonDataAsset(o.skeletonDataAsset),
      initialSkinName(o.initialSkinName),
      startingAnimation(o.startingAnimation),
      startingLoop(o.startingLoop),
      timeScale(o.timeScale),
      freeze(o.freeze),
      unscaledTime(o.unscaledTime) {}

void SkeletonPlayer::Initialize(bool overwrite) {
  // A valid player keeps its running animation unless overwrite is set. Overwriting destroys both
  // objects, so pointers taken from them become invalid.
  if (IsValid() && !overwrite) return;
  skeleton_.reset();
  state_.reset();
  if (!skeletonDataAsset) return;
  skeleton_ = std::make_unique<Skeleton>(skeletonDataAsset);
  state_ = std::make_unique<AnimationState>(skeletonDataAsset);
  if (!initialSkinName.empty()) skeleton_->SetSkin(initialSkinName);
  if (!startingAnimation.empty()) state_->SetAnimation(0, startingAnimation, startingLoop);
}

void SkeletonPlayer::Advance() {
  if (freeze || !state_) return;
  state_->Update((unscaledTime ? Time::unscaledDeltaTime : Time::deltaTime) * timeScale);
}

void SkeletonUIView::Update() {
  Advance();
  // A still picture shows nothing of the animation: only another picture or tint is new. The
  // placeholder box shows the skin and the animation's progress, so each frame of it is.
  bool still = skeletonDataAsset && !skeletonDataAsset->picture.empty() && pictureKey_ == skeletonDataAsset->picture &&
               picture_ && picture_->texture;
  Color tint = skeleton() ? skeleton()->color : Color::white();
  // Draw sets pictureKey_ and picture_, so a new picture name is not still until Draw has loaded
  // it, and that keeps the redraws coming until then.
  if (!still || !(tint == drawnTint_)) DrawChanges::Mark();
  drawnTint_ = tint;
}

void SkeletonUIView::Draw(UIDrawContext& ctx) {
  auto* rt = rectTransform();
  if (!rt) return;
  Rect r = rt->rect();
  if (skeletonDataAsset && !skeletonDataAsset->picture.empty()) {
    if (pictureKey_ != skeletonDataAsset->picture) {
      // The key is stored whatever the load returns, so a failed picture is not tried again on
      // each frame.
      pictureKey_ = skeletonDataAsset->picture;
      picture_ = Sprites::Load(pictureKey_);
    }
    if (picture_ && picture_->texture) {
      // The still picture, fitted whole and centred; a frozen view keeps it too.
      const Sprite& s = *picture_;
      float tw = static_cast<float>(s.texture->width()), th = static_cast<float>(s.texture->height());
      // Turns the sprite's pixel rectangle into fractions of the texture: x 64 in a texture 256
      // wide becomes 0.25.
      Rect uv = tw > 0 && th > 0 ? Rect(s.rect.x / tw, s.rect.y / th, s.rect.width / tw, s.rect.height / th)
                                 : Rect(0, 0, 1, 1);
      Rect fit = r;
      if (s.rect.width > 0 && s.rect.height > 0 && r.width > 0 && r.height > 0) {
        float sa = s.rect.width / s.rect.height;
        // A sprite twice as wide as high in a 100 by 100 box takes the full width, a height of 50
        // and a top offset of 25.
        if (sa > r.width / r.height)
          fit = Rect(r.x, r.y + (r.height - r.width / sa) / 2, r.width, r.width / sa);
        else
          fit = Rect(r.x + (r.width - r.height * sa) / 2, r.y, r.height * sa, r.height);
      }
      Color c = color * (skeleton() ? skeleton()->color : Color::white());
      c.a *= ctx.alpha;
      ctx.Quad(s.texture.get(), fit, uv, c);
      return;
    }
  }
  // The skin picks the hue, so a skin switch shows on screen; the animation's progress pulses it.
  std::string key = skeleton() ? skeleton()->skinName() : std::string();
  if (key.empty() && skeletonDataAsset) key = skeletonDataAsset->name;
  Color base = Sprites::PlaceholderColor(key.empty() ? "skeleton" : key);
  Color c = base * color * (skeleton() ? skeleton()->color : Color::white());
  c.a *= ctx.alpha;
  ctx.Quad(nullptr, r, Rect(0, 0, 1, 1), c);
  if (auto* st = animationState())
    if (const TrackEntry* e = st->GetCurrent(0); e && e->duration > 0) {
      // The remainder keeps the bar within one loop: time 5 with a duration of 2 gives 0.5, half
      // the width.
      float f = std::fmod(e->trackTime, e->duration) / e->duration;
      Rect bar(r.x, r.y, r.width * f, std::max(2.0f, r.height * 0.05f));
      ctx.Quad(nullptr, bar, Rect(0, 0, 1, 1), Color(1, 1, 1, 0.8f * ctx.alpha));
    }
}

}  // namespace engine::anim
