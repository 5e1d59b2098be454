// The SDL2 renderer's window: showing the frame (the redrawn areas alone where it can), turning
// window events into input, and reading the frame back (screenshots, single pixels).

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "PngWrite.h"
#include "SdlRenderer.h"
#include "engine/Debug.h"
#include "engine/Runtime.h"
#include "engine/ui/Input.h"

namespace engine::render_detail {

namespace {

// stdio buffers what it is given, so a full disk may only show at the flush or the close. All
// three results count, and the first error is the one kept for the log.
bool WriteWhole(const std::string& path, const std::vector<unsigned char>& data) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    Debug::LogError("Screenshot: can't write '" + path + "': " + std::strerror(errno));
    return false;
  }
  int err = 0;
  // A short write can leave errno at 0; EIO then stands in, or the failure would pass as success.
  if (std::fwrite(data.data(), 1, data.size(), f) != data.size()) err = errno ? errno : EIO;
  if (std::fflush(f) != 0 && !err) err = errno ? errno : EIO;
  if (std::fclose(f) != 0 && !err) err = errno ? errno : EIO;
  const bool ok = err == 0;
  if (!ok) {
    Debug::LogError("Screenshot: writing '" + path + "' failed (" + std::strerror(err) +
                    "); the picture is incomplete");
    std::error_code ec;
    // The path may name a device or a pipe, which must not be deleted: a regular file alone is
    // removed. The error_code forms keep a failure here from throwing.
    if (std::filesystem::is_regular_file(path, ec)) std::filesystem::remove(path, ec);
  }
  return ok;
}

// Keys without a counterpart come back as None, which PumpEvents drops.
KeyCode FromSdlKey(SDL_Keycode k) {
  if (k == SDLK_ESCAPE || k == SDLK_AC_BACK) return KeyCode::Escape;
  if (k == SDLK_RETURN) return KeyCode::Return;
  if (k == SDLK_SPACE) return KeyCode::Space;
  if (k == SDLK_BACKSPACE) return KeyCode::Backspace;
  if (k == SDLK_TAB) return KeyCode::Tab;
  if (k == SDLK_DELETE) return KeyCode::Delete;
  if (k == SDLK_UP) return KeyCode::UpArrow;
  if (k == SDLK_DOWN) return KeyCode::DownArrow;
  if (k == SDLK_LEFT) return KeyCode::LeftArrow;
  if (k == SDLK_RIGHT) return KeyCode::RightArrow;
  // The casts need KeyCode to give letters and digits the same values as SDL (SDLK_a is 97).
  if (k >= SDLK_a && k <= SDLK_z) return static_cast<KeyCode>(k);
  if (k >= SDLK_0 && k <= SDLK_9) return static_cast<KeyCode>(k);
  // Needs F1 to F12 to be consecutive in KeyCode: SDLK_F3 is 2 past SDLK_F1, so it gives
  // KeyCode::F1 + 2.
  if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<KeyCode>(static_cast<int32_t>(KeyCode::F1) + (k - SDLK_F1));
  return KeyCode::None;
}

}  // namespace

void SdlRenderer::Present() {
  Flush();
  TrimStores();
  if (!window_) return;
  if (target_) {
    // The window has to be the render target again before the copy, since a texture can't be drawn
    // onto itself.
    SDL_SetRenderTarget(r_, nullptr);
    SDL_SetRenderDrawColor(r_, 0, 0, 0, 255);
    SDL_RenderClear(r_);
    SDL_RenderCopy(r_, target_, nullptr, nullptr);
  }
  // A software window shows the redrawn areas alone when the whole frame was not drawn.
  if (software_ && !wholeFrame_ && !shownAreas_.empty() && ShowAreas()) {
    shownAreas_.clear();
    return;
  }
  // The whole window is about to be shown, so the areas gathered for this frame must not carry
  // over into the next.
  shownAreas_.clear();
  wholeFrame_ = false;
  SDL_RenderPresent(r_);
}

