/*
 * Finds, loads, draws and caches sprite pictures, and limits the memory their pixels take.
 * Sprites::Load turns a key into a sprite from its cache, a file, the art book or, last, a drawn
 * placeholder. A deferred texture starts with just a size and a fill function; MakePixels runs the
 * fill and hands the texture to the one PixelStore, which counts its bytes. TrimPixels drops the
 * pixels unused for longest and marks those textures pending, so the fill can make them again.
 * Keep takes a texture out of that cycle.
 */
#include "engine/render/Texture.h"

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include <SDL.h>

#include "ImageLib.h"
#include "PaintedCache.h"
#include "PngRead.h"
#include "SpriteKey.h"
#include "SurfacePixels.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/FileText.h"
#include "engine/Singletons.h"
#include "engine/render/ArtBook.h"
#include "engine/render/Font.h"

namespace engine {
namespace {

// Starts at 1, so 0 is not handed out as an id; atomic, so textures made on different threads get
// different ids.
std::atomic<uint64_t> gNextTextureId{1};

uint32_t BigEndian32(const unsigned char* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// The size of a PNG file whose chunks all fit and end with IEND at the end of the file, read without
// decoding its pixels, and whether every pixel is opaque (grey or colour without an alpha channel or
// a transparent colour); false for anything else (another format, a cut or damaged file).
bool WholePngSize(const std::string& path, int32_t& w, int32_t& h, bool& opaque) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::vector<unsigned char> bytes;
  unsigned char buf[16384];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.insert(bytes.end(), buf, buf + n);
  std::fclose(f);
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // The smallest file that can pass is 45 bytes: the signature (8), the IHDR chunk (4 length, 4
  // type, 13 data, 4 checksum) and an empty IEND chunk (12).
  if (bytes.size() < 8 + 25 + 12 || std::memcmp(bytes.data(), kSignature, 8) != 0) return false;
  const unsigned char* ihdr = bytes.data() + 8;
  if (BigEndian32(ihdr) != 13 || std::memcmp(ihdr + 4, "IHDR", 4) != 0) return false;
  const uint32_t pw = BigEndian32(ihdr + 8), ph = BigEndian32(ihdr + 12);
  constexpr uint32_t kMaxSide = 1u << 15;
  if (pw == 0 || ph == 0 || pw > kMaxSide || ph > kMaxSide) return false;
  // The chunk's data starts at ihdr + 8, and the colour type follows width (4), height (4) and bit
  // depth (1). Palette pictures, type 3, are reported as not opaque even without a tRNS chunk.
  const unsigned char colourType = ihdr[8 + 9];
  bool noAlpha = colourType == 0 || colourType == 2;
  size_t at = 8;
  bool ended = false;
  // A chunk takes 12 bytes besides its data. This condition also keeps the subtraction in the
  // length check from wrapping below zero.
  while (!ended && at + 12 <= bytes.size()) {
    const size_t length = BigEndian32(bytes.data() + at);
    if (length > bytes.size() - at - 12) return false;
    ended = std::memcmp(bytes.data() + at + 4, "IEND", 4) == 0;
    if (std::memcmp(bytes.data() + at + 4, "tRNS", 4) == 0) noAlpha = false;
    at += 12 + length;
  }
  if (!ended || at != bytes.size()) return false;
  w = static_cast<int32_t>(pw);
  h = static_cast<int32_t>(ph);
  opaque = noAlpha;
  return true;
}

// byKey holds whatever Load settled on, art and placeholders included; byFile holds only pictures
// read from disk, so different keys that lead to one path share a sprite.
struct SpriteCache {
  std::unordered_map<std::string, std::shared_ptr<Sprite>> byKey;
  std::unordered_map<std::string, std::shared_ptr<Sprite>> byFile;
  bool registered = false;
};
SpriteCache& Cache() {
  static SpriteCache c;
  if (!c.registered) {
    c.registered = true;
    SingletonRegistry::Register(&c, [] {
      // The flag is reset last: were it false earlier, the next Cache() call in here would
      // register the clean-up again. Once it is false, the next use of the cache registers anew.
      Cache().byKey.clear();
      Cache().byFile.clear();
      Cache().registered = false;
    });
  }
  return c;
}

// The 32-bit FNV-1a hash, wrapping on overflow. It depends on the bytes alone, so a key gets the
// same placeholder colour in every run.
uint32_t Fnv1a(const std::string& s) {
  uint32_t h = 2166136261u;
  for (unsigned char c : s) {
    h ^= c;
    h *= 16777619u;
  }
  return h;
}

// Puts a colour over a pixel whose channels are not multiplied by alpha, hence the division by the
// resulting alpha. An opaque colour at cover 0.5 over an empty pixel keeps its full colour and
// gets alpha 128. The caller must keep x and y inside the picture.
void BlendPixel(std::vector<uint8_t>& px, int32_t w, int32_t x, int32_t y, Color c, float cover) {
  uint8_t* p = px.data() + (size_t(y) * w + x) * 4;
  float a = c.a * cover;
  float da = p[3] / 255.0f;
  float oa = a + da * (1 - a);
  auto mix = [&](uint8_t d, float s) {
    if (oa <= 0) return uint8_t(0);
    float v = (s * a + d / 255.0f * da * (1 - a)) / oa;
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
  };
  p[0] = mix(p[0], c.r);
  p[1] = mix(p[1], c.g);
  p[2] = mix(p[2], c.b);
  p[3] = static_cast<uint8_t>(std::lround(oa * 255));
}

}  // namespace

// Deferred pictures whose pixels are in memory, with their bytes against the budget.
struct PixelStore {
  std::mutex m;
  std::unordered_set<const Texture2D*> held;
  size_t bytes = 0;
  size_t budget = size_t(8) << 20;

