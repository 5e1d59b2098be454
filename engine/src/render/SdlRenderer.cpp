// The SDL2 back end of the renderer: making it (a window, or a software surface when there is no
// display) and starting its frames. SdlRenderer.h lists the files of its other jobs.

#include "SdlRenderer.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include <cstring>

#include "engine/Application.h"
#include "engine/Debug.h"

namespace engine::render_detail {

FramePages FramePages::Map(size_t need) {
  FramePages f;
#if defined(__linux__)
  constexpr size_t kLarge = size_t(2) << 20;
  const size_t bytes = (need + kLarge - 1) & ~(kLarge - 1);
  // Mapped with room to start on a boundary; what lies outside is given back.
  void* raw = mmap(nullptr, bytes + kLarge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return f;
  const uintptr_t base = reinterpret_cast<uintptr_t>(raw), aligned = (base + kLarge - 1) & ~uintptr_t(kLarge - 1);
  if (aligned > base) munmap(raw, aligned - base);
  if (const size_t tail = base + bytes + kLarge - (aligned + bytes); tail > 0)
    munmap(reinterpret_cast<void*>(aligned + bytes), tail);
  f.at = reinterpret_cast<void*>(aligned);
  f.bytes = bytes;
  madvise(f.at, bytes, MADV_HUGEPAGE);  // a hint: small pages where there are no large ones
#else
  (void)need;
#endif
  return f;
}

void FramePages::Unmap() {
#if defined(__linux__)
  if (at) munmap(at, bytes);
#endif
  at = nullptr;
  bytes = 0;
}

SdlRenderer::SdlRenderer(SDL_Window* window, SDL_Surface* surface, SDL_Renderer* r, int32_t w, int32_t h)
    : window_(window), surface_(surface), r_(r), w_(w), h_(h) {
  SDL_RendererInfo info;
  software_ = SDL_GetRendererInfo(r, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
}

SdlRenderer::~SdlRenderer() {
  queue_.clear();
  for (auto& [id, t] : textures_) t.Forget();
  for (auto& [key, t] : fitted_) t.Forget();
  for (SDL_Texture* t : {layerTex_, markTex_, composedTex_, target_})
    if (t) SDL_DestroyTexture(t);
  if (r_) SDL_DestroyRenderer(r_);
  if (surface_) SDL_FreeSurface(surface_);
  framePages.Unmap();  // after the surface that points into them
  if (window_) {
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }
}

void SdlRenderer::Begin(Color c) {
  Flush();
  StartFrame();
  wholeFrame_ = true;
  SDL_RenderSetClipRect(r_, nullptr);
  hasClip_ = false;
  mode_ = Mode::Normal;
  markCount_ = skipCount_ = 0;
  SDL_SetRenderDrawColor(r_, Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a));
  // The clear waits with our pictures: what the frame's background covers is not cleared first.
  if (SDL_Surface* frame = DirectSurface())
    return QueueFill(frame, {0, 0, frame->w, frame->h},
                     SDL_MapRGBA(frame->format, Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)));
  SDL_RenderClear(r_);
}

void SdlRenderer::StartFrame() {
  ++frame_;
  // A window drawn by the GPU draws into its target texture, at the logical size.
  if (window_ && !software_) {
    if (!target_ && !targetFailed_) {
      target_ = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w_, h_);
      if (!target_)
        targetFailed_ = true;
      else
        pictureLost_ = true;
    }
    if (target_) SDL_SetRenderTarget(r_, target_);
  }
  SDL_RenderGetScale(r_, &scaleX_, &scaleY_);
  if (scaleX_ <= 0 || scaleY_ <= 0) scaleX_ = scaleY_ = 1;
}

}  // namespace engine::render_detail

namespace engine {

using render_detail::FramePages;
using render_detail::SdlRenderer;

namespace {
// The renderer draws through GL that a CPU rasteriser carries out (no GPU: llvmpipe, softpipe).
bool GlOnTheCpu(SDL_Renderer* r) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(r, &info) != 0 || !info.name || std::strncmp(info.name, "opengl", 6) != 0) return false;
  using GetString = const unsigned char* (*)(unsigned);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (!getString) return false;
  const unsigned char* name = getString(0x1F01);  // GL_RENDERER
  if (!name) return false;
  std::string n(reinterpret_cast<const char*>(name));
  for (const char* cpu : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
    if (n.find(cpu) != std::string::npos) return true;
  return false;
}
}  // namespace

