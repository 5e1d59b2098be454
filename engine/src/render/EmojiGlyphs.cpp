/*
 * Turns emoji strings into textures of a requested pixel size, using a colour bitmap font. A
 * request goes first to the cache of sized pictures, then to the cache of cropped strikes, and
 * only then to the font, which is opened on first need. Each strike is rendered once at the font's
 * own size and scaled from there, so several sizes of one emoji share it while it stays cached.
 * The font and both caches live in one static state.
 */
#include "engine/render/EmojiGlyphs.h"

#include <algorithm>
#include <cstring>

#include <SDL.h>
#include <SDL_ttf.h>

#include "FontFile.h"
#include "SurfacePixels.h"
#include "engine/Debug.h"
#include "engine/render/Font.h"
#include "engine/render/LruCache.h"
#include "engine/render/Shapes.h"

namespace engine {
namespace {

// The font holds one bitmap strike; asking for it directly avoids a rescale inside the font engine.
constexpr int32_t kStrike = 109;
constexpr size_t kStrikeBytes = size_t(2) << 20, kSizedBytes = size_t(2) << 20;

// Four bytes per pixel: a 128x128 picture counts as 65536, so 32 of them fill a 2 MiB budget.
size_t Bytes(const Texture2D& t) {
  return size_t(t.width()) * size_t(t.height()) * 4;
}

struct SizedKey {
  std::string glyph;
  int32_t px = 0;
  bool operator==(const SizedKey&) const = default;
};
struct SizedKeyHash {
  size_t operator()(const SizedKey& k) const { return std::hash<std::string>()(k.glyph) * 31 + size_t(k.px); }
};

struct State {
  bool tried = false;
  TTF_Font* font = nullptr;
  // Only pictures being painted read these, so a few megabytes of each keep painting quick.
  LruCache<std::string, std::shared_ptr<Texture2D>> strikes{256, kStrikeBytes};  // cropped, at the strike size
  LruCache<SizedKey, std::shared_ptr<Texture2D>, SizedKeyHash> sized{768, kSizedBytes};
  // The static state is destroyed at exit, when SDL_ttf may already have been shut down; closing a
  // font after that is invalid.
  ~State() {
    if (font && TTF_WasInit()) TTF_CloseFont(font);
  }
};
State& S() {
  static State s;
  return s;
}

TTF_Font* OpenFont() {
  State& s = S();
  // A failed attempt is remembered too: later calls return null at once, without another try or
  // log line.
  if (s.tried) return s.font;
  s.tried = true;
  if (!TTF_WasInit() && TTF_Init() != 0) {
    Debug::LogError(std::string("Art: font engine failed: ") + TTF_GetError());
    return nullptr;
  }
  SDL_RWops* rw = render_detail::OpenFontFile(EmojiGlyphs::kFontFile);
  // The 1 hands rw to SDL_ttf, which closes it with the font, or at once if opening fails.
  s.font = rw ? TTF_OpenFontRW(rw, 1, kStrike) : nullptr;
  if (!s.font)
    Debug::LogError(std::string("Art: can't open the emoji font '") + EmojiGlyphs::kFontFile + "': " + TTF_GetError());
  return s.font;
}

// Variation selectors and the zero-width joiner only modify their neighbours, so a font without
// glyphs for them can still draw the sequence.
bool Ignorable(uint32_t cp) {
  return cp == 0xFE0F || cp == 0xFE0E || cp == 0x200D;
}

std::shared_ptr<Texture2D> Strike(const std::string& glyph) {
  State& s = S();
  if (auto* t = s.strikes.Find(glyph)) return *t;
  TTF_Font* f = OpenFont();
  if (!f || !EmojiGlyphs::Has(glyph)) return nullptr;
  SDL_Color white{255, 255, 255, 255};
  SDL_Surface* raw = TTF_RenderUTF8_Blended(f, glyph.c_str(), white);
  if (!raw) {
    Debug::LogError("Art: can't render glyph '" + glyph + "': " + TTF_GetError());
    return nullptr;
  }
  // Fixes the byte order as R, G, B, A, which puts alpha at offset 3 for the scan below.
  SDL_Surface* conv = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(raw);
  // The font engine keeps its own copy of every colour glyph it rendered (up to 256 of them, 70 KB
  // each); the cropped strike is all that is used again. Setting the size empties that cache.
  TTF_SetFontSize(f, kStrike);
  // Tested only after the size reset, so the font's cache is emptied on this path as well.
  if (!conv) return nullptr;
  // Crop to the drawn pixels: the surface also holds the advance and line height.
  SDL_LockSurface(conv);
  const uint8_t* px = static_cast<const uint8_t*>(conv->pixels);
  // The bounds start inverted, so a picture with no pixel above alpha 8 fails the check below and
  // yields null.
  int x0 = conv->w, y0 = conv->h, x1 = -1, y1 = -1;
  for (int y = 0; y < conv->h; ++y)
    for (int x = 0; x < conv->w; ++x)
      if (px[size_t(y) * conv->pitch + size_t(x) * 4 + 3] > 8) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
      }
  SDL_UnlockSurface(conv);
  std::shared_ptr<Texture2D> tex;
  // Both edges are inclusive, hence the + 1: columns 10 to 118 make a width of 109.
  if (x1 >= x0 && y1 >= y0) tex = render_detail::CopySurfaceRect(conv, x0, y0, x1 - x0 + 1, y1 - y0 + 1);
  if (tex) tex->name = "emoji:" + glyph;
  SDL_FreeSurface(conv);
  // Only successes are stored; a glyph that failed is tried again on the next request.
  if (tex) s.strikes.Put(glyph, tex, Bytes(*tex));
  return tex;
}

}  // namespace