  // Counted from the size and not from the vector, so Remove and Trim subtract just what Add
  // added: 128 x 128 is 65536 bytes.
  static size_t Bytes(const Texture2D& t) { return size_t(t.width_) * size_t(t.height_) * 4; }
  void Add(const Texture2D& t) {
    std::lock_guard lock(m);
    // A picture already held is not counted twice.
    if (!held.insert(&t).second) return;
    bytes += Bytes(t);
    t.held_ = true;
    t.lastUse_ = Texture2D::PixelClock();
  }
  // A picture made from `pixels` that can be made again by `make`.
  static std::shared_ptr<Texture2D> Seeded(int32_t w, int32_t h, std::vector<uint8_t>&& pixels,
                                           std::function<void(Texture2D&)> make);
  void Remove(const Texture2D& t) {
    std::lock_guard lock(m);
    if (held.erase(&t)) bytes -= Bytes(t);
    t.held_ = false;
  }
  // Moves the clock on at each call, even within budget. Pictures stamped since the previous call
  // have lastUse_ equal to now and are spared, so the total can stay above the budget.
  void Trim() {
    std::lock_guard lock(m);
    const uint32_t now = Texture2D::PixelClock();
    Texture2D::pixelClock_.store(now + 1, std::memory_order_relaxed);
    if (bytes <= budget) return;
    std::vector<const Texture2D*> old;
    for (const Texture2D* t : held)
      if (t->lastUse_ != now && !t->making_) old.push_back(t);
    // Oldest first. Unsigned subtraction keeps the ages right when the clock wraps: with now at 2,
    // a stamp of 0xFFFFFFFF has age 3 and sorts before a stamp of 1, with age 1.
    std::sort(old.begin(), old.end(), [now](const Texture2D* a, const Texture2D* b) {
      return uint32_t(now - a->lastUse_) > uint32_t(now - b->lastUse_);
    });
    for (const Texture2D* t : old) {
      if (bytes <= budget) break;
      held.erase(t);
      bytes -= Bytes(*t);
      t->held_ = false;
      // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
      std::vector<uint8_t>().swap(t->pixels_);
      t->pending_ = true;
    }
  }
};

static PixelStore& Store();

// The pixels are in hand, so the picture is not pending and is counted at once; make runs only
// after a trim has dropped them. The vector must hold w * h * 4 bytes.
std::shared_ptr<Texture2D> PixelStore::Seeded(int32_t w, int32_t h, std::vector<uint8_t>&& pixels,
                                              std::function<void(Texture2D&)> make) {
  auto t = Texture2D::Deferred(w, h, std::move(make));
  t->pixels_ = std::move(pixels);
  t->pending_ = false;
  Store().Add(*t);
  return t;
}

static PixelStore& Store() {
  static PixelStore* s = new PixelStore;  // outlives textures destroyed at exit
  return *s;
}

// Negative sizes become 0 and the pixels start transparent. Members are initialised in the order
// they are declared, so width_ and height_ must be declared before pixels_.
Texture2D::Texture2D(int32_t w, int32_t h)
    : width_(std::max(0, w)),
      height_(std::max(0, h)),
      pixels_(size_t(width_) * height_ * 4, 0),
      id_(gNextTextureId++) {}

Texture2D::~Texture2D() {
  // Otherwise the store would keep a dangling pointer and go on counting the bytes.
  if (held_) Store().Remove(*this);
}

// Built as 0 x 0 so that no pixels are allocated, then given its real size. The fill may run again
// after each trim, so what it captures must stay valid as long as the texture.
std::shared_ptr<Texture2D> Texture2D::Deferred(int32_t w, int32_t h, std::function<void(Texture2D&)> fill) {
  auto t = std::make_shared<Texture2D>(0, 0);
  t->width_ = std::max(0, w);
  t->height_ = std::max(0, h);
  t->make_ = std::move(fill);
  t->pending_ = true;
  return t;
}

void Texture2D::MakePixels() const {
  // Cleared before the fill runs, so the picture is no longer pending while the fill writes to it.
  // The buffer starts transparent, and stays so where the fill draws nothing.
  pending_ = false;
  pixels_.assign(size_t(width_) * height_ * 4, 0);
  if (!make_) return;
  // Trim passes over a picture with this flag set, so its buffer is not freed during the fill.
  making_ = true;
  make_(const_cast<Texture2D&>(*this));
  making_ = false;
  // The fill may have written through the non-const pixels() of this picture only; kept pictures
  // have no make_ left.
  if (make_) Store().Add(*this);
}

// Without make_ the pixels could not be made again, so the picture leaves the store first and Trim
// can't drop them. The disk id and the opaque flag described the earlier content and are reset.
void Texture2D::Keep() {
  if (held_) Store().Remove(*this);
  make_ = nullptr;
  keptId = 0;
  opaque = false;
}

void Texture2D::TrimPixels() {
  Store().Trim();
}
size_t Texture2D::HeldPixelBytes() {
  std::lock_guard lock(Store().m);
  return Store().bytes;
}
size_t Texture2D::PixelBudget() {
  return Store().budget;
}
// A lower budget frees nothing until the next TrimPixels.
void Texture2D::SetPixelBudget(size_t bytes) {
  std::lock_guard lock(Store().m);
  Store().budget = bytes;
}

std::shared_ptr<Texture2D> Texture2D::LoadFile(const std::string& path) {
  // PNG files are decoded here; other formats go to the image library.
  std::string bytes;
  // A file that can't be read also falls through to the image library, whose error is then logged.
  if (ReadWholeFile(path, bytes) &&
      render_detail::IsPng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) {
    std::string error;
    auto tex = render_detail::PngTexture(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), error);
    if (!tex) {
      Debug::LogError("Texture: can't read '" + path + "': " + error);
      return nullptr;
    }
    tex->name = std::filesystem::path(path).stem().string();
    return tex;
  }
  SDL_Surface* s = render_detail::ImageLoad(path.c_str());
  if (!s) {
    Debug::LogError("Texture: can't read '" + path + "': " + IMG_GetError());
    return nullptr;
  }
  auto tex = render_detail::TextureFromSurface(s);
  // Freed before the result is checked, so a failed conversion releases it too.
  SDL_FreeSurface(s);
  if (!tex) {
    Debug::LogError("Texture: can't convert '" + path + "'");
    return nullptr;
  }
  tex->name = std::filesystem::path(path).stem().string();
  return tex;
}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture2D> tex, std::string name) {
  auto s = std::make_shared<Sprite>();
  // The name and rect are taken from the texture before it is moved from below. Without a texture
  // the rect keeps its default.
  s->name = name.empty() && tex ? tex->name : std::move(name);
  if (tex) s->rect = Rect(0, 0, static_cast<float>(tex->width()), static_cast<float>(tex->height()));
  s->texture = std::move(tex);
  return s;
}