bool SdlRenderer::SavePng(const std::string& path) {
  Flush();
  SDL_Surface* shot = surface_;
  // Tells a surface made here, which must be freed, from surface_, which the renderer goes on
  // using.
  bool owned = false;
  if (!shot) {
    // A window holds its own pixel size, not the logical frame: read it whole, then scale it to
    // the logical size so a screenshot is the same size in a window as offscreen.
    int ow = w_, oh = h_;
    if (target_)
      SDL_SetRenderTarget(r_, target_);  // the frame, at the logical size
    else
      SDL_GetRendererOutputSize(r_, &ow, &oh);
    SDL_Surface* raw = SDL_CreateRGBSurfaceWithFormat(0, ow, oh, 32, SDL_PIXELFORMAT_RGBA32);
    if (!raw) return false;
    SDL_Rect viewport;
    SDL_RenderGetViewport(r_, &viewport);
    SDL_RenderSetViewport(r_, nullptr);
    float sx = 1, sy = 1;
    SDL_RenderGetScale(r_, &sx, &sy);
    SDL_RenderSetScale(r_, 1, 1);
    SDL_RenderReadPixels(r_, nullptr, SDL_PIXELFORMAT_RGBA32, raw->pixels, raw->pitch);
    // Scale goes back before the viewport, because SDL gives and takes the viewport in scaled
    // units: at scale 2 a viewport 800 pixels wide reads as 400, and setting that at scale 1 would
    // leave it 400 pixels wide.
    SDL_RenderSetScale(r_, sx, sy);
    SDL_RenderSetViewport(r_, &viewport);
    if (ow == w_ && oh == h_) {
      shot = raw;
    } else {
      shot = SDL_CreateRGBSurfaceWithFormat(0, w_, h_, 32, SDL_PIXELFORMAT_RGBA32);
      if (!shot) {
        SDL_FreeSurface(raw);
        return false;
      }
      // An RGBA surface blends by default; with blending off, the scaled copy carries colour and
      // alpha over unchanged.
      SDL_SetSurfaceBlendMode(raw, SDL_BLENDMODE_NONE);
      SDL_BlitScaled(raw, nullptr, shot, nullptr);
      SDL_FreeSurface(raw);
    }
    owned = true;
  }
  std::vector<unsigned char> png;
  int rc = render_detail::EncodePng(shot, png);
  if (owned) SDL_FreeSurface(shot);
  if (rc != 0) {
    Debug::LogError("Screenshot: can't encode '" + path + "'");
    return false;
  }
  return WriteWhole(path, png);
}

