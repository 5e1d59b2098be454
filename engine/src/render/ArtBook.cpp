// Sections:
//   the book - chains, entries and key patterns
//   table - reading the art table
//   loading - finding the table and its entries
//   painting - backings, texts and glyphs of a picture
//   painted pictures - pictures kept on disk and their sprites
//   ArtBook - the calls the game makes

#include "engine/render/ArtBook.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "PaintedCache.h"
#include "SpriteKey.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/FileText.h"
#include "engine/Singletons.h"
#include "engine/prefab/PrefabJson.h"
#include "engine/render/EmojiGlyphs.h"
#include "engine/render/Font.h"
#include "engine/render/LruCache.h"

namespace engine {
// --- the book ------------------------------------------------------------------------------------

namespace {

using json = nlohmann::ordered_json;

struct Chain {
  std::string name;
  std::vector<ArtEntry> levels;  // level 1 first
};

struct SizedKey {
  std::string key;
  int32_t px = 0;
  bool operator==(const SizedKey&) const = default;
};
struct SizedKeyHash {
  size_t operator()(const SizedKey& k) const { return std::hash<std::string>()(k.key) * 31 + size_t(k.px); }
};

struct Book {
  bool loaded = false;
  bool registered = false;
  std::string source;
  uint64_t contentHash = 0;  // of the table's text: painted pictures kept on disk are keyed by it
  std::map<std::string, ShapeStyle> styles;
  std::unordered_map<std::string, ArtEntry> exact;  // lower-case key -> entry
  std::vector<ArtEntry> globs;                      // entries with a '*' pattern, in table order
  // Each glob entry's patterns in lower case, whether one names an atlas (matches whole keys), and
  // the letters it needs (see CharMask).
  struct Glob {
    std::string pattern;
    bool whole = false;
    uint64_t needs = 0;
  };
  std::vector<std::vector<Glob>> globPatterns;
  std::vector<Chain> chains;
  std::unordered_map<std::string, size_t> chainIndex;  // lower-case chain name
  std::vector<std::string> errors;
  std::unordered_map<std::string, const ArtEntry*> lookups;  // memo of Find, by key
  LruCache<SizedKey, std::shared_ptr<Sprite>, SizedKeyHash> pictures{512};