// "Atlas[Bread_3]" becomes Atlas/Bread_3.png in the sprites folder; anything after the bracket is
// dropped. An empty result means the key has no usable path, as with a missing "]".
std::string Sprites::PathForKey(const std::string& key) {
  if (key.empty()) return {};
  std::string rel = key;
  size_t open = rel.find('[');
  if (open != std::string::npos) {
    size_t close = rel.find(']', open);
    if (close == std::string::npos) return {};
    rel = rel.substr(0, open) + "/" + rel.substr(open + 1, close - open - 1);
  }
  // Keys come from content: never let one reach outside the sprites folder.
  std::filesystem::path p(rel);
  if (p.is_absolute()) return {};
  for (auto& part : p)
    if (part == "..") return {};
  if (!p.has_extension()) p += ".png";
  return (std::filesystem::path(Application::streamingAssetsPath()) / "sprites" / p).string();
}

std::shared_ptr<Sprite> Sprites::LoadFile(const std::string& path) {
  auto& c = Cache();
  if (auto it = c.byFile.find(path); it != c.byFile.end()) return it->second;
  // Kept as a picture the store may let go of: read from the file again when used again.
  auto decode = [path](int32_t w, int32_t h) {
    return [path, w, h](Texture2D& t) {
      auto again = Texture2D::LoadFile(path);
      // The store counts bytes by the original size, so only a picture of that size is taken.
      // Otherwise an error is logged and the picture stays transparent.
      if (again && again->width() == w && again->height() == h)
        t.pixels() = std::move(again->pixels());
      else
        Debug::LogError("Texture: '" + path + "' changed or went while in use");
    };
  };
  std::shared_ptr<Texture2D> tex;
  int32_t w = 0, h = 0;
  bool opaque = false;
  if (WholePngSize(path, w, h, opaque)) {
    // Decoded when first drawn: a picture loaded for a page that is not shown costs no decoding.
    tex = Texture2D::Deferred(w, h, decode(w, h));
    tex->opaque = opaque;
    tex->name = std::filesystem::path(path).stem().string();
  } else {
    // Other formats, and files that are not a whole PNG, are read now, so a broken one fails here.
    auto file = Texture2D::LoadFile(path);
    // A failure is not cached, so a later call tries the file again.
    if (!file) return nullptr;
    w = file->width();
    h = file->height();
    tex = PixelStore::Seeded(w, h, std::move(file->pixels()), decode(w, h));
    tex->name = file->name;
  }
  // The renderer may keep its sized copies of the file's picture on disk, named by the file and
  // its size and time: a changed file is another picture.
  if (!render_detail::PaintedCache::Folder().empty()) {
    std::error_code ec;
    const uint64_t bytes = std::filesystem::file_size(path, ec);
    const auto when = ec ? 0 : std::filesystem::last_write_time(path, ec).time_since_epoch().count();
    if (!ec) {
      uint64_t id = render_detail::Fnv64(std::string("picture file"));
      // Each hash starts from the one before, so path, size and time all shape the id. If either
      // file query fails, keptId is left alone.
      id = render_detail::Fnv64(&bytes, sizeof bytes, render_detail::Fnv64(path, id));
      tex->keptId = render_detail::Fnv64(&when, sizeof when, id);
    }
  }
  auto s = Sprite::Create(tex, tex->name);
  c.byFile[path] = s;
  return s;
}

