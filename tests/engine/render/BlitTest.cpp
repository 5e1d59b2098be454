// Pictures drawn at their own size are blitted by the renderer itself (opaque runs copied, soft
// edges blended): every pixel must come out as SDL's own blend of the same picture would make it.
//
// Sections:
//   fixtures    - test pictures, SDL's own frame of the same draws and ours
//   pictures    - pictures and fills in a small frame, and what later draws hide
//   tall frames - draws strewn down a tall frame
//   holes       - a dim and the holes its marks leave
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "PixelCompare.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"

using namespace engine;

namespace kastel::test {
namespace {

// --- fixtures ------------------------------------------------------------------------------------
constexpr int kW = 96, kH = 80;

using Paint = std::function<void(int x, int y, uint8_t* rgba)>;

std::shared_ptr<Texture2D> Picture(int w, int h, const Paint& paint) {
  auto t = std::make_shared<Texture2D>(w, h);
  auto& px = t->pixels();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) paint(x, y, &px[(size_t(y) * w + x) * 4]);
  t->Apply();
  return t;
}

// A disc with a soft rim: see-through corners, an opaque middle, every alpha on the way.
void Disc(int x, int y, uint8_t* p, int size) {
  float c = (size - 1) / 2.0f, r = std::hypot(x - c, y - c), edge = size / 2.0f;
  float a = std::clamp((edge - r) / 6.0f, 0.0f, 1.0f);
  p[0] = static_cast<uint8_t>(40 + x * 3);
  p[1] = static_cast<uint8_t>(200 - y * 2);
  p[2] = static_cast<uint8_t>(90 + (x * y) % 120);
  p[3] = static_cast<uint8_t>(std::lround(a * 255));
}

// An opaque frame with a hole and a soft inner edge: two opaque runs a row.
void Ring(int x, int y, uint8_t* p, int size) {
  float c = (size - 1) / 2.0f, r = std::hypot(x - c, y - c);
  float a = std::clamp((r - size / 4.0f) / 3.0f, 0.0f, 1.0f);
  p[0] = 250;
  p[1] = static_cast<uint8_t>(x * 4);
  p[2] = static_cast<uint8_t>(y * 4);
  p[3] = static_cast<uint8_t>(std::lround(a * 255));
}

// Every alpha from 0 to 255 along a row, colours changing down the rows.
void Ramp(int x, int y, uint8_t* p) {
  p[0] = static_cast<uint8_t>(y * 37);
  p[1] = static_cast<uint8_t>(255 - y * 11);
  p[2] = static_cast<uint8_t>(x);
  p[3] = static_cast<uint8_t>(x);
}

// A background with colour and alpha varying everywhere, drawn first.
void Backdrop(int x, int y, uint8_t* p) {
  p[0] = static_cast<uint8_t>(x * 2);
  p[1] = static_cast<uint8_t>(y * 3);
  p[2] = static_cast<uint8_t>(255 - x);
  p[3] = static_cast<uint8_t>(128 + (x + y) % 128);
}

// An opaque block with rounded soft corners: its middle rows opaque all across.
void Block(int x, int y, uint8_t* p, int w, int h) {
  const float r = 9, cx = std::clamp(x + 0.5f, r, w - r), cy = std::clamp(y + 0.5f, r, h - r);
  const float a = std::clamp(r + 0.5f - std::hypot(x + 0.5f - cx, y + 0.5f - cy), 0.0f, 1.0f);
  p[0] = static_cast<uint8_t>(30 + x * 4);
  p[1] = static_cast<uint8_t>(60 + y * 3);
  p[2] = static_cast<uint8_t>(200 - x * 2);
  p[3] = static_cast<uint8_t>(std::lround(a * 255));
}

struct Draw {
  std::shared_ptr<Texture2D> pic;  // none: a fill of `tint`, or a triangle SDL draws
  SDL_Rect src;                    // texels, rows top-down; of a fill or triangle: its size
  int x, y;                        // output pixel of its top-left
  Color tint = Color::white();
  bool triangle = false;
};

// A triangle over the top-left half of the draw's box.
std::vector<RenderVertex> Corner(const Draw& d) {
  auto v = [&](int x, int y) {
    RenderVertex r;
    r.x = static_cast<float>(x);
    r.y = static_cast<float>(y);
    r.color = d.tint;
    return r;
  };
  return {v(d.x, d.y), v(d.x + d.src.w, d.y), v(d.x, d.y + d.src.h)};
}

// SDL's own blits of the same pixels into an offscreen surface: the expected frame.
std::vector<uint32_t> Reference(const std::vector<Draw>& draws, const SDL_Rect* clip, Color clear) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* r = SDL_CreateSoftwareRenderer(s);
  auto byte = [](float v) { return static_cast<uint8_t>(std::lround(v * 255)); };
  SDL_SetRenderDrawColor(r, byte(clear.r), byte(clear.g), byte(clear.b), byte(clear.a));
  SDL_RenderClear(r);
  for (size_t i = 0; i < draws.size(); ++i) {
    const Draw& d = draws[i];
    SDL_RenderSetClipRect(r, i == 0 ? nullptr : clip);
    if (!d.pic) {
      SDL_SetRenderDrawColor(r, byte(d.tint.r), byte(d.tint.g), byte(d.tint.b), byte(d.tint.a));
      SDL_SetRenderDrawBlendMode(r, byte(d.tint.a) == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
      if (d.triangle) {
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
        std::vector<SDL_Vertex> vs;
        for (const RenderVertex& v : Corner(d))
          vs.push_back({{v.x, v.y}, {byte(v.color.r), byte(v.color.g), byte(v.color.b), byte(v.color.a)}, {0, 0}});
        SDL_RenderGeometry(r, nullptr, vs.data(), 3, nullptr, 0);
      } else {
        SDL_Rect box{d.x, d.y, d.src.w, d.src.h};
        SDL_RenderFillRect(r, &box);
      }
      continue;
    }
    // In the format the renderer keeps its pictures in (SDL's fastest blend).
    const int w = d.pic->width(), h = d.pic->height();
    std::vector<uint32_t> argb(size_t(w) * h);
    SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_RGBA32, d.pic->pixels().data(), w * 4, SDL_PIXELFORMAT_ARGB8888,
                      argb.data(), w * 4);
    SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
    SDL_UpdateTexture(t, nullptr, argb.data(), w * 4);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureColorMod(t, byte(d.tint.r), byte(d.tint.g), byte(d.tint.b));
    SDL_SetTextureAlphaMod(t, byte(d.tint.a));
    SDL_Rect dst{d.x, d.y, d.src.w, d.src.h};
    SDL_RenderCopy(r, t, &d.src, &dst);
    SDL_DestroyTexture(t);
  }
  std::vector<uint32_t> out(size_t(kW) * kH);
  SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_RGBA32, out.data(), kW * 4);
  SDL_DestroyRenderer(r);
  SDL_FreeSurface(s);
  return out;
}

