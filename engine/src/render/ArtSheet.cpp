/*
 * Paints a contact sheet of sprites, one titled row per entry with a label under each cell, and
 * writes it out as a PNG. The sheet is composed entirely in a Texture2D: background first, then
 * row bands, text and sprites over it, so paint order decides what covers what. Sprites with a
 * border are cut into nine parts and stretched, while others are scaled whole. Only the finished
 * pixels are copied to an SDL surface for the image library to encode.
 */
#include "engine/render/ArtSheet.h"

#include <algorithm>
#include <cstring>

#include <SDL.h>

#include "ImageLib.h"
#include "engine/Debug.h"
#include "engine/render/Font.h"
#include "engine/render/Shapes.h"
#include "engine/render/Texture.h"

namespace engine {
namespace {

void Label(Texture2D& dst, const std::string& text, float cx, float top, float maxW, int32_t size, Color color) {
  TextSettings ts;
  ts.fontSize = size;
  ts.richText = false;
  TextLayout lay = TextEngine::Layout(*Font::Default(), text, ts);
  // Text wider than maxW is shrunk on both axes, so it keeps its proportions: 300 wide in a 200
  // limit gives k = 2/3. Narrower text is never enlarged.
  float k = lay.width > maxW && lay.width > 0 ? maxW / lay.width : 1.0f;
  float ox = cx - lay.width * k / 2;
  for (auto& g : lay.glyphs)
    if (g.texture) ShapePainter::Stamp(dst, *g.texture, ox + g.x * k, top + g.y * k, g.w * k, g.h * k, color);
}

// Copies row by row without bounds checks, so the rectangle must lie inside t. The texture is at
// least 1x1 even when a slice is empty.
std::shared_ptr<Texture2D> Crop(const Texture2D& t, int32_t x, int32_t y, int32_t w, int32_t h) {
  auto c = std::make_shared<Texture2D>(std::max(1, w), std::max(1, h));
  for (int32_t row = 0; row < h; ++row)
    std::memcpy(c->pixels().data() + size_t(row) * w * 4, t.pixels().data() + (size_t(y + row) * t.width() + x) * 4,
                size_t(w) * 4);
  return c;
}

// A nine-slice sprite drawn into the box as an image of type Sliced would draw it.
void Sliced(Texture2D& dst, const Sprite& s, float x, float y, float w, float h) {
  const Texture2D& t = *s.texture;
  // One border, taken from border.x, serves all four sides. The cap leaves a middle to stretch: a
  // 64-pixel side with a border of 40 gives b = 31 and a middle of 2.
  int32_t b = std::min({static_cast<int32_t>(s.border.x), t.width() / 2 - 1, t.height() / 2 - 1});
  // Shrinks the corners when the box is too small for two of them: b = 60 in a height of 96 gives
  // k = 96/121, so both borders take about 95.2 and the middle stays positive.
  float k = std::min(1.0f, std::min(w, h) / (2.0f * b + 1));
  float bd = b * k;
  int32_t sx[4] = {0, b, t.width() - b, t.width()}, sy[4] = {0, b, t.height() - b, t.height()};
  float dx[4] = {x, x + bd, x + w - bd, x + w}, dy[4] = {y, y + bd, y + h - bd, y + h};
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      auto part = Crop(t, sx[i], sy[j], sx[i + 1] - sx[i], sy[j + 1] - sy[j]);
      ShapePainter::Stamp(dst, *part, dx[i], dy[j], dx[i + 1] - dx[i], dy[j + 1] - dy[j]);
    }
}

}  // namespace

