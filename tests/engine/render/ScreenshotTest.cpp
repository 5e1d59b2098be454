// Screenshots are PNG files written by the renderer's own encoder: whatever the frame holds, the
// file must read back, through the system's PNG reader, as exactly the same pixels.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "engine/render/Adler32.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "harness/Harness.h"

using namespace engine;

namespace kastel::test {
namespace {

using Paint = std::function<void(int x, int y, uint8_t* rgba)>;

void Set(uint8_t* p, uint8_t r, uint8_t g, uint8_t b) {
  p[0] = r;
  p[1] = g;
  p[2] = b;
  p[3] = 255;
}

TEST(Screenshot, AFileReadsBackAsTheFrameItWasTakenOf) {
  struct Case {
    const char* what;
    int w, h;
    Paint paint;
  };
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  const Case cases[] = {
      {"all black (one long run of zeros each row)", 1080, 6, [](int, int, uint8_t* p) { Set(p, 0, 0, 0); }},
      {"one colour, a row 258 zeros and two", 66, 8, [](int, int, uint8_t* p) { Set(p, 40, 90, 200); }},
      {"one colour, a row 258 zeros and one less", 261, 5, [](int, int, uint8_t* p) { Set(p, 255, 255, 255); }},
      {"a single pixel", 1, 1, [](int, int, uint8_t* p) { Set(p, 7, 0, 250); }},
      {"noise: no runs at all", 97, 31,
       [&next](int, int, uint8_t* p) { Set(p, uint8_t(next() >> 24), uint8_t(next() >> 24), uint8_t(next() >> 24)); }},
      {"spans of every width from 1 to 40", 127, 12,
       [](int x, int y, uint8_t* p) {
         int span = 0, at = x;
         while (at >= span + 1) at -= ++span;  // spans 1, 2, 3, ... wide
         Set(p, uint8_t(span * 37 + y), uint8_t(span & 1 ? 0 : 255), uint8_t(span * 11));
       }},
      {"a gradient down, every byte value", 300, 256,
       [](int x, int y, uint8_t* p) { Set(p, uint8_t(y), uint8_t(255 - y), uint8_t(x / 50)); }},
      {"black rows between coloured ones", 133, 9,
       [](int x, int y, uint8_t* p) { y % 2 ? Set(p, 0, 0, 0) : Set(p, uint8_t(x), 3, 0); }},
      {"one pixel unlike its row, at every place of a row", 37, 37,
       [](int x, int y, uint8_t* p) { x == y ? Set(p, 200, 10, uint8_t(y)) : Set(p, 30, 30, 30); }},
      {"one pixel unlike a wide row, at every place of a sixteen-pixel step and the tail", 69, 69,
       [](int x, int y, uint8_t* p) { x == y ? Set(p, 1, 2, 3) : Set(p, 200, 100, 50); }},
      {"only red or only blue steps (the two the frame holds swapped)", 90, 4,
       [](int x, int y, uint8_t* p) { Set(p, y % 2 ? uint8_t(x) : 9, 9, y % 2 ? 9 : uint8_t(x * 3)); }},
      {"one channel steps, the others stay", 75, 3,
       [](int x, int y, uint8_t* p) { Set(p, 90, uint8_t(x / (y + 1) * 7), 90); }},
  };
  TempDir tmp;
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto picture = std::make_shared<Texture2D>(c.w, c.h);
    auto& px = picture->pixels();
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) c.paint(x, y, &px[(size_t(y) * size_t(c.w) + size_t(x)) * 4]);
    picture->Apply();
    auto renderer = Renderer::CreateOffscreen(c.w, c.h);
    ASSERT_TRUE(renderer);
    renderer->Begin(Color::black());
    renderer->DrawTexturedRect(picture.get(), Rect(0, 0, float(c.w), float(c.h)), Rect(0, 0, 1, 1), Color::white());
    renderer->End();
    const std::string path = tmp.path() + "/shot" + std::to_string(++i) + ".png";
    ASSERT_TRUE(renderer->SavePng(path));
    auto back = Texture2D::LoadFile(path);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->width(), c.w);
    ASSERT_EQ(back->height(), c.h);
    const auto& got = back->pixels();
    ASSERT_EQ(got.size(), px.size());
    size_t wrong = 0, first = 0;
    for (size_t k = 0; k < px.size(); ++k)
      if (got[k] != px[k] && wrong++ == 0) first = k;
    EXPECT_EQ(wrong, 0u) << "first wrong byte " << first << ": " << int(got[first]) << " for " << int(px[first]);
  }
}

// The offscreen frame's pixels are the renderer's own mapping: a fresh frame is clear as SDL's
// was, and every pixel of it, to the last, takes a draw, whatever the size against the mapping's
// 2 MB pieces; a frame made after another was let go is clear again.
TEST(Screenshot, AFreshOffscreenFrameIsClearToItsLastPixel) {
  struct Case {
    const char* what;
    int w, h;
  };
  const Case cases[] = {
      {"one pixel", 1, 1},
      {"a phone screen (just under four 2 MB pieces)", 1080, 1920},
      {"exactly one piece", 1024, 512},
      {"a piece and a pixel row", 1024, 513},
      {"a wide strip", 4000, 3},
  };
  for (int round = 0; round < 2; ++round)
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (round ? ", made again" : ""));
      auto renderer = Renderer::CreateOffscreen(c.w, c.h);
      ASSERT_TRUE(renderer);
      const int xs[] = {0, c.w / 2, c.w - 1}, ys[] = {0, c.h / 2, c.h - 1};
      for (int y : ys)
        for (int x : xs) {
          const Color p = renderer->ReadPixel(x, y);
          EXPECT_TRUE(p.r == 0 && p.g == 0 && p.b == 0 && p.a == 0) << "at " << x << "," << y;
        }
      renderer->Begin(Color(1, 0, 0, 1));
      renderer->FillRect(Rect(float(c.w - 1), float(c.h - 1), 1, 1), Color(0, 0, 1, 1));
      renderer->End();
      if (c.w * c.h > 1) EXPECT_EQ(renderer->ReadPixel(0, 0).r, 1.0f);
      EXPECT_EQ(renderer->ReadPixel(c.w - 1, c.h - 1).b, 1.0f);
      EXPECT_EQ(renderer->ReadPixel(c.w - 1, c.h - 1).r, 0.0f);
    }
}

