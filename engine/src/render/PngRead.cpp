/*
 * Decodes PNG bytes in memory with libpng. Source is the cursor libpng hands back to the
 * callbacks: ReadBytes advances it, and OnError stores the message through it and jumps to the
 * setjmp in DecodePng, which frees everything on failure. PngTexture moves the decoded pixels into
 * a texture.
 */
#include "PngRead.h"

#include <csetjmp>
#include <cstring>
#include <new>

#include <png.h>

namespace engine::render_detail {

namespace {

struct Source {
  const uint8_t* at;
  size_t left;
  std::string* error;
};

// libpng expects exactly n bytes. With 10 left and 12 asked, png_error jumps away before the copy.
void ReadBytes(png_structp png, png_bytep out, png_size_t n) {
  auto* s = static_cast<Source*>(png_get_io_ptr(png));
  if (n > s->left) png_error(png, "the file ends early");
  std::memcpy(out, s->at, n);
  s->at += n;
  s->left -= n;
}

// Must not return, as libpng can't go on after an error. The source is null until png_set_read_fn
// has run.
void OnError(png_structp png, png_const_charp message) {
  auto* s = static_cast<Source*>(png_get_io_ptr(png));
  if (s && s->error) *s->error = message ? message : "damaged file";
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

}  // namespace

bool IsPng(const uint8_t* bytes, size_t size) {
  return size >= 8 && png_sig_cmp(bytes, 0, 8) == 0;
}

bool DecodePng(const uint8_t* bytes, size_t size, int32_t& w, int32_t& h, std::vector<uint8_t>& rgba,
               std::string& error) {
  if (!IsPng(bytes, size)) {
    error = "not a PNG file";
    return false;
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
  if (!png) {
    error = "out of memory";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  Source src{bytes, size, &error};
  // Rows are kept outside the jump: a longjmp skips destructors.
  std::vector<png_bytep>* rows = new std::vector<png_bytep>();
  // setjmp gives 0 at first and 1 when OnError jumps back, so every later png_error ends in this
  // branch.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    delete rows;
    if (error.empty()) error = "damaged file";
    return false;
  }
  png_set_read_fn(png, &src, ReadBytes);
  png_read_info(png, info);
  png_uint_32 pw = 0, ph = 0;
  int depth = 0, colour = 0, interlace = 0;
  png_get_IHDR(png, info, &pw, &ph, &depth, &colour, &interlace, nullptr, nullptr);
  // Pictures may come from the network: one whose pixels would not fit in memory is refused.
  constexpr png_uint_32 kMaxSide = 1u << 15;
  // 2^26 pixels take 256 MiB at four bytes each: 32768 x 2048 just passes, 32768 x 2049 doesn't.
  // The product is taken in 64 bits so it can't wrap.
  constexpr uint64_t kMaxPixels = uint64_t(1) << 26;
  if (pw == 0 || ph == 0 || pw > kMaxSide || ph > kMaxSide || uint64_t(pw) * ph > kMaxPixels)
    png_error(png, "picture too large");
  // To 8-bit RGBA whatever the file holds, as the image library reads it.
  if (depth == 16) png_set_strip_16(png);
  if (depth < 8) png_set_packing(png);
  if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  // Unpacking alone would leave 1-bit white as 1; this scales it to 255.
  if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  // Opaque alpha is added only when neither the colour type nor a tRNS chunk supplies one.
  if (!(colour & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  if (interlace != PNG_INTERLACE_NONE) png_set_interlace_handling(png);
  // Comes after all the conversions, so the row size checked next is that of the converted rows.
  png_read_update_info(png, info);
  // The row pointers below are spaced four bytes a pixel, so longer rows would overrun.
  if (png_get_rowbytes(png, info) != size_t(pw) * 4) png_error(png, "unexpected pixel layout");
  bool allocated = true;
  try {
    rgba.assign(size_t(pw) * size_t(ph) * 4, 0);
    rows->resize(ph);
  } catch (const std::bad_alloc&) {
    // Only noted here, so that the jump starts outside the handler and the exception is properly
    // finished.
    allocated = false;
  }
  if (!allocated) png_error(png, "out of memory");
  for (png_uint_32 y = 0; y < ph; ++y) (*rows)[y] = rgba.data() + size_t(y) * size_t(pw) * 4;
  // Interlaced files fill the picture in several passes, so libpng needs all the rows at once.
  png_read_image(png, rows->data());
  // Reads on to the end chunk, so a file cut after its pixels fails too.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  delete rows;
  w = static_cast<int32_t>(pw);
  h = static_cast<int32_t>(ph);
  return true;
}

std::shared_ptr<Texture2D> PngTexture(const uint8_t* bytes, size_t size, std::string& error) {
  int32_t w = 0, h = 0;
  std::vector<uint8_t> rgba;
  if (!DecodePng(bytes, size, w, h, rgba, error)) return nullptr;
  auto tex = std::make_shared<Texture2D>(w, h);
  tex->pixels() = std::move(rgba);
  return tex;
}

}  // namespace engine::render_detail