const char* EmojiGlyphs::kFontFile = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";

bool EmojiGlyphs::Available() {
  return OpenFont() != nullptr;
}

// Checks code points one by one, not whether the font joins the sequence into a single picture. An
// empty string, or one made only of ignorable code points, gives false.
bool EmojiGlyphs::Has(const std::string& glyph) {
  TTF_Font* f = OpenFont();
  if (!f) return false;
  bool any = false;
  for (uint32_t cp : TextEngine::DecodeUtf8(glyph)) {
    if (Ignorable(cp)) continue;
    if (!TTF_GlyphIsProvided32(f, cp)) return false;
    any = true;
  }
  return any;
}

std::shared_ptr<Texture2D> EmojiGlyphs::Get(const std::string& glyph, int32_t px) {
  px = std::clamp(px, 1, 1024);
  State& s = S();
  SizedKey key{glyph, px};
  if (auto* t = s.sized.Find(key)) return *t;
  auto strike = Strike(glyph);
  if (!strike) return nullptr;
  // The longer side becomes px and the other follows: a 136x128 strike at px 34 gives k = 0.25 and
  // 34x32. The floor of 1 below keeps very thin pictures from vanishing.
  float k = static_cast<float>(px) / std::max(strike->width(), strike->height());
  int32_t w = std::max(1, static_cast<int32_t>(std::lround(strike->width() * k)));
  int32_t h = std::max(1, static_cast<int32_t>(std::lround(strike->height() * k)));
  auto tex = std::make_shared<Texture2D>(w, h);
  ShapePainter::Stamp(*tex, *strike, 0, 0, static_cast<float>(w), static_cast<float>(h));
  tex->name = strike->name;
  s.sized.Put(key, tex, Bytes(*tex));
  return tex;
}

size_t EmojiGlyphs::CachedCount() {
  return S().sized.size() + S().strikes.size();
}
size_t EmojiGlyphs::CacheLimit() {
  return S().sized.limit() + S().strikes.limit();
}

// Splits the entries three to one between sized pictures and strikes: 1024 gives 768 and 256, the
// starting limits. Each cache keeps at least one entry, so a limit of 1 really allows two.
void EmojiGlyphs::SetCacheLimit(size_t entries) {
  S().sized.SetLimit(std::max<size_t>(1, entries * 3 / 4));
  S().strikes.SetLimit(std::max<size_t>(1, entries / 4));
}

// Textures already handed out survive through their shared pointers, and the font stays open.
void EmojiGlyphs::ClearCache() {
  S().sized.Clear();
  S().strikes.Clear();
}

}  // namespace engine
