// A picture drawn at another size than its own: the software renderer keeps a copy at the size
// shown, which must follow the picture's pixels and show only the part asked for.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PixelCompare.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"

using namespace engine;

namespace kastel::test {
namespace {

void Fill(Texture2D& t, const std::function<Color(int x, int y)>& at) {
  auto& px = t.pixels();
  for (int y = 0; y < t.height(); ++y)
    for (int x = 0; x < t.width(); ++x) {
      Color c = at(x, y);
      uint8_t* p = &px[(size_t(y) * t.width() + x) * 4];
      p[0] = static_cast<uint8_t>(c.r * 255);
      p[1] = static_cast<uint8_t>(c.g * 255);
      p[2] = static_cast<uint8_t>(c.b * 255);
      p[3] = static_cast<uint8_t>(c.a * 255);
    }
  t.Apply();
}

bool Near(Color a, Color b) {
  return std::abs(a.r - b.r) < 0.03f && std::abs(a.g - b.g) < 0.03f && std::abs(a.b - b.b) < 0.03f;
}

const Color kRed(1, 0, 0, 1), kBlue(0, 0, 1, 1), kGreen(0, 1, 0, 1), kWhite(1, 1, 1, 1);

TEST(ScaledDraw, ResampledCopiesShowTheRightPixels) {
  auto r = Renderer::CreateOffscreen(128, 64);
  ASSERT_TRUE(r);
  Texture2D halves(64, 64);  // red left, blue right
  Fill(halves, [](int x, int) { return x < 32 ? kRed : kBlue; });
  // Opaque white and see-through black pixels in a fine checker.
  Texture2D checker(64, 64);
  Fill(checker, [](int x, int y) { return (x + y) % 2 ? kWhite : Color(0, 0, 0, 0); });
  auto frame = [&](const std::function<void()>& draw) {
    r->Begin(kWhite);
    draw();
    r->End();
  };
  struct Probe {
    int x, y;
    Color expected;
  };
  struct Case {
    const char* what;
    std::function<void()> draw;
    std::vector<Probe> probes;
  };
  const Case cases[] = {
      {"halved",
       [&] { r->DrawTexturedRect(&halves, Rect(0, 0, 32, 32), Rect(0, 0, 1, 1), kWhite); },
       {{2, 16, kRed}, {14, 16, kRed}, {17, 16, kBlue}, {30, 16, kBlue}, {40, 16, kWhite}}},
      {"the same picture at two sizes in one frame",
       [&] {
         r->DrawTexturedRect(&halves, Rect(0, 0, 32, 32), Rect(0, 0, 1, 1), kWhite);
         r->DrawTexturedRect(&halves, Rect(40, 0, 80, 40), Rect(0, 0, 1, 1), kWhite);
       },
       {{14, 16, kRed}, {17, 16, kBlue}, {78, 20, kRed}, {82, 20, kBlue}, {118, 20, kBlue}}},
      // The right half alone, squeezed: nothing of the red beside it bleeds into its edge.
      {"part of a picture",
       [&] { r->DrawTexturedRect(&halves, Rect(0, 0, 8, 32), Rect(0.5f, 0, 0.5f, 1), kWhite); },
       {{0, 16, kBlue}, {7, 16, kBlue}, {9, 16, kWhite}}},
      {"enlarged",
       [&] { r->DrawTexturedRect(&halves, Rect(0, 0, 128, 64), Rect(0, 0, 1, 1), kWhite); },
       {{0, 0, kRed}, {60, 30, kRed}, {68, 30, kBlue}, {127, 63, kBlue}}},
      // See-through pixels have no colour to lend: over white the checker stays white.
      {"see-through pixels halved",
       [&] { r->DrawTexturedRect(&checker, Rect(0, 0, 32, 32), Rect(0, 0, 1, 1), kWhite); },
       {{5, 5, kWhite}, {16, 16, kWhite}}},
      {"tinted",
       [&] { r->DrawTexturedRect(&halves, Rect(0, 0, 32, 32), Rect(0, 0, 1, 1), Color(0, 0, 0, 1)); },
       {{2, 16, Color(0, 0, 0, 1)}, {30, 16, Color(0, 0, 0, 1)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int pass = 0; pass < 2; ++pass) {  // made, then reused
      frame(c.draw);
      for (const Probe& p : c.probes) {
        Color got = r->ReadPixel(p.x, p.y);
        EXPECT_TRUE(Near(got, p.expected))
            << "pass " << pass << " at " << p.x << "," << p.y << ": " << got.r << " " << got.g << " " << got.b;
      }
    }
  }
  // New pixels in the picture show at once at the size already kept.
  Fill(halves, [](int, int) { return kGreen; });
  frame([&] { r->DrawTexturedRect(&halves, Rect(0, 0, 32, 32), Rect(0, 0, 1, 1), kWhite); });
  EXPECT_TRUE(Near(r->ReadPixel(2, 16), kGreen));
  EXPECT_TRUE(Near(r->ReadPixel(30, 16), kGreen));
}

// Rows of one colour (the stretched middle of a panel, a vertical gradient) are filled whole in the
// sized copy; rows beside them that are not one colour are still averaged pixel by pixel.
TEST(ScaledDraw, StretchedRowsOfOneColourKeepTheirColourAndSeeThrough) {
  auto r = Renderer::CreateOffscreen(128, 64);
  ASSERT_TRUE(r);
  const Color kHalfRed(1, 0, 0, 0.5f), kPink(1, 0.5f, 0.5f, 1);
  // A gradient from red (top) to blue, one colour a row.
  Texture2D gradient(8, 16);
  Fill(gradient, [](int, int y) { return Color::Lerp(kRed, kBlue, y / 15.0f); });
  // Half see-through red rows.
  Texture2D faint(8, 16);
  Fill(faint, [&](int, int) { return kHalfRed; });
  // Rows of one colour (green) between rows split red | blue.
  Texture2D striped(8, 16);
  Fill(striped, [](int x, int y) { return y % 4 < 2 ? kGreen : (x < 4 ? kRed : kBlue); });
  struct Probe {
    int x, y;
    Color expected;
  };
  struct Case {
    const char* what;
    Texture2D* picture;
    Rect at;
    std::vector<Probe> probes;
    Color tint = kWhite;
  };
  const Case cases[] = {
      // Drawn as tall as it is: each output row is its source row.
      {"gradient stretched sideways",
       &gradient,
       Rect(0, 0, 120, 16),
       {{0, 0, kRed},
        {60, 0, kRed},
        {119, 0, kRed},
        {3, 15, kBlue},
        {110, 15, kBlue},
        {50, 5, Color::Lerp(kRed, kBlue, 5 / 15.0f)},
        {100, 10, Color::Lerp(kRed, kBlue, 10 / 15.0f)},
        {121, 8, kWhite}}},
      // Reaching past the frame on every side: what shows is still each row where it falls.
      {"gradient reaching past the frame",
       &gradient,
       Rect(-20, -8, 200, 16),
       {{0, 0, Color::Lerp(kRed, kBlue, 8 / 15.0f)},
        {127, 0, Color::Lerp(kRed, kBlue, 8 / 15.0f)},
        {64, 7, kBlue},
        {64, 8, kWhite}}},
      {"gradient stretched both ways",
       &gradient,
       Rect(0, 0, 120, 64),
       {{2, 1, kRed}, {117, 1, kRed}, {2, 62, kBlue}, {117, 62, kBlue}, {60, 32, Color::Lerp(kRed, kBlue, 0.5f)}}},
      {"see-through rows stretched sideways", &faint, Rect(0, 0, 120, 16), {{0, 3, kPink}, {119, 12, kPink}}},
      // Four source rows to one output row: the see-through stays half, not summed.
      {"see-through rows squeezed", &faint, Rect(0, 0, 120, 4), {{5, 0, kPink}, {90, 3, kPink}, {90, 5, kWhite}}},
      // Drawn half see-through, the same copy blends.
      {"gradient drawn half see-through",
       &gradient,
       Rect(0, 0, 120, 16),
       {{10, 0, kPink}, {110, 0, kPink}, {60, 15, Color(0.5f, 0.5f, 1, 1)}},
       Color(1, 1, 1, 0.5f)},
      {"rows of one colour between split rows",
       &striped,
       Rect(0, 0, 120, 16),
       {{10, 0, kGreen},
        {110, 1, kGreen},
        {10, 2, kRed},
        {110, 2, kBlue},
        {10, 3, kRed},
        {110, 3, kBlue},
        {60, 4, kGreen},
        {5, 14, kRed},
        {115, 14, kBlue}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int pass = 0; pass < 2; ++pass) {  // made, then reused
      r->Begin(kWhite);
      r->DrawTexturedRect(c.picture, c.at, Rect(0, 0, 1, 1), c.tint);
      r->End();
      for (const Probe& p : c.probes) {
        Color got = r->ReadPixel(p.x, p.y);
        EXPECT_TRUE(Near(got, p.expected))
            << "pass " << pass << " at " << p.x << "," << p.y << ": " << got.r << " " << got.g << " " << got.b;
      }
    }
  }
}

// A stretched picture whose rows are each one colour is kept one column wide for the renderer's own
// blitter, which fills each row with it: every pixel must come out as the whole copy SDL blends.
TEST(ScaledDraw, ACopyOfRowsOfOneColourDrawsAsAWholeCopy) {
  const int w = 128, h = 64;
  Texture2D backdrop(w, h);
  Fill(backdrop,
       [](int x, int y) { return Color(x / 127.0f, y / 63.0f, (x + y) % 7 / 6.0f, 0.5f + (x * y) % 5 / 8.0f); });
  Texture2D gradient(8, 16);
  Fill(gradient, [](int, int y) { return Color::Lerp(kRed, kBlue, y / 15.0f); });
  Texture2D faint(8, 16);  // rows see-through by different amounts
  Fill(faint, [](int, int y) { return Color(1, 0.2f, 0.1f, y / 15.0f); });
  Texture2D panel(8, 8);  // an opaque panel's middle
  Fill(panel, [](int, int y) { return Color(0.3f, 0.6f, y / 7.0f, 1); });
  Texture2D disc(24, 24);  // soft, not one colour a row
  Fill(disc, [](int x, int y) {
    float d = std::hypot(x - 11.5f, y - 11.5f);
    return Color(x / 23.0f, 1 - y / 23.0f, 0.5f, std::clamp(12 - d, 0.0f, 1.0f));
  });
  struct Piece {
    Texture2D* picture;
    Rect at, uv;
    Color tint = kWhite;
  };
  struct Case {
    const char* what;
    std::vector<Piece> pieces;  // over the backdrop
    const Rect* clip = nullptr;
  };
  const Rect whole(0, 0, 1, 1), clip(20, 6, 70, 40);
  const Case cases[] = {
      {"stretched sideways", {{&gradient, Rect(4, 3, 120, 16), whole}}},
      {"stretched both ways", {{&gradient, Rect(0, 0, 128, 64), whole}}},
      {"see-through rows", {{&faint, Rect(3, 5, 117, 50), whole}}},
      {"tinted", {{&gradient, Rect(4, 3, 120, 40), whole, Color(0.2f, 0.9f, 0.5f, 1)}}},
      {"faded", {{&faint, Rect(4, 3, 120, 40), whole, Color(1, 1, 1, 0.6f)}}},
      {"opaque rows faded", {{&gradient, Rect(4, 3, 120, 40), whole, Color(1, 1, 1, 0.35f)}}},
      {"tinted and faded", {{&gradient, Rect(2, 1, 124, 60), whole, Color(0.2f, 0.9f, 0.5f, 0.7f)}}},
      {"see-through rows tinted and faded, under a clip",
       {{&faint, Rect(0, 0, 128, 64), whole, Color(0.6f, 0.3f, 1, 0.8f)}},
       &clip},
      {"faded all the way", {{&gradient, Rect(4, 3, 120, 40), whole, Color(1, 1, 1, 0.001f)}}},
      {"reaching past every side", {{&gradient, Rect(-30, -9, 200, 80), whole}}},
      {"under a clip", {{&faint, Rect(3, 5, 117, 50), whole}}, &clip},
      {"part of a picture", {{&gradient, Rect(10, 10, 100, 30), Rect(0.25f, 0.25f, 0.5f, 0.5f)}}},
      // A growing bar: the copy made at one width serves the others.
      {"one picture at several widths",
       {{&faint, Rect(4, 3, 30, 16), whole},
        {&faint, Rect(4, 22, 90, 16), whole},
        {&faint, Rect(4, 41, 1, 16), whole},
        {&faint, Rect(40, 41, 2, 16), whole}}},
      {"an opaque panel under a soft picture",
       {{&panel, Rect(10, 8, 100, 48), whole}, {&disc, Rect(40, 20, 24, 24), whole}}},
      {"panels over each other and a picture",
       {{&disc, Rect(5, 5, 24, 24), whole},
        {&panel, Rect(10, 8, 60, 40), whole},
        {&panel, Rect(50, 20, 70, 40), whole}}},
  };
  auto ours = Renderer::CreateOffscreen(w, h), sdls = Renderer::CreateOffscreen(w, h, false);
  ASSERT_TRUE(ours && sdls);
  auto draw = [&](Renderer& r, const Case& c) {
    r.Begin(kWhite);
    r.DrawTexturedRect(&backdrop, Rect(0, 0, w, h), whole, kWhite);
    if (c.clip) r.SetClip(c.clip);
    for (const Piece& p : c.pieces) r.DrawTexturedRect(p.picture, p.at, p.uv, p.tint);
    r.End();
    return ReadAll(r, w, h);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint32_t> want = draw(*sdls, c);
    for (int pass = 0; pass < 2; ++pass) {  // made, then kept
      const std::vector<uint32_t> got = draw(*ours, c);
      std::string first;
      EXPECT_EQ(CountDifferences(want, got, w, first), 0) << "pass " << pass << ", first " << first;
    }
  }
}

// Turned or cut shapes are drawn as triangles from the same texture.
TEST(ScaledDraw, TrianglesReadTheTextureToo) {
  auto r = Renderer::CreateOffscreen(64, 64);
  ASSERT_TRUE(r);
  Texture2D halves(16, 16);
  Fill(halves, [](int x, int) { return x < 8 ? kRed : kBlue; });
  std::vector<RenderVertex> v = {
      {0, 0, kWhite, 0, 0}, {32, 0, kWhite, 1, 0}, {32, 32, kWhite, 1, 1}, {0, 32, kWhite, 0, 1}};
  r->Begin(kWhite);
  r->DrawTriangles(&halves, v, {0, 1, 2, 0, 2, 3});
  r->End();
  EXPECT_TRUE(Near(r->ReadPixel(4, 16), kRed));
  EXPECT_TRUE(Near(r->ReadPixel(28, 16), kBlue));
  EXPECT_TRUE(Near(r->ReadPixel(40, 16), kWhite));
}

// Rectangles sharing an edge cover it once: no seam, no overlap, whatever the fractions.
TEST(ScaledDraw, NeighboursShareTheirEdgeWithoutASeam) {
  auto r = Renderer::CreateOffscreen(64, 8);
  ASSERT_TRUE(r);
  Texture2D red(4, 4), blue(4, 4);
  Fill(red, [](int, int) { return kRed; });
  Fill(blue, [](int, int) { return kBlue; });
  for (float edge : {10.0f, 10.4f, 10.5f, 10.6f, 33.3f}) {
    SCOPED_TRACE(edge);
    r->Begin(kWhite);
    r->DrawTexturedRect(&red, Rect(0.7f, 0, edge - 0.7f, 8), Rect(0, 0, 1, 1), kWhite);
    r->DrawTexturedRect(&blue, Rect(edge, 0, 50 - edge, 8), Rect(0, 0, 1, 1), kWhite);
    r->End();
    int x = 1;
    while (x < 64 && Near(r->ReadPixel(x, 4), kRed)) ++x;
    int firstBlue = x;
    while (x < 64 && Near(r->ReadPixel(x, 4), kBlue)) ++x;
    EXPECT_GT(firstBlue, 5);
    EXPECT_EQ(x, 50) << "a gap or stray pixel after the red ended at " << firstBlue;
  }
}

}  // namespace
}  // namespace kastel::test