// The same draws through the engine's renderer, read back pixel by pixel.
std::vector<uint32_t> Drawn(Renderer& r, const std::vector<Draw>& draws, const SDL_Rect* clip, Color clear) {
  r.Begin(clear);
  for (size_t i = 0; i < draws.size(); ++i) {
    const Draw& d = draws[i];
    if (i == 1 && clip) {
      Rect c(static_cast<float>(clip->x), static_cast<float>(clip->y), static_cast<float>(clip->w),
             static_cast<float>(clip->h));
      r.SetClip(&c);
    }
    if (!d.pic) {
      if (d.triangle)
        r.DrawTriangles(nullptr, Corner(d), {0, 1, 2});
      else
        r.FillRect(Rect(static_cast<float>(d.x), static_cast<float>(d.y), static_cast<float>(d.src.w),
                        static_cast<float>(d.src.h)),
                   d.tint);
      continue;
    }
    float tw = static_cast<float>(d.pic->width()), th = static_cast<float>(d.pic->height());
    Rect uv(d.src.x / tw, 1 - (d.src.y + d.src.h) / th, d.src.w / tw, d.src.h / th);
    r.DrawTexturedRect(d.pic.get(),
                       Rect(static_cast<float>(d.x), static_cast<float>(d.y), static_cast<float>(d.src.w),
                            static_cast<float>(d.src.h)),
                       uv, d.tint);
  }
  r.End();
  return ReadAll(r, kW, kH);
}