  void Clear() {
    loaded = false;
    source.clear();
    contentHash = 0;
    styles.clear();
    exact.clear();
    globs.clear();
    globPatterns.clear();
    chains.clear();
    chainIndex.clear();
    errors.clear();
    lookups.clear();
    pictures.Clear();
  }
};

Book& B() {
  static Book b;
  if (!b.registered) {
    b.registered = true;
    SingletonRegistry::Register(&b, [] {
      B().Clear();
      B().pictures.SetLimit(512);
      B().registered = false;
    });
  }
  return b;
}

std::string Lower(std::string s) {
  for (auto& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

// The characters of a text as bits (a character's code modulo 64): a pattern needing a bit the key
// lacks can't match it, since only '*' stands for other characters. Shared bits only let more
// patterns through to the real match.
uint64_t CharMask(const std::string& s) {
  uint64_t m = 0;
  for (unsigned char c : s)
    if (c != '*') m |= uint64_t(1) << (c & 63);
  return m;
}

bool GlobMatch(const char* p, const char* s) {
  // Iterative '*' matching with one backtrack point.
  const char *star = nullptr, *resume = nullptr;
  while (*s) {
    if (*p == '*') {
      star = p++;
      resume = s;
    } else if (*p == *s) {
      ++p;
      ++s;
    } else if (star) {
      p = star + 1;
      s = ++resume;
    } else {
      return false;
    }
  }
  while (*p == '*') ++p;
  return *p == 0;
}

// Keys are written by hand; a pattern that could never name a sprite is an error, not a silent miss.
bool ValidPattern(const std::string& p, std::string& why) {
  if (p.empty()) {
    why = "empty key pattern";
    return false;
  }
  int depth = 0;
  for (char ch : p) {
    unsigned char u = static_cast<unsigned char>(ch);
    if (ch == '[')
      ++depth;
    else if (ch == ']')
      --depth;
    else if (!(std::isalnum(u) || ch == '_' || ch == '-' || ch == '*' || ch == '/' || ch == '.')) {
      why = "bad character in key pattern '" + p + "'";
      return false;
    }
    if (depth < 0 || depth > 1) {
      why = "unbalanced brackets in key pattern '" + p + "'";
      return false;
    }
  }
  if (depth != 0) {
    why = "unbalanced brackets in key pattern '" + p + "'";
    return false;
  }
  if (p.find_first_not_of('*') == std::string::npos) {
    why = "key pattern '" + p + "' matches everything";
    return false;
  }
  return true;
}

// --- table ---------------------------------------------------------------------------------------

struct Parser {
  std::vector<std::string>& errors;
  std::string where;

  bool Fail(const std::string& msg) {
    errors.push_back(where + ": " + msg);
    return false;
  }

  bool ColorOf(const json& v, Color& out, const char* field) {
    if (!v.is_string() || !Color::TryParseHtmlString(v.get<std::string>().c_str(), out))
      return Fail(std::string("bad colour for '") + field + "': " + v.dump());
    return true;
  }
  bool NumOf(const json& v, float& out, const char* field, float lo, float hi) {
    if (!v.is_number()) return Fail(std::string("'") + field + "' is not a number");
    out = v.get<float>();
    if (!(out >= lo && out <= hi)) return Fail(std::string("'") + field + "' out of range: " + v.dump());
    return true;
  }
  bool GlyphOf(const json& v, std::string& out) {
    if (!v.is_string() || v.get<std::string>().empty()) return Fail("glyph is not a text: " + v.dump());
    out = v.get<std::string>();
    if (!EmojiGlyphs::Has(out)) return Fail("unknown glyph '" + out + "'");
    return true;
  }

  bool Style(const json& v, ShapeStyle& s) {
    if (!v.is_object()) return Fail("a style is an object");
    for (auto& [k, val] : v.items()) {
      bool ok = true;
      if (k == "top")
        ok = ColorOf(val, s.top, "top");
      else if (k == "bottom")
        ok = ColorOf(val, s.bottom, "bottom");
      else if (k == "fill")
        ok = ColorOf(val, s.top, "fill") && ColorOf(val, s.bottom, "fill");
      else if (k == "outline")
        ok = ColorOf(val, s.outline, "outline");
      else if (k == "outlineWidth")
        ok = NumOf(val, s.outlineWidth, "outlineWidth", 0, 64);
      else if (k == "radius")
        ok = NumOf(val, s.radius, "radius", 0, 256);
      else if (k == "shadow")
        ok = NumOf(val, s.shadow, "shadow", 0, 64);
      else if (k == "shadowColor")
        ok = ColorOf(val, s.shadowColor, "shadowColor");
      else if (k == "gloss") {
        if (!val.is_boolean())
          ok = Fail("'gloss' is not true or false");
        else
          s.gloss = val.get<bool>();
      } else
        ok = Fail("unknown style field '" + k + "'");
      if (!ok) return false;
    }
    return true;
  }

  bool Layer(const json& v, ArtLayer& l) {
    if (v.is_string()) return GlyphOf(v, l.glyph);
    if (!v.is_object()) return Fail("a layer is a glyph or an object");
    for (auto& [k, val] : v.items()) {
      bool ok = true;
      if (k == "glyph")
        ok = GlyphOf(val, l.glyph);
      else if (k == "text") {
        if (!val.is_string() || val.get<std::string>().empty())
          ok = Fail("'text' is not a text");
        else
          l.text = val.get<std::string>();
      } else if (k == "color")
        ok = ColorOf(val, l.color, "color");
      else if (k == "scale")
        ok = NumOf(val, l.scale, "scale", 0.05f, 2);
      else if (k == "x")
        ok = NumOf(val, l.x, "x", -1, 1);
      else if (k == "y")
        ok = NumOf(val, l.y, "y", -1, 1);
      else
        ok = Fail("unknown layer field '" + k + "'");
      if (!ok) return false;
    }
    if (l.glyph.empty() == l.text.empty()) return Fail("a layer has either a glyph or a text");
    return true;
  }

  // The fields every picture shares; `allowKey` is false for chain levels, whose key is implied.
  bool Entry(const json& v, ArtEntry& e, bool allowKey, const std::map<std::string, ShapeStyle>& styles) {
    if (v.is_string() || v.is_array()) {
      // Shorthand of a level: one glyph, or layers.
      json wrapped = json::object();
      wrapped["glyphs"] = v.is_string() ? json::array({v}) : v;
      return Entry(wrapped, e, allowKey, styles);
    }
    if (!v.is_object()) return Fail("an entry is an object");
    for (auto& [k, val] : v.items()) {
      bool ok = true;
      if (k == "key" && allowKey) {
        std::vector<json> keys = val.is_array() ? val.get<std::vector<json>>() : std::vector<json>{val};
        for (auto& kv : keys) {
          std::string why;
          if (!kv.is_string())
            ok = Fail("a key is not a text");
          else if (!ValidPattern(kv.get<std::string>(), why))
            ok = Fail(why);
          if (!ok) break;
          e.patterns.push_back(kv.get<std::string>());
        }
      } else if (k == "glyph") {
        ArtLayer l;
        ok = GlyphOf(val, l.glyph);
        e.layers.push_back(l);
      } else if (k == "glyphs") {
        if (!val.is_array() || val.empty())
          ok = Fail("'glyphs' is not a list of layers");
        else
          for (auto& lv : val) {
            ArtLayer l;
            if (!(ok = Layer(lv, l))) break;
            e.layers.push_back(l);
          }
      } else if (k == "pick") {
        if (!val.is_array() || val.empty())
          ok = Fail("'pick' is not a list of glyphs");
        else
          for (auto& gv : val) {
            std::string g;
            if (!(ok = GlyphOf(gv, g))) break;
            e.pick.push_back(g);
          }
      } else if (k == "backing") {
        static const std::map<std::string, ArtBacking> kinds{{"none", ArtBacking::None},
                                                             {"circle", ArtBacking::Circle},
                                                             {"square", ArtBacking::Square},
                                                             {"star", ArtBacking::Star}};
        auto it = val.is_string() ? kinds.find(val.get<std::string>()) : kinds.end();
        if (it == kinds.end())
          ok = Fail("unknown backing " + val.dump());
        else
          e.backing = it->second;
      } else if (k == "tint")
        ok = ColorOf(val, e.tint, "tint");
      else if (k == "grade") {
        float g = 0;
        ok = NumOf(val, g, "grade", 0, 4);
        e.grade = static_cast<int32_t>(g);
      } else if (k == "badge") {
        e.hasBadge = true;
        if (val.is_string())
          ok = GlyphOf(val, e.badge.glyph);
        else if (!val.is_object())
          ok = Fail("a badge is a glyph or an object");
        else
          for (auto& [bk, bv] : val.items()) {
            if (bk == "glyph")
              ok = GlyphOf(bv, e.badge.glyph);
            else if (bk == "text" && bv.is_string())
              e.badge.text = bv.get<std::string>();
            else if (bk == "color")
              ok = ColorOf(bv, e.badge.color, "color");
            else if (bk == "corner") {
              static const std::vector<std::string> corners{"tl", "tr", "bl", "br"};
              auto it =
                  bv.is_string() ? std::find(corners.begin(), corners.end(), bv.get<std::string>()) : corners.end();
              if (it == corners.end())
                ok = Fail("unknown badge corner " + bv.dump());
              else
                e.badge.corner = static_cast<int32_t>(it - corners.begin());
            } else
              ok = Fail("unknown badge field '" + bk + "'");
            if (!ok) break;
          }
        if (ok && e.badge.glyph.empty() && e.badge.text.empty()) ok = Fail("a badge needs a glyph or a text");
      } else if (k == "size") {
        float px = 0;
        ok = NumOf(val, px, "size", 16, 1024);
        e.size = static_cast<int32_t>(px);
      } else if (k == "style") {
        if (!val.is_string() || !styles.count(val.get<std::string>()))
          ok = Fail("unknown style " + val.dump());
        else
          e.style = val.get<std::string>();
      } else
        ok = Fail("unknown field '" + k + "'");
      if (!ok) return false;
    }
    if (allowKey && e.patterns.empty()) return Fail("an entry needs a 'key'");
    if (e.style.empty() && e.layers.empty() && e.pick.empty() && e.backing == ArtBacking::None)
      return Fail("an entry draws nothing");
    return true;
  }
};

void LoadInto(Book& b, const std::string& text, const std::string& source) {
  b.Clear();
  b.loaded = true;
  b.source = source;
  b.contentHash = render_detail::Fnv64(text);
  json root;
  // Emptied member by member when done (see TearDownJson).
  struct Drop {
    json& doc;
    ~Drop() { TearDownJson(doc); }
  } drop{root};
  try {
    if (!ReadJson(text, root)) root = json::parse(text);
  } catch (const std::exception& ex) {
    b.errors.push_back(source + ": not JSON: " + ex.what());
    return;
  }
  if (!root.is_object()) {
    b.errors.push_back(source + ": the table is an object");
    return;
  }
  for (auto& [section, val] : root.items()) {
    if (section == "styles") {
      if (!val.is_object())
        b.errors.push_back(source + ": 'styles' is an object");
      else
        for (auto& [name, sv] : val.items()) {
          Parser p{b.errors, source + " style '" + name + "'"};
          ShapeStyle s;
          if (p.Style(sv, s)) b.styles[name] = s;
        }
    }
  }
  for (auto& [section, val] : root.items()) {
    // "keywords" (glyph to the words an item name drawn with it uses) is for content checks only.
    if (section == "styles" || section == "about" || section == "keywords") continue;
    if (section == "sprites") {
      if (!val.is_array()) {
        b.errors.push_back(source + ": 'sprites' is a list");
        continue;
      }
      for (size_t i = 0; i < val.size(); ++i) {
        Parser p{b.errors, source + " sprites[" + std::to_string(i) + "]"};
        if (val[i].is_object() && val[i].contains("key") && val[i]["key"].is_string())
          p.where += " '" + val[i]["key"].get<std::string>() + "'";
        ArtEntry e;
        e.where = p.where;
        if (!p.Entry(val[i], e, true, b.styles)) continue;
        bool glob = false;
        for (auto& pat : e.patterns) glob |= pat.find('*') != std::string::npos;
        if (glob) {
          auto& low = b.globPatterns.emplace_back();
          for (auto& pat : e.patterns) {
            Book::Glob g;
            g.pattern = Lower(pat);
            g.whole = g.pattern.find('[') != std::string::npos;
            g.needs = CharMask(g.pattern);
            low.push_back(std::move(g));
          }
          b.globs.push_back(std::move(e));
        } else {
          for (auto& pat : e.patterns) b.exact.emplace(Lower(pat), e);  // the first entry naming a key wins
        }
      }
    } else if (section == "chains") {
      if (!val.is_object()) {
        b.errors.push_back(source + ": 'chains' is an object");
        continue;
      }
      for (auto& [name, cv] : val.items()) {
        Parser p{b.errors, source + " chain '" + name + "'"};
        std::string why;
        if (!ValidPattern(name, why) || name.find('*') != std::string::npos) {
          p.Fail("bad chain name");
          continue;
        }
        if (!cv.is_object() || !cv.contains("levels") || !cv["levels"].is_array() || cv["levels"].empty()) {
          p.Fail("a chain needs a list of 'levels'");
          continue;
        }
        ArtEntry base;
        base.backing = ArtBacking::Circle;
        std::vector<int32_t> rarity;
        bool ok = true;
        for (auto& [k, v] : cv.items()) {
          if (k == "levels") continue;
          if (k == "tint")
            ok &= p.ColorOf(v, base.tint, "tint");
          else if (k == "backing") {
            ArtEntry probe;
            json one = json::object({{"backing", v}, {"glyph", "\xE2\xAD\x90"}});
            ok &= p.Entry(one, probe, false, b.styles);
            base.backing = probe.backing;
          } else if (k == "rarity") {
            if (!v.is_array())
              ok &= p.Fail("'rarity' is a list of numbers");
            else
              for (auto& r : v) {
                if (!r.is_number_integer() || r.get<int32_t>() < 0 || r.get<int32_t>() > 4) {
                  ok &= p.Fail("rarity values are 0 to 4");
                  break;
                }
                rarity.push_back(r.get<int32_t>());
              }
          } else
            ok &= p.Fail("unknown chain field '" + k + "'");
        }
        if (!ok) continue;
        Chain chain{name, {}};
        const json& levels = cv["levels"];
        int32_t n = static_cast<int32_t>(levels.size());
        for (int32_t i = 0; i < n; ++i) {
          Parser lp{b.errors, p.where + " level " + std::to_string(i + 1)};
          ArtEntry e = base;
          e.where = lp.where;
          json lv = levels[i];
          if (!lp.Entry(lv, e, false, b.styles)) {
            ok = false;
            break;
          }
          // Higher levels and rarer items stand on grander backings.
          int32_t byLevel = n > 1 ? static_cast<int32_t>(std::lround(4.0 * i / (n - 1))) : 0;
          int32_t byRarity = i < static_cast<int32_t>(rarity.size()) ? rarity[i] : 0;
          if (!(lv.is_object() && lv.contains("grade"))) e.grade = std::max(byLevel * 3 / 4, byRarity);
          e.patterns = {name + "_" + std::to_string(i + 1)};
          chain.levels.push_back(std::move(e));
        }
        if (!ok) continue;  // half a chain would hide which levels are missing
        b.chainIndex[Lower(name)] = b.chains.size();
        b.chains.push_back(std::move(chain));
      }
    } else {
      b.errors.push_back(source + ": unknown section '" + section + "'");
    }
  }
  for (auto& e : b.errors) Debug::LogError("Art table: " + e);
}

// --- loading -------------------------------------------------------------------------------------

// The table's path for the assets folder in use, made again only when that folder changes.
const std::string& TablePath() {
  static std::string base, path;
  const std::string& now = Application::streamingAssetsPath();
  if (path.empty() || now != base) {
    base = now;
    path = (std::filesystem::path(base) / "art" / "art.json").string();
  }
  return path;
}

void EnsureLoaded() {
  Book& b = B();
  const std::string& path = TablePath();
  if (b.loaded && b.source == path) return;
  if (b.loaded && b.source.rfind("text:", 0) == 0) return;  // a table given as text stays until Reset
  std::string text;
  if (!ReadWholeFile(path, text)) {
    b.Clear();
    b.loaded = true;
    b.source = path;
    return;  // no table: every key without a file is a placeholder
  }
  LoadInto(b, text, path);
}

const ArtEntry* FindIn(Book& b, const std::string& key) {
  std::string full = Lower(key), name = Lower(render_detail::SpriteName(key));
  if (auto it = b.exact.find(full); it != b.exact.end()) return &it->second;
  if (auto it = b.exact.find(name); it != b.exact.end()) return &it->second;
  // Chain name and level: "Desserts_3".
  size_t us = name.find_last_of('_');
  if (us != std::string::npos && us + 1 < name.size() &&
      name.find_first_not_of("0123456789", us + 1) == std::string::npos && name.size() - us <= 4) {
    if (auto it = b.chainIndex.find(name.substr(0, us)); it != b.chainIndex.end()) {
      int32_t level = std::stoi(name.substr(us + 1));
      const Chain& c = b.chains[it->second];
      if (level >= 1 && level <= static_cast<int32_t>(c.levels.size())) return &c.levels[level - 1];
    }
  }
  // A pattern naming an atlas ("Flags[*]") matches whole keys; any other matches the picture's name.
  const uint64_t hasFull = CharMask(full), hasName = CharMask(name);
  for (size_t i = 0; i < b.globs.size(); ++i)
    for (auto& g : b.globPatterns[i]) {
      if (g.needs & ~(g.whole ? hasFull : hasName)) continue;
      if (GlobMatch(g.pattern.c_str(), g.whole ? full.c_str() : name.c_str())) return &b.globs[i];
    }
  return nullptr;
}

// --- painting ------------------------------------------------------------------------------------

uint32_t Hash(const std::string& s) {
  uint32_t h = 2166136261u;
  for (unsigned char c : s) {
    h ^= c;
    h *= 16777619u;
  }
  return h;
}

Color Lighter(Color c, float t) {
  return Color::Lerp(c, Color(1, 1, 1, c.a), t);
}
Color Darker(Color c, float t) {
  return {c.r * (1 - t), c.g * (1 - t), c.b * (1 - t), c.a};
}

const Color kGold{0.98f, 0.78f, 0.22f, 1};

void DrawBacking(Texture2D& tex, const ArtEntry& e) {
  float n = static_cast<float>(tex.width());
  float c = n / 2, r = n * 0.40f;
  int32_t g = e.grade;
  ShapePainter::Sdf shape;
  switch (e.backing) {
    case ArtBacking::Square:
      shape = [=](float x, float y) { return ShapePainter::RoundRectSdf(x, y, c - r, c - r, 2 * r, 2 * r, r * 0.35f); };
      break;
    case ArtBacking::Star:
      shape = [=](float x, float y) { return ShapePainter::StarSdf(x, y, c, c + r * 0.06f, r * 1.12f, 5, 0.55f); };
      break;
    default:
      shape = [=](float x, float y) { return ShapePainter::CircleSdf(x, y, c, c, r); };
      break;
  }
  if (g >= 4) {
    // Sun rays behind the grandest pictures.
    ShapePainter::Paint(
        tex, [=](float x, float y) { return ShapePainter::StarSdf(x, y, c, c, n * 0.495f, 14, 0.72f); },
        [=](float x, float y) {
          float dx = x - c, dy = y - c;
          float d = std::sqrt(dx * dx + dy * dy) / (n * 0.5f);
          return Color(1, 0.93f, 0.55f, 0.85f * (1 - d * 0.6f));
        });
  }
  if (g >= 2) ShapePainter::Halo(tex, shape, Lighter(g >= 3 ? kGold : e.tint, 0.3f) * Color(1, 1, 1, 0.7f), n * 0.07f);
  ShapePainter::Halo(
      tex, [&](float x, float y) { return shape(x, y - n * 0.02f); }, Color(0, 0, 0, 0.22f), n * 0.035f);
  Color rim = g >= 3 ? kGold : Darker(e.tint, g >= 1 ? 0.32f : 0.18f);
  float rimWidth = n * (g >= 3 ? 0.045f : (g >= 1 ? 0.03f : 0.018f));
  ShapePainter::Paint(
      tex, shape,
      [=](float x, float y) {
        // Lit from the upper left: lighter there, the tint towards the far edge.
        float dx = x - (c - r * 0.3f), dy = y - (c - r * 0.35f);
        float d = std::sqrt(dx * dx + dy * dy) / (r * 1.6f);
        return Color::Lerp(Lighter(e.tint, 0.55f), e.tint, d);
      },
      rim, rimWidth);
  if (g >= 3) {
    // A thin light line inside the gold rim.
    float inner = rimWidth + n * 0.006f;
    ShapePainter::Paint(
        tex,
        [&](float x, float y) {
          float d = shape(x, y) + inner;
          return std::max(d, -(d + n * 0.008f));
        },
        [](float, float) { return Color(1, 1, 1, 0.75f); });
  }
  // Gloss on the upper part.
  ShapePainter::Paint(
      tex,
      [=](float x, float y) {
        float dx = (x - c) / (r * 0.62f), dy = (y - (c - r * 0.5f)) / (r * 0.32f);
        return (std::sqrt(dx * dx + dy * dy) - 1) * r * 0.3f;
      },
      [=](float, float y) { return Color(1, 1, 1, 0.32f * std::clamp((c - y) / r, 0.0f, 1.0f)); });
}

// Twelve steps around a circle, from the right clockwise (y down); the ones above and below each
// other share their x exactly, so their stamps share a pass.
constexpr float kSin60 = 0.8660254f;
constexpr Vector2 kAround[12] = {{1, 0},           {kSin60, 0.5f},  {0.5f, kSin60},  {0, 1},
                                 {-0.5f, kSin60},  {-kSin60, 0.5f}, {-1, 0},         {-kSin60, -0.5f},
                                 {-0.5f, -kSin60}, {0, -1},         {0.5f, -kSin60}, {kSin60, -0.5f}};

const char* const kBoldFiles[2] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                                   "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};

void DrawText(Texture2D& tex, const std::string& text, float cx, float cy, float boxW, float boxH, Color color) {
  static std::shared_ptr<Font> bold = Font::FromFiles("ArtBold", {kBoldFiles[0], kBoldFiles[1]});
  TextSettings ts;
  ts.fontSize = std::max(8, static_cast<int32_t>(boxH * 0.8f));
  ts.richText = false;
  TextLayout lay = TextEngine::Layout(*bold, text, ts);
  if (lay.width <= 0 || lay.height <= 0) return;
  float k = std::min(1.0f, std::min(boxW / lay.width, boxH / lay.height));
  float ox = cx - lay.width * k / 2, oy = cy - lay.height * k / 2;
  float edge = std::max(1.5f, boxH * 0.07f);
  Color ink = Darker(color, 0.78f);
  ink.a = 0.95f;
  // Outline by stamping the dark text around the letters, then the letters on top: each a layer
  // of one colour, blended once.
  std::vector<ShapePainter::StampPlace> outline, letters;
  for (auto& g : lay.glyphs) {
    if (!g.texture) continue;
    float gx = ox + g.x * k, gy = oy + g.y * k, gw = g.w * k, gh = g.h * k;
    for (const Vector2& d : kAround)
      outline.push_back({g.texture.get(), gx + d.x * edge, gy + d.y * edge + edge * 0.4f, gw, gh});
    letters.push_back({g.texture.get(), gx, gy, gw, gh});
  }
  ShapePainter::StampLayer(tex, outline, ink);
  ShapePainter::StampLayer(tex, letters, color);
}

bool DrawGlyph(Texture2D& tex, const std::string& glyph, float cx, float cy, float box, bool shadow) {
  int32_t px = std::max(4, static_cast<int32_t>(std::lround(box)));
  auto g = EmojiGlyphs::Get(glyph, px);
  if (!g) return false;
  float w = static_cast<float>(g->width()), h = static_cast<float>(g->height());
  if (shadow)
    ShapePainter::Stamp(tex, *g, cx - w / 2, cy - h / 2 + box * 0.035f, w, h, Color(0.1f, 0.05f, 0.0f, 0.28f));
  ShapePainter::Stamp(tex, *g, cx - w / 2, cy - h / 2, w, h);
  return true;
}

// Paints the picture of `e` into the square `tex`; false when a glyph can't be drawn.
bool Paint(Texture2D& tex, const ArtEntry& e, const std::string& key) {
  float n = static_cast<float>(tex.width());
  if (e.backing != ArtBacking::None) DrawBacking(tex, e);
  float inner = n * (e.backing != ArtBacking::None ? 0.66f : 0.9f);
  std::vector<ArtLayer> layers = e.layers;
  if (!e.pick.empty()) {
    ArtLayer l;
    l.glyph = e.pick[Hash(Lower(render_detail::SpriteName(key))) % e.pick.size()];
    layers.push_back(l);
  }
  for (auto& l : layers) {
    float cx = n / 2 + l.x * n, cy = n / 2 + l.y * n, box = inner * l.scale;
    if (!l.glyph.empty()) {
      if (!DrawGlyph(tex, l.glyph, cx, cy, box, true)) return false;
    } else {
      DrawText(tex, l.text, cx, cy, box, box * 0.42f, l.color);
    }
  }
  if (e.hasBadge) {
    float br = n * 0.16f;
    float bx = (e.badge.corner % 2 == 1) ? n - br - n * 0.03f : br + n * 0.03f;
    float by = (e.badge.corner >= 2) ? n - br - n * 0.03f : br + n * 0.03f;
    ShapePainter::Halo(
        tex, [=](float x, float y) { return ShapePainter::CircleSdf(x, y - n * 0.01f, bx, by, br); },
        Color(0, 0, 0, 0.25f), n * 0.025f);
    ShapePainter::Paint(
        tex, [=](float x, float y) { return ShapePainter::CircleSdf(x, y, bx, by, br); },
        [&](float, float) { return e.badge.color; }, Darker(e.badge.color, 0.35f), n * 0.015f);
    if (!e.badge.glyph.empty()) {
      if (!DrawGlyph(tex, e.badge.glyph, bx, by, br * 1.45f, false)) return false;
    } else {
      DrawText(tex, e.badge.text, bx, by, br * 1.6f, br * 1.1f, Color::white());
    }
  }
  return true;
}

// Every glyph the picture needs is in the font: known without drawing anything.
bool GlyphsDrawable(const ArtEntry& e) {
  for (auto& l : e.layers)
    if (!l.glyph.empty() && !EmojiGlyphs::Has(l.glyph)) return false;
  for (auto& g : e.pick)
    if (!EmojiGlyphs::Has(g)) return false;
  return !(e.hasBadge && !e.badge.glyph.empty() && !EmojiGlyphs::Has(e.badge.glyph));
}

// --- painted pictures ----------------------------------------------------------------------------

// What else decides a painted picture's pixels: the painting code (this program's file) and the
// fonts it draws with. A new build or font paints again rather than showing a kept picture.
uint64_t PainterStamp() {
  static const uint64_t stamp = [] {
    uint64_t h = render_detail::Fnv64(std::string("painted pictures 1"));
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    for (const std::string& f : {ec ? std::string() : self.string(), std::string(EmojiGlyphs::kFontFile),
                                 std::string(kBoldFiles[0]), std::string(kBoldFiles[1])}) {
      std::error_code fe;
      const uint64_t size = f.empty() ? 0 : std::filesystem::file_size(f, fe);
      const auto when = f.empty() || fe ? 0 : std::filesystem::last_write_time(f, fe).time_since_epoch().count();
      h = render_detail::Fnv64(f, h);
      h = render_detail::Fnv64(&size, sizeof size, h);
      h = render_detail::Fnv64(&when, sizeof when, h);
    }
    return h;
  }();
  return stamp;
}

// The folder given to SetPaintedFolder.
std::string& PaintedBase() {
  static std::string dir;
  return dir;
}

// The id of a picture kept on disk: the table's content, the key and the size.
uint64_t PaintedId(const std::string& key, int32_t w, int32_t h) {
  const int32_t size[2] = {w, h};
  uint64_t id = render_detail::Fnv64(&B().contentHash, sizeof B().contentHash, PainterStamp());
  id = render_detail::Fnv64(size, sizeof size, id);
  return render_detail::Fnv64(key, id);
}

// `paint` run into `t`, unless the picture kept on disk under `id` fills it; a whole fresh
// painting is kept there for the next start (one that failed is painted, and logged, again).
void PaintOrRead(Texture2D& t, uint64_t id, const std::function<bool(Texture2D&)>& paint) {
  if (render_detail::PaintedCache::Folder().empty()) {
    paint(t);
    return;
  }
  if (render_detail::PaintedCache::Read(id, t.width(), t.height(), t.pixels())) return;
  if (paint(t)) render_detail::PaintedCache::Write(id, t.width(), t.height(), t.pixels());
}

// The sprite of a picture, its pixels painted (or read from disk) when first drawn or read: a
// prefab that loads a whole shop page of pictures but shows none of them costs no painting.
std::shared_ptr<Sprite> Render(const ArtEntry& e, const std::string& key, int32_t px) {
  std::shared_ptr<Texture2D> tex;
  float border = 0;
  if (!e.style.empty()) {
    auto it = B().styles.find(e.style);
    if (it == B().styles.end()) return nullptr;
    int32_t w = 0, h = 0;
    ShapePainter::NineSliceSize(it->second, border, w, h);
    const uint64_t id = PaintedId(key, w, h);
    tex = Texture2D::Deferred(w, h, [style = it->second, id](Texture2D& t) {
      PaintOrRead(t, id, [&](Texture2D& into) {
        ShapePainter::PaintNineSlice(into, style);
        return true;
      });
    });
    if (!render_detail::PaintedCache::Folder().empty()) tex->keptId = id;
  } else {
    if (!GlyphsDrawable(e)) return nullptr;
    // The entry is copied: the table may be replaced before the picture is first drawn.
    const uint64_t id = PaintedId(key, px, px);
    tex = Texture2D::Deferred(px, px, [entry = e, key, id](Texture2D& t) {
      PaintOrRead(t, id, [&](Texture2D& into) {
        const bool painted = Paint(into, entry, key);
        if (!painted) Debug::LogError("Art table: can't draw '" + key + "' (" + entry.where + ")");
        ShapePainter::ReleaseScratch();
        return painted;
      });
    });
    if (!render_detail::PaintedCache::Folder().empty()) tex->keptId = id;
  }
  tex->name = "art:" + key;
  auto s = Sprite::Create(tex, render_detail::SpriteName(key));
  s->border = Vector4(border, border, border, border);
  return s;
}

}  // namespace

// --- ArtBook -------------------------------------------------------------------------------------

bool ArtBook::LoadText(const std::string& text, const std::string& source) {
  Book& b = B();
  LoadInto(b, text, "text:" + source);
  return b.errors.empty();
}

const ArtEntry* ArtBook::Find(const std::string& key) {
  EnsureLoaded();
  Book& b = B();
  if (auto it = b.lookups.find(key); it != b.lookups.end()) return it->second;
  const ArtEntry* e = FindIn(b, key);
  b.lookups.emplace(key, e);
  return e;
}

std::shared_ptr<Sprite> ArtBook::Picture(const std::string& key, int32_t px) {
  const ArtEntry* e = Find(key);
  if (!e) return nullptr;
  if (px <= 0) px = e->size > 0 ? e->size : kPictureSize;
  px = std::clamp(px, 8, 1024);
  Book& b = B();
  SizedKey sk{key, e->style.empty() ? px : 0};
  if (auto* s = b.pictures.Find(sk)) return *s;
  auto s = Render(*e, key, px);
  if (!s) {
    Debug::LogError("Art table: can't draw '" + key + "' (" + e->where + ")");
    return nullptr;
  }
  b.pictures.Put(sk, s);
  return s;
}

const std::vector<std::string>& ArtBook::Errors() {
  EnsureLoaded();
  return B().errors;
}

const ShapeStyle* ArtBook::Style(const std::string& name) {
  EnsureLoaded();
  auto it = B().styles.find(name);
  return it == B().styles.end() ? nullptr : &it->second;
}

std::vector<std::pair<std::string, int32_t>> ArtBook::Chains() {
  EnsureLoaded();
  std::vector<std::pair<std::string, int32_t>> out;
  for (auto& c : B().chains) out.emplace_back(c.name, static_cast<int32_t>(c.levels.size()));
  return out;
}

size_t ArtBook::CachedCount() {
  return B().pictures.size();
}
size_t ArtBook::CacheLimit() {
  return B().pictures.limit();
}
void ArtBook::SetCacheLimit(size_t entries) {
  B().pictures.SetLimit(entries);
}
void ArtBook::ClearCache() {
  B().pictures.Clear();
}
void ArtBook::SetPaintedFolder(const std::string& dir) {
  PaintedBase() = dir;
  // One folder per build and fonts: another build's pictures are never read, and the folders of
  // old builds are let go (PaintedCache keeps the newest few).
  char stamp[24];
  std::snprintf(stamp, sizeof stamp, "%016llx", static_cast<unsigned long long>(PainterStamp()));
  render_detail::PaintedCache::SetFolder(dir.empty() ? dir : dir + "/" + stamp);
}
const std::string& ArtBook::PaintedFolder() {
  return PaintedBase();
}

void ArtBook::Reset() {
  B().Clear();
}

}  // namespace engine