// Takes x and y from the top left with y downwards, unlike the mouse positions PumpEvents queues.
// A point outside the frame gives clear.
Color SdlRenderer::ReadPixel(int32_t x, int32_t y) {
  if (x < 0 || y < 0 || x >= w_ || y >= h_) return Color::clear();
  Flush();
  uint8_t p[4] = {0, 0, 0, 0};
  if (surface_) {
    SDL_LockSurface(surface_);
    // Rows are stepped by pitch, which may include padding: with a pitch of 3200, pixel (3, 2)
    // starts at byte 2 * 3200 + 3 * 4 = 6412.
    const uint8_t* src = static_cast<const uint8_t*>(surface_->pixels) + size_t(y) * surface_->pitch + size_t(x) * 4;
    uint32_t px;
    std::memcpy(&px, src, 4);
    SDL_GetRGBA(px, surface_->format, &p[0], &p[1], &p[2], &p[3]);
    SDL_UnlockSurface(surface_);
  } else {
    SDL_Rect rc{x, y, 1, 1};
    if (target_) SDL_SetRenderTarget(r_, target_);
    SDL_RenderReadPixels(r_, &rc, SDL_PIXELFORMAT_RGBA32, p, 4);
  }
  return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

// Reading resets the flag, so several window events between two calls are reported as one loss.
bool SdlRenderer::TakePictureLost() {
  bool lost = pictureLost_;
  pictureLost_ = false;
  return lost;
}

void SdlRenderer::PumpEvents() {
  Flush();  // a resized window gets a new surface
  if (window_) SyncTextInput();
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        if (Runtime* rt = Runtime::Current()) rt->RequestQuit();
        break;
      case SDL_MOUSEMOTION:
        // SDL counts y down from the top, Input gets it up from the bottom: with h_ 600, a y of 10
        // becomes 590.
        Input::QueueMouseMove({static_cast<float>(e.motion.x), static_cast<float>(h_ - e.motion.y)});
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        // Left is 0, right is 1; the middle button and any extra ones share 2.
        int b = e.button.button == SDL_BUTTON_LEFT ? 0 : (e.button.button == SDL_BUTTON_RIGHT ? 1 : 2);
        // The position goes in ahead of the button, so a click lands where it happened even if no
        // motion event came first.
        Input::QueueMouseMove({static_cast<float>(e.button.x), static_cast<float>(h_ - e.button.y)});
        Input::QueueMouseButton(b, e.type == SDL_MOUSEBUTTONDOWN);
        break;
      }
      case SDL_MOUSEWHEEL:
        Input::QueueScroll({static_cast<float>(e.wheel.x), static_cast<float>(e.wheel.y)});
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        // A held key counts as one press; repeated characters still arrive through SDL_TEXTINPUT.
        if (e.key.repeat) break;
        if (KeyCode k = FromSdlKey(e.key.keysym.sym); k != KeyCode::None) Input::QueueKey(k, e.type == SDL_KEYDOWN);
        break;
      case SDL_TEXTINPUT:
        Input::QueueText(e.text.text);
        break;
      case SDL_APP_LOWMEMORY:
        if (Runtime* rt = Runtime::Current()) rt->LowMemory();
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
            e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_SHOWN)
          pictureLost_ = true;
        if (Runtime* rt = Runtime::Current()) {
          if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) rt->SetFocus(true);
          if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) rt->SetFocus(false);
        }
        break;
      default:
        break;
    }
  }
}

// SDL sends text events only between its start and stop of text input (and starts it with the
// window); it follows what the focused text field asked for.
void SdlRenderer::SyncTextInput() {
  const bool want = Input::textInputActive();
  // Start and stop are called on a change alone, not on every pump.
  if (want == (SDL_IsTextInputActive() == SDL_TRUE)) return;
  if (want)
    SDL_StartTextInput();
  else
    SDL_StopTextInput();
}

// Copies the redrawn areas of the window's surface to the screen; false to show it whole.
bool SdlRenderer::ShowAreas() {
  int ow = 0, oh = 0;
  SDL_GetWindowSize(window_, &ow, &oh);
  // SDL batches draw calls; unless they are carried out first, the surface copied below would
  // still hold old pixels.
  if (SDL_RenderFlush(r_) != 0 || ow <= 0 || oh <= 0) return false;
  SDL_Rect viewport;
  SDL_RenderGetViewport(r_, &viewport);
  float sx = 1, sy = 1;
  SDL_RenderGetScale(r_, &sx, &sy);
  windowRects_.clear();
  for (const Rect& a : shownAreas_) {
    // Edges round outwards with 2 pixels to spare, then clamp to the window. With scale 1.5 and
    // the viewport at 0, an area from 10.3 to 20.6 spans 15.45 to 30.9, so 13 to 33.
    int x0 = std::max(0, static_cast<int>(std::floor((a.xMin() + viewport.x) * sx)) - 2);
    int y0 = std::max(0, static_cast<int>(std::floor((a.yMin() + viewport.y) * sy)) - 2);
    int x1 = std::min(ow, static_cast<int>(std::ceil((a.xMax() + viewport.x) * sx)) + 2);
    int y1 = std::min(oh, static_cast<int>(std::ceil((a.yMax() + viewport.y) * sy)) + 2);
    if (x1 > x0 && y1 > y0) windowRects_.push_back({x0, y0, x1 - x0, y1 - y0});
  }
  // With every area outside the window there is nothing to copy, which counts as shown; a failed
  // update returns false and Present shows the whole frame.
  return windowRects_.empty() ||
         SDL_UpdateWindowSurfaceRects(window_, windowRects_.data(), static_cast<int>(windowRects_.size())) == 0;
}

}  // namespace engine::render_detail