std::unique_ptr<Renderer> Renderer::CreateOffscreen(int32_t w, int32_t h, bool ownBlits) {
  // ARGB8888: the format SDL's software blitters handle fastest (twice as fast as RGBA here).
  // The pixels are our own mapping in 2 MB pages where the system has them: a full-screen frame
  // made at a headless screenshot was 2000 page faults (a quarter of a start's), now four.
  FramePages pages = FramePages::Map(size_t(std::max(w, 1)) * size_t(std::max(h, 1)) * 4);
  SDL_Surface* s = pages.at ? SDL_CreateRGBSurfaceWithFormatFrom(pages.at, w, h, 32, w * 4, SDL_PIXELFORMAT_ARGB8888)
                            : SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) {
    pages.Unmap();
    Debug::LogError(std::string("Renderer: can't make an offscreen surface: ") + SDL_GetError());
    return nullptr;
  }
  SDL_Renderer* r = SDL_CreateSoftwareRenderer(s);
  if (!r) {
    Debug::LogError(std::string("Renderer: software renderer failed: ") + SDL_GetError());
    SDL_FreeSurface(s);
    pages.Unmap();
    return nullptr;
  }
  SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
  auto renderer = std::make_unique<SdlRenderer>(nullptr, s, r, w, h);
  renderer->ownBlits = ownBlits;
  renderer->framePages = pages;
  return renderer;
}

std::unique_ptr<Renderer> Renderer::CreateWindow(const std::string& title, int32_t windowW, int32_t windowH,
                                                 int32_t logicalW, int32_t logicalH) {
  // With no display named and no driver asked for, probing the drivers only prints their own
  // complaints (the Wayland client's "error: XDG_RUNTIME_DIR ...") before our message.
  auto named = [](const char* var) {
    const char* v = SDL_getenv(var);
    return v && *v;
  };
  if (!named("DISPLAY") && !named("WAYLAND_DISPLAY") && !named("SDL_VIDEODRIVER")) {
    Debug::Log("Renderer: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)");
    return nullptr;
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    Debug::Log(std::string("Renderer: no display: ") + SDL_GetError());
    return nullptr;
  }
  // Without a display SDL falls back to drivers that show nothing: that is no window.
  if (const char* driver = SDL_GetCurrentVideoDriver();
      driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
    Debug::Log(std::string("Renderer: no display (video driver '") + driver + "')");
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return nullptr;
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  // A software renderer shows its frame through the window's own surface (shared memory on X11)
  // rather than through a GL texture, which on a display without a GPU costs more than drawing.
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
  SDL_Window* win = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, windowW, windowH,
                                     SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!win) {
    Debug::LogWarning(std::string("Renderer: can't open a window: ") + SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return nullptr;
  }
  // The window is drawn in software into its own surface, the changed parts alone, unless
  // SDL_RENDER_DRIVER names a renderer: that costs less than a GL frame handed to a driver and
  // back, and opening GL alone maps tens of megabytes of driver.
  const char* asked = SDL_getenv("SDL_RENDER_DRIVER");
  SDL_Renderer* r = nullptr;
  if (asked && *asked) r = SDL_CreateRenderer(win, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  // GL done on the CPU (no GPU) hands every frame to its threads and back.
  if (r && GlOnTheCpu(r)) {
    SDL_DestroyRenderer(r);
    r = nullptr;
  }
  if (!r) r = SDL_CreateRenderer(win, -1, SDL_RENDERER_SOFTWARE);
  if (!r) {
    Debug::LogWarning(std::string("Renderer: no renderer for the window: ") + SDL_GetError());
    SDL_DestroyWindow(win);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return nullptr;
  }
  SDL_RenderSetLogicalSize(r, logicalW, logicalH);
  SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
  // The frame rate follows the display the window is on, when it reports one.
  SDL_DisplayMode mode;
  if (SDL_GetWindowDisplayMode(win, &mode) == 0 && mode.refresh_rate > 0) Screen::SetRefreshRate(mode.refresh_rate);
  return std::make_unique<SdlRenderer>(win, nullptr, r, logicalW, logicalH);
}

}  // namespace engine
