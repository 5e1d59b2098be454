// Screenshots are PNG files written by the renderer's own encoder: whatever the frame holds, the
// file must read back, through the system's PNG reader, as exactly the same pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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
      {"noise: no runs at all", 97, 31, [&next](int, int, uint8_t* p) { Set(p, uint8_t(next() >> 24), uint8_t(next() >> 24), uint8_t(next() >> 24)); }},
      {"spans of every width from 1 to 40",
       127, 12,
       [](int x, int y, uint8_t* p) {
         int span = 0, at = x;
         while (at >= span + 1) at -= ++span;  // spans 1, 2, 3, ... wide
         Set(p, uint8_t(span * 37 + y), uint8_t(span & 1 ? 0 : 255), uint8_t(span * 11));
       }},
      {"a gradient down, every byte value", 300, 256, [](int x, int y, uint8_t* p) { Set(p, uint8_t(y), uint8_t(255 - y), uint8_t(x / 50)); }},
      {"black rows between coloured ones", 133, 9, [](int x, int y, uint8_t* p) { y % 2 ? Set(p, 0, 0, 0) : Set(p, uint8_t(x), 3, 0); }},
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

}  // namespace
}  // namespace kastel::test