bool ArtSheet::Save(const std::vector<ArtSheetRow>& rows, const std::string& path, int32_t cell) {
  const int32_t pad = 16, titleW = 220, labelH = 34;
  // Starting at 1, with the row count also raised to 1 below, gives an empty list a valid sheet
  // size.
  size_t widest = 1;
  for (auto& r : rows) widest = std::max(widest, r.cells.size());
  int32_t w = titleW + static_cast<int32_t>(widest) * (cell + pad) + pad;
  int32_t rowH = cell + labelH + pad;
  int32_t h = pad + static_cast<int32_t>(std::max<size_t>(1, rows.size())) * rowH;
  Texture2D sheet(w, h);
  // Warm paper gradient, written straight into the rows (the sheet is large).
  for (int32_t y = 0; y < h; ++y) {
    Color c = Color::Lerp(Color(0.99f, 0.96f, 0.89f, 1), Color(0.95f, 0.88f, 0.74f, 1), static_cast<float>(y) / h);
    uint8_t px[4] = {static_cast<uint8_t>(c.r * 255), static_cast<uint8_t>(c.g * 255), static_cast<uint8_t>(c.b * 255),
                     255};
    uint8_t* row = sheet.pixels().data() + size_t(y) * w * 4;
    for (int32_t x = 0; x < w; ++x) std::memcpy(row + size_t(x) * 4, px, 4);
  }
  for (size_t ri = 0; ri < rows.size(); ++ri) {
    const auto& row = rows[ri];
    float y = static_cast<float>(pad + ri * rowH);
    if (ri % 2 == 1) {
      ShapeStyle band;
      band.top = band.bottom = Color(1, 1, 1, 0.35f);
      band.radius = 18;
      // The band starts half a pad above its row and is one row high, so it ends half a pad above
      // the next row.
      ShapePainter::StyledRect(sheet, 6, y - pad / 2.0f, w - 12.0f, static_cast<float>(rowH), band);
    }
    Label(sheet, row.title, titleW / 2.0f, y + cell / 2.0f - 16, titleW - 20.0f, 28, Color(0.36f, 0.22f, 0.1f, 1));
    for (size_t ci = 0; ci < row.cells.size(); ++ci) {
      float x = static_cast<float>(titleW + ci * (cell + pad));
      auto s = Sprites::Load(row.cells[ci].key);
      // A key that yields no sprite or texture leaves its cell blank but still labelled, and the
      // sheet is still saved.
      if (s && s->texture && s->border.x > 0) {
        Sliced(sheet, *s, x, y + cell * 0.2f, static_cast<float>(cell), cell * 0.6f);
      } else if (s && s->texture) {
        // Interface shapes are nine-slice: drawn at the cell's size they look as on screen.
        const Texture2D& t = *s->texture;
        // The smaller ratio fits the whole picture: 128x64 in a 96 cell gives k = 0.75, hence
        // 96x48, centred 24 down.
        float k = std::min(static_cast<float>(cell) / t.width(), static_cast<float>(cell) / t.height());
        float tw = t.width() * k, th = t.height() * k;
        ShapePainter::Stamp(sheet, t, x + (cell - tw) / 2, y + (cell - th) / 2, tw, th);
      }
      Label(sheet, row.cells[ci].label, x + cell / 2.0f, y + cell + 2, static_cast<float>(cell + pad - 4), 20,
            Color(0.2f, 0.14f, 0.08f, 1));
    }
  }
  SDL_Surface* surf = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  if (!surf) {
    Debug::LogError(std::string("Sheet: no surface: ") + SDL_GetError());
    return false;
  }
  SDL_LockSurface(surf);
  // Copied by row because the surface's pitch may be larger than w * 4.
  for (int32_t row = 0; row < h; ++row)
    std::memcpy(static_cast<uint8_t*>(surf->pixels) + size_t(row) * surf->pitch,
                sheet.pixels().data() + size_t(row) * w * 4, size_t(w) * 4);
  SDL_UnlockSurface(surf);
  int rc = render_detail::ImageSavePng(surf, path.c_str());
  // Freed before rc is tested, so success and failure both release it.
  SDL_FreeSurface(surf);
  if (rc != 0) {
    Debug::LogError("Sheet: can't write '" + path + "': " + IMG_GetError());
    return false;
  }
  return true;
}

}  // namespace engine
