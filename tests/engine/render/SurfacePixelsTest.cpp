#include <cstring>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "../../../engine/src/render/SurfacePixels.h"
#include "engine/render/Texture.h"

using namespace engine;

namespace kastel::test {
namespace {

// Every kind of surface the engine turns into a picture (rendered letters, decoded pictures,
// pictures without alpha, one with a see-through colour) gives the bytes SDL's own conversion to
// RGBA gives.
TEST(SurfacePixels, ASurfaceBecomesThePictureSdlConvertsItTo) {
  struct Case {
    const char* name;
    Uint32 format;
    bool colorKey;
  };
  const Case cases[] = {
      {"rendered letters (ARGB words)", SDL_PIXELFORMAT_ARGB8888, false},
      {"decoded picture (RGBA bytes)", SDL_PIXELFORMAT_RGBA32, false},
      {"BGRA words", SDL_PIXELFORMAT_BGRA8888, false},
      {"no alpha", SDL_PIXELFORMAT_RGB24, false},
      {"a see-through colour", SDL_PIXELFORMAT_ARGB8888, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int w = 13, h = 7;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, c.format);
    if (SDL_BITSPERPIXEL(c.format) == 24) {
      SDL_FreeSurface(s);
      s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 24, c.format);
    }
    ASSERT_NE(s, nullptr);
    // Every byte different, rows padded as SDL pads them.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < s->pitch; ++x)
        static_cast<uint8_t*>(s->pixels)[y * s->pitch + x] = static_cast<uint8_t>(x * 37 + y * 11 + 5);
    if (c.colorKey) {
      Uint32 key;
      std::memcpy(&key, s->pixels, 4);
      SDL_SetColorKey(s, SDL_TRUE, key);
    }
    SDL_Surface* want = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    ASSERT_NE(want, nullptr);
    auto got = render_detail::TextureFromSurface(s);
    ASSERT_NE(got, nullptr);
    ASSERT_EQ(got->width(), w);
    ASSERT_EQ(got->height(), h);
    for (int y = 0; y < h; ++y)
      EXPECT_EQ(std::memcmp(got->pixels().data() + size_t(y) * w * 4,
                            static_cast<uint8_t*>(want->pixels) + y * want->pitch, size_t(w) * 4),
                0)
          << "row " << y;
    SDL_FreeSurface(want);
    SDL_FreeSurface(s);
  }
}

}  // namespace
}  // namespace kastel::test