// Returns null, without logging, when the key has no path or no file is there; Load relies on that
// to go on to the art book.
std::shared_ptr<Sprite> Sprites::TryLoad(const std::string& key) {
  std::string path = PathForKey(key);
  std::error_code ec;
  if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return nullptr;
  auto s = LoadFile(path);
  if (s) s->name = render_detail::SpriteName(key);
  return s;
}

std::shared_ptr<Sprite> Sprites::Load(const std::string& key) {
  auto& c = Cache();
  if (auto it = c.byKey.find(key); it != c.byKey.end()) return it->second;
  auto s = TryLoad(key);
  if (!s) s = ArtBook::Picture(key);  // drawn from the art table
  if (!s) s = Placeholder(key);
  // Kept whatever its source: a key that got a placeholder keeps it until the cache is cleared,
  // even if its file turns up later.
  c.byKey[key] = s;
  return s;
}

// Up to two word initials and the last three digits of the trailing number: "goldCoin_12" gives
// "GC12", "Tile_12345" gives "T345". A name without letters or digits gives "?".
std::string Sprites::PlaceholderLabel(const std::string& key) {
  std::string name = render_detail::SpriteName(key);
  std::string letters, digits;
  bool newWord = true;
  char prev = 0;
  for (char ch : name) {
    unsigned char u = static_cast<unsigned char>(ch);
    if (std::isdigit(u)) {
      digits.push_back(ch);
      newWord = true;
    } else if (std::isalpha(u)) {
      bool camel = std::isupper(u) && prev && std::islower(static_cast<unsigned char>(prev));
      if ((newWord || camel) && letters.size() < 2) letters.push_back(static_cast<char>(std::toupper(u)));
      // In "3_Bread" the B starts a new word, so the 3 before it is dropped and the label is "B".
      if (!digits.empty() && newWord) digits.clear();  // only the trailing number counts
      newWord = false;
    } else {
      newWord = true;
    }
    prev = ch;
  }
  if (digits.size() > 3) digits = digits.substr(digits.size() - 3);
  std::string label = letters + digits;
  return label.empty() ? "?" : label;
}