// The stream's checksum, fed as the encoder feeds it (spans, single bytes, runs of zeros), is
// zlib's over the same bytes.
TEST(Screenshot, TheChecksumIsZlibsForEveryLengthAndStart) {
  std::vector<uint8_t> noise(40000);
  uint32_t seed = 99;
  for (auto& b : noise) b = uint8_t((seed = seed * 1103515245u + 12345u) >> 24);
  const std::vector<uint8_t> full(40000, 255), zeros(40000, 0);
  struct Case {
    const char* what;
    const std::vector<uint8_t>& bytes;
    size_t from, n;
  };
  const Case cases[] = {
      {"nothing", noise, 0, 0},
      {"one byte", noise, 0, 1},
      {"fifteen bytes", noise, 3, 15},
      {"sixteen bytes", noise, 0, 16},
      {"seventeen bytes, unaligned", noise, 1, 17},
      {"a block less one", noise, 0, 5551},
      {"a block", noise, 0, 5552},
      {"a block and one", noise, 0, 5553},
      {"a block, unaligned", noise, 7, 5552},
      {"two blocks and a tail, unaligned", noise, 13, 11104 + 9},
      {"every byte 255 (the largest sums), a block and more", full, 0, 5552 * 3 + 5},
      {"every byte 255, unaligned", full, 5, 5600},
      {"zeros", zeros, 0, 30000},
      {"a long span", noise, 2, 39990},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint8_t* p = c.bytes.data() + c.from;
    for (uint32_t start : {1u, (12345u << 16) | 54321u}) {
      const uint32_t want = uint32_t(adler32(start, p, uInt(c.n)));
      EXPECT_EQ(Adler32(start, p, c.n), want);
      EXPECT_EQ(Adler32Bytewise(start, p, c.n), want);
      Adler32Sum bytes(start);
      for (size_t i = 0; i < c.n; ++i) bytes.Byte(p[i]);
      EXPECT_EQ(bytes.Value(), want);
      // Sixteen bytes at a time by their sums, as a vector step finds them, then the rest a byte
      // at a time.
      Adler32Sum steps(start);
      size_t at = 0;
      for (; at + 16 <= c.n; at += 16) {
        uint32_t sum = 0, weighted = 0;
        for (uint32_t k = 0; k < 16; ++k) {
          sum += p[at + k];
          weighted += (16 - k) * p[at + k];
        }
        steps.Sums(sum, weighted, 16);
      }
      for (; at < c.n; ++at) steps.Byte(p[at]);
      EXPECT_EQ(steps.Value(), want);
      // A span, then the rest a byte at a time, zeros given as runs.
      Adler32Sum mixed(start);
      const size_t half = c.n / 2;
      mixed.Span(p, half);
      size_t run = 0;
      for (size_t i = half; i < c.n; ++i) {
        if (p[i] == 0) {
          ++run;
          continue;
        }
        if (run) mixed.Zeros(run);
        run = 0;
        mixed.Byte(p[i]);
      }
      if (run) mixed.Zeros(run);
      EXPECT_EQ(mixed.Value(), want);
    }
  }
}

// Runs of zeros far longer than any picture, between bytes that push the sums up, and more
// bytes than the sums hold unreduced.
TEST(Screenshot, TheChecksumHoldsOverRunsAndStreamsOfAnyLength) {
  struct Case {
    const char* what;
    size_t bytesBefore, zeros, bytesAfter;
  };
  const Case cases[] = {
      {"a run of the prime's length", 3, 65521, 3},
      {"a run one past the prime", 300, 65522, 1},
      {"a run of 40 million zeros", 1000, 40000000, 1000},
      {"20 million bytes of 255, then zeros", 20000000, 77777, 20000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> all(c.bytesBefore + c.zeros + c.bytesAfter, 0);
    std::fill(all.begin(), all.begin() + long(c.bytesBefore), uint8_t(255));
    std::fill(all.end() - long(c.bytesAfter), all.end(), uint8_t(255));
    Adler32Sum sum;
    for (size_t i = 0; i < c.bytesBefore; ++i) sum.Byte(255);
    sum.Zeros(c.zeros);
    for (size_t i = 0; i < c.bytesAfter; ++i) sum.Byte(255);
    const uint32_t want = uint32_t(adler32(1, all.data(), uInt(all.size())));
    EXPECT_EQ(sum.Value(), want);
    // The bytes of 255 as sixteen-byte steps wherever they fill one.
    Adler32Sum steps;
    auto bytes = [&steps](size_t n) {
      for (; n >= 16; n -= 16) steps.Sums(16 * 255, 136 * 255, 16);
      while (n-- > 0) steps.Byte(255);
    };
    bytes(c.bytesBefore);
    steps.Zeros(c.zeros);
    bytes(c.bytesAfter);
    EXPECT_EQ(steps.Value(), want);
  }
}

}  // namespace
}  // namespace kastel::test