struct Case {
  const char* what;
  std::vector<Draw> draws;  // the first is the backdrop, drawn unclipped
  const SDL_Rect* clip;
  Color clear;
};

template <class Cases>
void ExpectAsSdlDraws(Renderer& renderer, const Cases& cases);

// --- pictures ------------------------------------------------------------------------------------
TEST(Blit, PicturesAtTheirOwnSizeMatchSdlsBlendPixelForPixel) {
  auto back = Picture(kW, kH, Backdrop);
  auto disc = Picture(48, 48, [](int x, int y, uint8_t* p) { Disc(x, y, p, 48); });
  auto ring = Picture(40, 40, [](int x, int y, uint8_t* p) { Ring(x, y, p, 40); });
  auto ramp = Picture(256, 7, Ramp);
  const SDL_Rect clip{17, 9, 41, 30};
  const SDL_Rect wholeBack{0, 0, kW, kH};
  const Case cases[] = {
      {"a soft disc inside the frame",
       {{back, wholeBack, 0, 0}, {disc, {0, 0, 48, 48}, 20, 10}},
       nullptr,
       Color::black()},
      {"a soft disc over a see-through clear", {{disc, {0, 0, 48, 48}, 5, 7}}, nullptr, Color(0.2f, 0.4f, 0.6f, 0.5f)},
      {"cut by the left and top edges",
       {{back, wholeBack, 0, 0}, {disc, {0, 0, 48, 48}, -13, -21}},
       nullptr,
       Color::black()},
      {"cut by the right and bottom edges",
       {{back, wholeBack, 0, 0}, {disc, {0, 0, 48, 48}, 70, 55}},
       nullptr,
       Color::black()},
      {"under a clip through its middle",
       {{back, wholeBack, 0, 0}, {disc, {0, 0, 48, 48}, 10, 0}},
       &clip,
       Color::black()},
      {"wholly outside the clip", {{back, wholeBack, 0, 0}, {disc, {0, 0, 48, 48}, 60, 40}}, &clip, Color::black()},
      {"a ring: two opaque runs a row",
       {{back, wholeBack, 0, 0}, {ring, {0, 0, 40, 40}, 30, 20}},
       nullptr,
       Color::black()},
      {"a ring under a clip", {{back, wholeBack, 0, 0}, {ring, {0, 0, 40, 40}, 8, 3}}, &clip, Color::black()},
      {"part of a picture", {{back, wholeBack, 0, 0}, {disc, {11, 17, 29, 23}, 33, 31}}, nullptr, Color::black()},
      {"every alpha over every backdrop",
       {{back, wholeBack, 0, 0}, {ramp, {90, 0, 96, 7}, 0, 30}, {ramp, {180, 0, 76, 7}, 20, 50}},
       nullptr,
       Color::black()},
      {"tinted",
       {{back, wholeBack, 0, 0}, {disc, {0, 0, 48, 48}, 20, 10, Color(0.9f, 0.3f, 0.5f, 1)}},
       nullptr,
       Color::black()},
      {"faded",
       {{back, wholeBack, 0, 0}, {disc, {0, 0, 48, 48}, 20, 10, Color(1, 1, 1, 0.45f)}},
       nullptr,
       Color::black()},
      {"tinted and faded, every alpha, under a clip",
       {{back, wholeBack, 0, 0},
        {ramp, {90, 0, 96, 7}, 0, 30, Color(0.2f, 0.8f, 0.6f, 0.7f)},
        {ring, {0, 0, 40, 40}, 8, 3, Color(0.5f, 0.5f, 1, 0.9f)}},
       &clip,
       Color::black()},
      {"stacked soft pictures",
       {{back, wholeBack, 0, 0},
        {disc, {0, 0, 48, 48}, 10, 10},
        {disc, {0, 0, 48, 48}, 30, 20},
        {ring, {0, 0, 40, 40}, 20, 25}},
       nullptr,
       Color::white()},
  };
  auto renderer = Renderer::CreateOffscreen(kW, kH);
  ASSERT_TRUE(renderer);
  ExpectAsSdlDraws(*renderer, cases);
}