// Takes hue, saturation (0.45 to 0.69) and value (0.70 to 0.89) from different parts of the hash,
// then converts HSV to RGB. A hash with h % 360 = 90 has hue 1.5, so it falls in case 1 with x at
// half of c.
Color Sprites::PlaceholderColor(const std::string& key) {
  uint32_t h = Fnv1a(key);
  float hue = (h % 360) / 60.0f;
  float s = 0.45f + ((h >> 9) % 25) / 100.0f, v = 0.70f + ((h >> 17) % 20) / 100.0f;
  float c = v * s, x = c * (1 - std::fabs(std::fmod(hue, 2.0f) - 1)), m = v - c;
  float r = 0, g = 0, b = 0;
  switch (static_cast<int>(hue)) {
    case 0:
      r = c;
      g = x;
      break;
    case 1:
      r = x;
      g = c;
      break;
    case 2:
      g = c;
      b = x;
      break;
    case 3:
      g = x;
      b = c;
      break;
    case 4:
      r = x;
      b = c;
      break;
    default:
      r = c;
      b = x;
      break;
  }
  return {r + m, g + m, b + m, 1};
}

std::shared_ptr<Sprite> Sprites::Placeholder(const std::string& key) {
  const int32_t n = 128;
  const float radius = 24;
  // Drawn when first shown: a prefab full of unknown keys loads without rasterising any.
  auto tex = Texture2D::Deferred(n, n, [key](Texture2D& t) { DrawPlaceholder(key, t); });
  tex->name = "placeholder:" + key;
  auto s = Sprite::Create(tex, render_detail::SpriteName(key));
  // 28 on each side, enough to take in the rounded corner. The radius must match the one in
  // DrawPlaceholder.
  s->border = Vector4(radius + 4, radius + 4, radius + 4, radius + 4);
  s->placeholder = true;
  return s;
}

void Sprites::DrawPlaceholder(const std::string& key, Texture2D& tex) {
  const int32_t n = tex.width();
  const float radius = 24, edge = 5;
  Color fill = PlaceholderColor(key);
  Color rim{fill.r * 0.6f, fill.g * 0.6f, fill.b * 0.6f, 1};
  auto& px = tex.pixels();
  // Rounded square with a darker rim; coverage from the distance to the rounded edge.
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      float fx = x + 0.5f, fy = y + 0.5f;
      // The nearest point of the inner square on which the corner circles are centred. For pixel
      // (0, 64) the distance is 23.5, so d is 0.5: full cover, rim colour. Pixel (0, 0) is 33.2
      // away and is skipped. std::clamp needs n to be at least 48 here.
      float cx = std::clamp(fx, radius, n - radius), cy = std::clamp(fy, radius, n - radius);
      float d = radius - std::hypot(fx - cx, fy - cy);  // inside distance from the outer edge
      float cover = std::clamp(d + 0.5f, 0.0f, 1.0f);
      if (cover <= 0) continue;
      Color c = d < edge ? rim : fill;
      BlendPixel(px, n, x, y, c, cover);
    }
  }
  std::string label = PlaceholderLabel(key);
  TextSettings ts;
  // Labels have at most five characters; longer ones get a smaller size.
  ts.fontSize = label.size() <= 2 ? 56 : (label.size() <= 3 ? 44 : 32);
  ts.richText = false;
  TextLayout lay = TextEngine::Layout(*Font::Default(), label, ts);
  TextEngine::Align(lay, TextAnchor::MiddleCenter, n, n);
  float lum = 0.299f * fill.r + 0.587f * fill.g + 0.114f * fill.b;
  // Dark ink on light fills, white on the rest, judged by weighted brightness.
  Color ink = lum > 0.6f ? Color(0.1f, 0.1f, 0.1f, 1) : Color::white();
  for (auto& g : lay.glyphs) {
    const auto& gp = g.texture->pixels();
    for (int gy = 0; gy < g.texture->height(); ++gy)
      for (int gx = 0; gx < g.texture->width(); ++gx) {
        int x = static_cast<int>(g.x) + gx, y = static_cast<int>(g.y) + gy;
        // Glyphs may reach past the picture, and BlendPixel does no bounds check.
        if (x < 0 || y < 0 || x >= n || y >= n) continue;
        // Only the glyph's alpha is used, as cover for the ink.
        uint8_t a = gp[(size_t(gy) * g.texture->width() + gx) * 4 + 3];
        if (a) BlendPixel(px, n, x, y, ink, a / 255.0f);
      }
  }
}

// Sprites still held elsewhere live on, but the next Load of their key makes a new one. The
// registered flag stays set because the clean-up is still in place.
void Sprites::ClearCache() {
  Cache().byKey.clear();
  Cache().byFile.clear();
}

}  // namespace engine
