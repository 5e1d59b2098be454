/*
 * Copies the pixels of SDL surfaces into new textures, four bytes a pixel in R, G, B, A order with
 * no gap between rows. TextureFromSurface picks one of three ways: a straight copy, a reordering
 * of ARGB words, or a conversion by SDL whose result goes through CopySurfaceRect. The surface
 * passed in is not freed here, only the converted one.
 */
#include "SurfacePixels.h"

#include <cstring>

#include <SDL.h>

#include "engine/render/Texture.h"

namespace engine::render_detail {

std::shared_ptr<Texture2D> CopySurfaceRect(SDL_Surface* rgba, int x, int y, int w, int h) {
  if (!rgba || w < 0 || h < 0 || x < 0 || y < 0 || x + w > rgba->w || y + h > rgba->h) return nullptr;
  auto tex = std::make_shared<Texture2D>(w, h);
  if (w == 0 || h == 0) return tex;
  const size_t rowBytes = size_t(w) * 4;
  SDL_LockSurface(rgba);
  const auto* src = static_cast<const uint8_t*>(rgba->pixels);
  for (int row = 0; row < h; ++row)
    std::memcpy(tex->pixels().data() + size_t(row) * rowBytes,
                src + size_t(y + row) * size_t(rgba->pitch) + size_t(x) * 4, rowBytes);
  SDL_UnlockSurface(rgba);
  return tex;
}

std::shared_ptr<Texture2D> TextureFromSurface(SDL_Surface* surface) {
  if (!surface) return nullptr;
  // Rendered letters come as ARGB words and decoded pictures often as RGBA bytes already: those
  // are copied straight, with no converted surface in between.
  const bool plain = !SDL_MUSTLOCK(surface) && !SDL_HasColorKey(surface);
  if (plain && surface->format->format == SDL_PIXELFORMAT_RGBA32)
    return CopySurfaceRect(surface, 0, 0, surface->w, surface->h);
  if (plain && surface->format->format == SDL_PIXELFORMAT_ARGB8888 && surface->w >= 0 && surface->h >= 0) {
    auto tex = std::make_shared<Texture2D>(surface->w, surface->h);
    uint8_t* out = tex->pixels().data();
    for (int row = 0; row < surface->h; ++row) {
      const auto* in = static_cast<const uint8_t*>(surface->pixels) + size_t(row) * size_t(surface->pitch);
      for (int x = 0; x < surface->w; ++x, out += 4) {
        // The word is read in the machine's own byte order, so the shifts hold on either
        // endianness: 0x80FF4020 gives FF, 40, 20 and then alpha 80.
        uint32_t v;
        std::memcpy(&v, in + size_t(x) * 4, 4);
        out[0] = static_cast<uint8_t>(v >> 16);
        out[1] = static_cast<uint8_t>(v >> 8);
        out[2] = static_cast<uint8_t>(v);
        out[3] = static_cast<uint8_t>(v >> 24);
      }
    }
    return tex;
  }
  // Surfaces that must be locked or have a colour key come here even when they are RGBA32 already.
  SDL_Surface* conv = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
  if (!conv) return nullptr;
  auto tex = CopySurfaceRect(conv, 0, 0, conv->w, conv->h);
  SDL_FreeSurface(conv);
  return tex;
}

}  // namespace engine::render_detail