// What later opaque pictures and fills draw over is left out of the draws under them: what still
// shows of those must come out exactly as when everything is drawn in turn.
TEST(Blit, WhatLaterOpaqueDrawsHideIsLeftOutAndTheRestShowsAsBefore) {
  auto back = Picture(kW, kH, Backdrop);
  auto disc = Picture(48, 48, [](int x, int y, uint8_t* p) { Disc(x, y, p, 48); });
  auto block = Picture(50, 40, [](int x, int y, uint8_t* p) { Block(x, y, p, 50, 40); });
  auto wide = Picture(kW, kH, [](int x, int y, uint8_t* p) { Block(x, y, p, kW, kH); });
  // Flat stripes of two colours that come back, changing every few rows: a dim over them sees
  // runs of equal pixels end and start again.
  auto stripes = Picture(kW, kH, [](int x, int y, uint8_t* p) {
    const bool b = (x / 8 + y / 5) % 2 != 0;
    p[0] = b ? 200 : 20;
    p[1] = static_cast<uint8_t>(y * 3);
    p[2] = b ? 40 : 220;
    p[3] = 255;
  });
  const SDL_Rect clip{17, 9, 41, 30};
  const SDL_Rect wholeBack{0, 0, kW, kH}, wholeBlock{0, 0, 50, 40};
  const Color red(0.9f, 0.1f, 0.1f, 1), glass(0.1f, 0.3f, 0.9f, 0.5f), green(0.2f, 0.8f, 0.3f, 0.8f);
  const Case cases[] = {
      {"a block over part of a soft disc",
       {{back, wholeBack, 0, 0}, {disc, {0, 0, 48, 48}, 20, 10}, {block, wholeBlock, 30, 25}},
       nullptr,
       Color::black()},
      {"blocks each hiding part of the one before",
       {{back, wholeBack, 0, 0},
        {block, wholeBlock, 0, 0},
        {block, wholeBlock, 20, 15},
        {block, wholeBlock, 40, 30},
        {disc, {0, 0, 48, 48}, 30, 20}},
       nullptr,
       Color::black()},
      {"a block over all of the frame but its corners",
       {{back, wholeBack, 0, 0}, {disc, {0, 0, 48, 48}, -10, -10}, {wide, wholeBack, 0, 0}},
       nullptr,
       Color::white()},
      {"a faded block hides nothing",
       {{back, wholeBack, 0, 0}, {disc, {0, 0, 48, 48}, 20, 10}, {block, wholeBlock, 25, 20, Color(1, 1, 1, 0.6f)}},
       nullptr,
       Color::black()},
      {"a tinted block still hides",
       {{back, wholeBack, 0, 0},
        {disc, {0, 0, 48, 48}, 20, 10},
        {block, wholeBlock, 25, 20, Color(0.5f, 0.9f, 0.3f, 1)}},
       nullptr,
       Color::black()},
      {"under a clip only what the block draws is hidden",
       {{back, wholeBack, 0, 0}, {disc, {0, 0, 48, 48}, 20, 10}, {block, wholeBlock, 30, 20}},
       &clip,
       Color::black()},
      {"part of a block",
       {{back, wholeBack, 0, 0}, {disc, {0, 0, 48, 48}, 20, 10}, {block, {5, 3, 31, 30}, 33, 31}},
       nullptr,
       Color::black()},
      {"opaque fills under and over pictures",
       {{back, wholeBack, 0, 0},
        {nullptr, {0, 0, 60, 50}, 10, 10, red},
        {disc, {0, 0, 48, 48}, 20, 10},
        {nullptr, {0, 0, 30, 30}, 40, 30, red}},
       nullptr,
       Color::black()},
      {"a shape SDL draws between pictures keeps its place",
       {{back, wholeBack, 0, 0},
        {block, wholeBlock, 10, 10},
        {nullptr, {0, 0, 70, 60}, 5, 5, green, true},
        {block, wholeBlock, 40, 35},
        {disc, {0, 0, 48, 48}, 0, 30}},
       nullptr,
       Color::black()},
      {"a see-through fill between blocks",
       {{back, wholeBack, 0, 0},
        {block, wholeBlock, 10, 10},
        {nullptr, {0, 0, 50, 50}, 20, 20, glass},
        {block, wholeBlock, 35, 30}},
       nullptr,
       Color::black()},
      {"see-through fills of every strength over every backdrop",
       {{back, wholeBack, 0, 0},
        {nullptr, {0, 0, 90, 9}, 3, 2, Color(0.1f, 0, 0.2f, 0.8f)},
        {nullptr, {0, 0, 90, 9}, 3, 12, Color(1, 1, 1, 0.02f)},
        {nullptr, {0, 0, 90, 9}, 3, 22, Color(0.7f, 0.4f, 0.9f, 0.33f)},
        {nullptr, {0, 0, 90, 9}, 3, 32, Color(0.3f, 1, 0.5f, 0.97f)},
        {nullptr, {0, 0, 37, 60}, 50, 15, Color(0, 0, 0, 0.6f)},
        {disc, {0, 0, 48, 48}, 40, 30},
        {nullptr, {0, 0, 96, 80}, 0, 0, Color(0.2f, 0.2f, 0.2f, 0.5f)}},
       nullptr,
       Color(0.3f, 0.5f, 0.7f, 0.4f)},
      {"a see-through fill under a clip",
       {{back, wholeBack, 0, 0}, {nullptr, {0, 0, 80, 70}, 5, 5, Color(0.1f, 0, 0.2f, 0.8f)}},
       &clip,
       Color::black()},
      {"a faint dim over flat stripes",
       {{stripes, wholeBack, 0, 0}, {nullptr, {0, 0, 93, 77}, 1, 2, Color(0, 0, 0, 0.05f)}},
       nullptr,
       Color::black()},
      {"a dim over flat stripes and a disc",
       {{stripes, wholeBack, 0, 0},
        {disc, {0, 0, 48, 48}, 30, 20},
        {nullptr, {0, 0, 96, 80}, 0, 0, Color(0.2f, 0.1f, 0.4f, 0.6f)}},
       nullptr,
       Color::black()},
  };
  auto renderer = Renderer::CreateOffscreen(kW, kH);
  ASSERT_TRUE(renderer);
  ExpectAsSdlDraws(*renderer, cases);
}

