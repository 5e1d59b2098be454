/*
 * Checks the engine's PNG reading against a second decoder and against broken input. LibraryPixels
 * turns file bytes into reference pixels by way of an SDL surface, and Encode builds PNG bytes in
 * memory with libpng. Two tests compare size and pixels with that reference: generated pictures go
 * through DecodePng, files on disk through Texture2D::LoadFile. The last test cuts or alters an
 * encoded picture and expects DecodePng to return false.
 */
#include <cstring>
#include <filesystem>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include "../../../engine/src/render/ImageLib.h"
#include "../../../engine/src/render/PngRead.h"
#include "../../../engine/src/render/SurfacePixels.h"
#include "engine/FileText.h"
#include "engine/render/Texture.h"

using namespace engine;

namespace kastel::test {
namespace {

// What the image library makes of the same bytes: the reference the engine's own reader must meet.
bool LibraryPixels(const std::vector<uint8_t>& file, int32_t& w, int32_t& h, std::vector<uint8_t>& rgba) {
  // The stream reads straight from the vector's memory without copying it, so the bytes must stay
  // alive until the load returns.
  SDL_Surface* s = render_detail::ImageLoadRW(SDL_RWFromConstMem(file.data(), int(file.size())), 1);
  if (!s) return false;
  auto tex = render_detail::TextureFromSurface(s);
  // Freed before the texture is tested, so the surface is released on the failure path too.
  SDL_FreeSurface(s);
  if (!tex) return false;
  w = tex->width();
  h = tex->height();
  rgba = tex->pixels();
  return true;
}

std::vector<uint8_t> Encode(png_uint_32 format, int w, int h) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  img.width = png_uint_32(w);
  img.height = png_uint_32(h);
  img.format = format;
  // Must be set before the colour map is sized. With 256 entries every index byte is valid; left
  // at 0, the map is empty and a null one is passed below.
  if (format & PNG_FORMAT_FLAG_COLORMAP) img.colormap_entries = 256;
  // The size is in bytes, so 16-bit formats get two per channel: 13 x 7 with four channels takes
  // 728.
  std::vector<uint8_t> src(PNG_IMAGE_SIZE(img));
  // The i / 7 term keeps the pattern from repeating every 256 bytes: byte 0 is 0, byte 256 is 36.
  for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(i * 37 + i / 7);
  std::vector<uint8_t> colours(PNG_IMAGE_COLORMAP_SIZE(img));
  for (size_t i = 0; i < colours.size(); ++i) colours[i] = uint8_t(i * 11);
  png_alloc_size_t size = 0;
  const void* map = colours.empty() ? nullptr : colours.data();
  // With no buffer this call only reports the size needed; the next one writes, and sets size to
  // the bytes used.
  EXPECT_TRUE(png_image_write_to_memory(&img, nullptr, &size, 0, src.data(), 0, map));
  std::vector<uint8_t> out(size);
  EXPECT_TRUE(png_image_write_to_memory(&img, out.data(), &size, 0, src.data(), 0, map));
  out.resize(size);
  return out;
}

// Every layout a picture file may have decodes to the pixels the image library gives for it.
TEST(PngRead, EveryLayoutGivesTheImageLibrarysPixels) {
  struct Case {
    const char* name;
    png_uint_32 format;
  } cases[] = {
      {"grey", PNG_FORMAT_GRAY},
      {"grey with alpha", PNG_FORMAT_GA},
      {"colour", PNG_FORMAT_RGB},
      {"colour with alpha", PNG_FORMAT_RGBA},
      {"16-bit colour with alpha", PNG_FORMAT_LINEAR_RGB_ALPHA},
      {"16-bit grey", PNG_FORMAT_LINEAR_Y},
      {"palette with see-through entries", PNG_FORMAT_RGBA | PNG_FORMAT_FLAG_COLORMAP},
      {"palette", PNG_FORMAT_RGB | PNG_FORMAT_FLAG_COLORMAP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> file = Encode(c.format, 13, 7);
    int32_t w = 0, h = 0, rw = 0, rh = 0;
    std::vector<uint8_t> px, ref;
    std::string error;
    ASSERT_TRUE(render_detail::DecodePng(file.data(), file.size(), w, h, px, error)) << error;
    ASSERT_TRUE(LibraryPixels(file, rw, rh, ref)) << SDL_GetError();
    EXPECT_EQ(w, rw);
    EXPECT_EQ(h, rh);
    EXPECT_TRUE(px == ref);
  }
}

// The shipped picture files load as the image library reads them.
TEST(PngRead, ShippedPicturesLoadAsTheImageLibraryReadsThem) {
  int seen = 0;
  for (auto& e : std::filesystem::recursive_directory_iterator(KASTEL_DEFAULT_ASSETS)) {
    if (e.path().extension() != ".png") continue;
    SCOPED_TRACE(e.path().string());
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(e.path().string(), bytes));
    std::vector<uint8_t> file(bytes.begin(), bytes.end());
    auto tex = Texture2D::LoadFile(e.path().string());
    ASSERT_TRUE(tex);
    int32_t rw = 0, rh = 0;
    std::vector<uint8_t> ref;
    ASSERT_TRUE(LibraryPixels(file, rw, rh, ref));
    EXPECT_EQ(tex->width(), rw);
    EXPECT_EQ(tex->height(), rh);
    EXPECT_TRUE(tex->pixels() == ref);
    ++seen;
  }
  // Without this, a folder holding no pictures would pass with nothing compared.
  EXPECT_GT(seen, 0);
}

// A cut or damaged file is refused with a reason, whatever part of it is missing.
TEST(PngRead, ACutOrDamagedFileIsRefused) {
  const std::vector<uint8_t> whole = Encode(PNG_FORMAT_RGBA, 40, 30);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* reason = "";
  } cases[] = {
      {"signature only", {whole.begin(), whole.begin() + 8}},
      {"cut in the header", {whole.begin(), whole.begin() + 20}},
      {"cut in the pixels", {whole.begin(), whole.begin() + long(whole.size() / 2)}},
      {"not a picture", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}},
      {"too large for memory", whole, "too large"},
  };
  // 20000 x 20000 in the header, its check sum made right: refused before any pixel is kept.
  std::vector<uint8_t>& huge = cases[4].bytes;
  // Width starts at byte 16 and height at 20, high byte first: 0x4E * 256 + 0x20 = 20000. The
  // bytes patched belong to cases[4], so that entry must keep its place.
  for (int at : {16, 20}) {
    huge[size_t(at)] = 0;
    huge[size_t(at) + 1] = 0;
    huge[size_t(at) + 2] = 0x4E;
    huge[size_t(at) + 3] = 0x20;
  }
  // A chunk's check sum covers its type and data but not its length: 4 + 13 bytes from 12, stored
  // at 29. It has to be computed after the new size is written.
  const uLong crc = crc32(0, huge.data() + 12, 17);
  for (int i = 0; i < 4; ++i) huge[29 + size_t(i)] = uint8_t(crc >> (24 - 8 * i));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t w = 0, h = 0;
    std::vector<uint8_t> px;
    std::string error;
    EXPECT_FALSE(render_detail::DecodePng(c.bytes.data(), c.bytes.size(), w, h, px, error));
    EXPECT_FALSE(error.empty());
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
  std::vector<uint8_t> damaged = whole;
  // The length stays whole, so the refusal has to come from the content, not from running out of
  // bytes.
  damaged[damaged.size() / 2] ^= 0xFF;
  int32_t w = 0, h = 0;
  std::vector<uint8_t> px;
  std::string error;
  EXPECT_FALSE(render_detail::DecodePng(damaged.data(), damaged.size(), w, h, px, error));
}

}  // namespace
}  // namespace kastel::test
