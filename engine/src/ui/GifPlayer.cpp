/*
 * Decodes an animated image into one texture per frame up front, then swaps those textures on a
 * sibling RawImage as time passes. Load fills two parallel lists, textures and delays in seconds,
 * which share one index. Update spends accumulated time against the current delay, and Show
 * publishes the current frame.
 */
#include "engine/ui/GifPlayer.h"

#include <cstring>

#include <SDL.h>

#include "../render/ImageLib.h"
#include "../render/SurfacePixels.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/ui/Graphic.h"

namespace engine {

bool GifPlayer::Load(const std::string& path) {
  frames_.clear();
  delays_.clear();
  frame_ = 0;
  elapsed_ = 0;
  path_ = path;
  IMG_Animation* anim = render_detail::ImageLoadAnimation(path.c_str());
  if (!anim) {
    Debug::LogError("GifPlayer: can't read '" + path + "': " + IMG_GetError());
    return false;
  }
  for (int i = 0; i < anim->count; ++i) {
    auto tex = render_detail::TextureFromSurface(anim->frames[i]);
    // A frame without a texture is skipped before either list grows, so delays_[i] still belongs
    // to frames_[i].
    if (!tex) continue;
    frames_.push_back(std::move(tex));
    // A zero delay means "as fast as the viewer likes": use 0.1 s like common viewers.
    int d = anim->delays ? anim->delays[i] : 100;
    delays_.push_back((d > 0 ? d : 100) / 1000.0f);
  }
  render_detail::ImageFreeAnimation(anim);
  Show();
  return !frames_.empty();
}

void GifPlayer::Awake() {
  if (playOnAwake) playing_ = true;
}

void GifPlayer::Stop() {
  playing_ = false;
  frame_ = 0;
  elapsed_ = 0;
  Show();
}

void GifPlayer::Show() {
  if (frames_.empty()) return;
  if (auto* img = GetComponent<RawImage>()) img->texture = frames_[frame_];
}

void GifPlayer::Update() {
  if (!playing_ || frames_.size() < 2) return;
  elapsed_ += ignoreTimeScale ? Time::unscaledDeltaTime : Time::deltaTime;
  bool changed = false;
  // One long tick may cross several frames: 0.25 s against 0.1 s delays advances two and carries
  // 0.05 s over.
  while (elapsed_ >= delays_[frame_]) {
    elapsed_ -= delays_[frame_];
    if (frame_ + 1 >= static_cast<int32_t>(frames_.size())) {
      if (!loop) {
        playing_ = false;
        elapsed_ = 0;
        break;
      }
      frame_ = 0;
    } else {
      ++frame_;
    }
    changed = true;
  }
  if (changed) Show();
}

}  // namespace engine