template <class Cases>
void ExpectAsSdlDraws(Renderer& renderer, const Cases& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint32_t> want = Reference(c.draws, c.clip, c.clear);
    for (int pass = 0; pass < 2; ++pass) {  // made, then kept
      const std::vector<uint32_t> got = Drawn(renderer, c.draws, c.clip, c.clear);
      std::string first;
      EXPECT_EQ(CountDifferences(want, got, kW, first), 0) << "pass " << pass << ", first " << first;
    }
  }
}

// --- tall frames ---------------------------------------------------------------------------------
// A frame many times taller than the test frames above, with draws of every kind strewn down it,
// hiding parts of each other at every height: every pixel must come out as SDL draws the same
// pictures, fills and stretched rows.
TEST(Blit, DrawsDownATallFrameMatchSdlPixelForPixel) {
  const int w = 160, h = 1500;
  auto back = Picture(w, h, [](int x, int y, uint8_t* p) {
    p[0] = static_cast<uint8_t>(x * 3 + y);
    p[1] = static_cast<uint8_t>(y / 3);
    p[2] = static_cast<uint8_t>(255 - x);
    p[3] = static_cast<uint8_t>((y / 40) % 3 == 0 ? 255 : 128 + (x + y) % 128);
  });
  auto disc = Picture(48, 48, [](int x, int y, uint8_t* p) { Disc(x, y, p, 48); });
  auto block = Picture(50, 40, [](int x, int y, uint8_t* p) { Block(x, y, p, 50, 40); });
  auto rows = Picture(4, 16, [](int, int y, uint8_t* p) {  // one colour a row, stretched
    p[0] = static_cast<uint8_t>(y * 15);
    p[1] = 90;
    p[2] = static_cast<uint8_t>(250 - y * 9);
    p[3] = 255;
  });
  struct Step {
    std::shared_ptr<Texture2D> pic;  // none: a fill
    Rect at;
    Color tint;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;  // over the backdrop
  };
  auto down = [](float every, float from, auto make) {
    std::vector<Step> s;
    for (float y = from; y < h; y += every) s.push_back(make(y));
    return s;
  };
  auto join = [](std::vector<Step> a, const std::vector<Step>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const Color white = Color::white(), dim(0.1f, 0.0f, 0.2f, 0.7f);
  const auto discs = down(37, -20, [&](float y) { return Step{disc, Rect(y / 13, y, 48, 48), white}; });
  const auto blocks = down(71, 5, [&](float y) { return Step{block, Rect(60 + y / 29, y, 50, 40), white}; });
  const auto faded = down(53, 11, [&](float y) {
    return Step{disc, Rect(100, y, 48, 48), Color(1, 0.8f, 0.6f, 0.5f)};
  });
  const auto panels = down(211, 30, [&](float y) { return Step{rows, Rect(10, y, 120, 150), white}; });
  const auto fills = down(97, 40, [&](float y) {
    return Step{nullptr, Rect(20, y, 90, 60), Color(0.9f, 0.2f, 0.1f, 1)};
  });
  const Case cases[] = {
      {"soft pictures", discs},
      {"blocks hiding parts of pictures under them", join(discs, blocks)},
      {"stretched rows, fills and faded pictures over them", join(join(panels, fills), faded)},
      {"a dim over it all", join(join(join(panels, discs), blocks), {{nullptr, Rect(0, 0, w, h), dim}})},
      {"the same under a clip", join(join(join(panels, discs), blocks), {{nullptr, Rect(0, 0, w, h), dim}})},
  };
  const Rect clip(13, 170, 120, 1100);
  auto ours = Renderer::CreateOffscreen(w, h), sdls = Renderer::CreateOffscreen(w, h, false);
  ASSERT_TRUE(ours && sdls);
  auto draw = [&](Renderer& r, const Case& c, bool clipped) {
    r.Begin(Color::black());
    r.DrawTexturedRect(back.get(), Rect(0, 0, w, h), Rect(0, 0, 1, 1), white);
    if (clipped) r.SetClip(&clip);
    for (const Step& s : c.steps) {
      if (s.pic)
        r.DrawTexturedRect(s.pic.get(), s.at, Rect(0, 0, 1, 1), s.tint);
      else
        r.FillRect(s.at, s.tint);
    }
    r.End();
    return ReadAll(r, w, h);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool clipped = std::string(c.what).find("clip") != std::string::npos;
    const std::vector<uint32_t> want = draw(*sdls, c, clipped);
    for (int pass = 0; pass < 2; ++pass) {  // made, then kept
      const std::vector<uint32_t> got = draw(*ours, c, clipped);
      std::string first;
      EXPECT_EQ(CountDifferences(want, got, w, first), 0) << "pass " << pass << ", first " << first;
    }
  }
}

// --- holes ---------------------------------------------------------------------------------------
// A dim drawn where no hole picture marks, as a guide draws its dim around what it points at: the
// renderer lays the dim over the frame less what the marks cover, soft rims included.
TEST(Blit, ADimLeavesOutWhatItsHolesMark) {
  auto disc = Picture(40, 40, [](int x, int y, uint8_t* p) {
    Disc(x, y, p, 40);
    p[0] = p[1] = p[2] = 255;
  });
  auto ring = Picture(40, 40, [](int x, int y, uint8_t* p) { Ring(x, y, p, 40); });
  const Color clear(0.9f, 0.6f, 0.3f, 1), dimColour(0.1f, 0.0f, 0.2f, 0.8f);
  struct Mark {
    std::shared_ptr<Texture2D> pic;
    int x, y;
  };
  struct Case {
    const char* what;
    std::vector<Mark> marks;
    Rect dim;
    const Rect* clip;
  };
  const Rect whole(0, 0, kW, kH), left(0, 0, 50, kH), clipBox(10, 5, 60, 50);
  const Case cases[] = {
      {"one soft hole", {{disc, 20, 20}}, whole, nullptr},
      {"two overlapping holes", {{disc, 10, 10}, {disc, 30, 25}}, whole, nullptr},
      {"a hole cut by the frame's edge", {{disc, 70, -12}}, whole, nullptr},
      {"a ring: dim shows in its middle", {{ring, 28, 20}}, whole, nullptr},
      {"a dim on part of the frame", {{disc, 30, 20}}, left, nullptr},
      {"under a clip", {{disc, 40, 20}}, whole, &clipBox},
  };
  auto renderer = Renderer::CreateOffscreen(kW, kH);
  ASSERT_TRUE(renderer);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    renderer->Begin(clear);
    if (c.clip) renderer->SetClip(c.clip);
    renderer->BeginStencilMark();
    for (const Mark& m : c.marks)
      renderer->DrawTexturedRect(m.pic.get(), Rect(static_cast<float>(m.x), static_cast<float>(m.y), 40, 40),
                                 Rect(0, 0, 1, 1), Color::white());
    renderer->EndStencilMark();
    renderer->BeginStencilSkip();
    renderer->FillRect(c.dim, dimColour);
    renderer->EndStencilSkip();
    renderer->ClearStencil();
    renderer->End();
    int wrong = 0;
    std::string first;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        // How much of the dim shows here: none where the marks (laid over each other) cover.
        float open = 1;
        for (const Mark& m : c.marks) {
          int mx = x - m.x, my = y - m.y;
          if (mx >= 0 && my >= 0 && mx < 40 && my < 40)
            open *= 1 - m.pic->pixels()[(size_t(my) * 40 + mx) * 4 + 3] / 255.0f;
        }
        const bool inDim =
            c.dim.Contains(Vector2(x + 0.5f, y + 0.5f)) && (!c.clip || c.clip->Contains(Vector2(x + 0.5f, y + 0.5f)));
        const float a = inDim ? dimColour.a * open : 0;
        Color want(clear.r * (1 - a) + dimColour.r * a, clear.g * (1 - a) + dimColour.g * a,
                   clear.b * (1 - a) + dimColour.b * a, 1);
        Color got = renderer->ReadPixel(x, y);
        const float most = std::max({std::abs(got.r - want.r), std::abs(got.g - want.g), std::abs(got.b - want.b)});
        // Each blend rounds down as SDL's does: a level or two below the exact sum where marks are soft.
        if (most > 3.0f / 255 && wrong++ == 0)
          first = "at " + std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(got.r * 255) + " " +
                  std::to_string(got.g * 255) + " " + std::to_string(got.b * 255) + " instead of " +
                  std::to_string(want.r * 255) + " " + std::to_string(want.g * 255) + " " +
                  std::to_string(want.b * 255);
      }
    EXPECT_EQ(wrong, 0) << "first " << first;
  }
}

}  // namespace
}  // namespace kastel::test
