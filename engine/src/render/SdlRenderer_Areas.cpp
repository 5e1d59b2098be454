// The SDL2 renderer's redrawn areas and clips, and the surface its own blitter may write.

#include "SdlRenderer.h"

namespace engine::render_detail {

void SdlRenderer::BeginArea(const Rect& area, Color c) {
  Flush();
  StartFrame();
  shownAreas_.push_back(area);
  SDL_Rect rc = ScaledClip({static_cast<int>(std::floor(area.x)), static_cast<int>(std::floor(area.y)),
                            static_cast<int>(std::ceil(area.width)), static_cast<int>(std::ceil(area.height))});
  SDL_RenderSetClipRect(r_, &rc);
  hasClip_ = true;
  clip_ = rc;
  mode_ = Mode::Normal;
  markCount_ = skipCount_ = 0;
  // On the frame's own surface the area is cleared here: SDL's fill writes past the cache,
  // and the draws that follow read those pixels straight back. The same pixels SDL fills: the
  // rectangle's numbers scaled and cut to whole pixels.
  if (SDL_Surface* frame = DirectSurface()) {
    Flush();              // what our blitter still holds lands first,
    SDL_RenderFlush(r_);  // and what SDL still holds
    const SDL_Rect at = Intersect(
        {static_cast<int>(static_cast<float>(rc.x) * scaleX_), static_cast<int>(static_cast<float>(rc.y) * scaleY_),
         static_cast<int>(static_cast<float>(rc.w) * scaleX_), static_cast<int>(static_cast<float>(rc.h) * scaleY_)},
        {0, 0, frame->w, frame->h});
    const uint32_t pixel = SDL_MapRGBA(frame->format, Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a));
    for (int y = at.y; y < at.y + at.h; ++y)
      std::fill_n(
          reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(frame->pixels) + size_t(y) * size_t(frame->pitch)) + at.x,
          at.w, pixel);
    return;
  }
  SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(r_, Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a));
  SDL_RenderFillRect(r_, &rc);
  SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
}

// A clip in logical pixels as SDL takes it on a scaled output. SDL scales a rectangle's position
// and size one number at a time, so where an edge lands depended on the rectangle it belonged to:
// a page's clip cut to a redrawn area ended a row short of the same clip drawn whole, and the
// row kept what was drawn there before (a trail under coins flying over a scrolled list). Each
// edge lands here where the edge itself scales to, whichever rectangle it closes.
SDL_Rect SdlRenderer::ScaledClip(SDL_Rect rc) const {
  if ((scaleX_ == 1 && scaleY_ == 1) || rc.w <= 0 || rc.h <= 0) return rc;
  auto edges = [&](int from, int size, float s, int& at, int& length) {
    const int o0 = static_cast<int>(static_cast<float>(from) * s),
              o1 = static_cast<int>(static_cast<float>(from + size) * s);
    int a = 0, n = 0;
    if (from < 0 || !Landing(o0, s, a) || !Landing(o1 - o0, s, n)) return;
    at = a;
    length = n;
  };
  SDL_Rect out = rc;
  edges(rc.x, rc.w, scaleX_, out.x, out.w);
  edges(rc.y, rc.h, scaleY_, out.y, out.h);
  return out;
}

void SdlRenderer::SetClip(const Rect* clip) {
  if (!clip) {
    hasClip_ = false;
    SDL_RenderSetClipRect(r_, nullptr);
    return;
  }
  SDL_Rect rc{static_cast<int>(std::floor(clip->x)), static_cast<int>(std::floor(clip->y)),
              std::max(0, static_cast<int>(std::ceil(clip->width))),
              std::max(0, static_cast<int>(std::ceil(clip->height)))};
  rc = ScaledClip(rc);
  if (rc.w == 0 || rc.h == 0) rc = {-10, -10, 1, 1};  // nothing visible (an empty rect would mean no clip)
  hasClip_ = true;
  clip_ = rc;
  SDL_RenderSetClipRect(r_, &rc);
}

// The surface our blitter may write the frame on: the offscreen one unscaled, or a software
// window's own surface when the frame fills it from its top-left (a letterboxed frame is left
// to SDL); never a target texture. Pixels must be 32-bit with ARGB's colour masks.
SDL_Surface* SdlRenderer::DirectSurface() const {
  if (!software_ || !ownBlits || SDL_GetRenderTarget(r_)) return nullptr;
  SDL_Surface* s = surface_;
  if (s) {
    if (scaleX_ != 1 || scaleY_ != 1) return nullptr;
  } else {
    if (!window_) return nullptr;
    SDL_Rect vp;
    SDL_RenderGetViewport(r_, &vp);
    if (vp.x != 0 || vp.y != 0) return nullptr;
    s = SDL_GetWindowSurface(window_);
  }
  if (!s || SDL_MUSTLOCK(s) || !s->pixels || s->format->BytesPerPixel != 4 || s->format->Rmask != 0x00ff0000u ||
      s->format->Gmask != 0x0000ff00u || s->format->Bmask != 0x000000ffu)
    return nullptr;
  return s;
}

// The frame's pixels a draw may write: all of them, or SDL's clip as SDL places a scaled clip
// in output pixels (each of its numbers cut to a whole pixel).
SDL_Rect SdlRenderer::FrameArea(SDL_Surface* frame) const {
  SDL_Rect area{0, 0, frame->w, frame->h};
  if (SDL_RenderIsClipEnabled(r_)) {
    SDL_Rect clip;
    SDL_RenderGetClipRect(r_, &clip);
    clip = {
        static_cast<int>(static_cast<float>(clip.x) * scaleX_), static_cast<int>(static_cast<float>(clip.y) * scaleY_),
        static_cast<int>(static_cast<float>(clip.w) * scaleX_), static_cast<int>(static_cast<float>(clip.h) * scaleY_)};
    area = Intersect(area, clip);
  }
  return area;
}

// SDL places a scaled clip by flooring its position and rounding its size up, FrameArea by cutting
// both: the same pixels when the clip scales to whole output pixels (as ScaledClip makes it).
bool SdlRenderer::ClipOnWholePixels() const {
  if ((scaleX_ == 1 && scaleY_ == 1) || !SDL_RenderIsClipEnabled(r_)) return true;
  SDL_Rect clip;
  SDL_RenderGetClipRect(r_, &clip);
  auto whole = [](int v, float s) {
    const float o = static_cast<float>(v) * s;
    return o == std::floor(o);
  };
  return whole(clip.x, scaleX_) && whole(clip.y, scaleY_) && whole(clip.w, scaleX_) && whole(clip.h, scaleY_);
}

bool SdlRenderer::Viewported() const {
  SDL_Rect vp;
  SDL_RenderGetViewport(r_, &vp);
  return vp.x != 0 || vp.y != 0;
}

}  // namespace engine::render_detail
