// Sections:
//   faces and glyphs - open faces, their glyphs and the glyph budget
//   scripts and tags - right-to-left words, emoji and rich-text tags
//   fonts - the built-in and default faces
//   layout - laying text out and aligning it
//   runs - the coloured runs of a text

#include "engine/render/Font.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <unordered_map>

#include <SDL.h>
#include <SDL_ttf.h>

#include "FontFile.h"
#include "SurfacePixels.h"
#include "engine/Debug.h"
#include "engine/Singletons.h"
#include "engine/Watched.h"
#include "engine/render/EmojiGlyphs.h"

namespace engine {
// --- faces and glyphs ----------------------------------------------------------------------------

namespace {

const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* kNotoCandidates[] = {
    "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
    "/usr/share/fonts/noto-cjk/NotoSansCJK-Regular.ttc",
    "/usr/share/fonts/opentype/noto/NotoSansCJKsc-Regular.otf",
};
// Indic scripts, Thai and the others players type that neither face above holds.
const char* kFreeFaces[] = {
    "/usr/share/fonts/truetype/freefont/FreeSans.ttf",
    "/usr/share/fonts/truetype/freefont/FreeSerif.ttf",
};

struct Glyph {
  std::shared_ptr<Texture2D> tex;
  int32_t advance = 0;
  bool provided = false;
  bool emoji = false;  // a colour picture from the emoji font, drawn in its own colours
  uint64_t lastUse = 0;
};

// Rendered glyphs are kept up to this many bytes of pixels; a text laid out holds its own.
constexpr size_t kGlyphBytes = size_t(3) << 20;
size_t Bytes(const Glyph& g) {
  return g.tex ? size_t(g.tex->width()) * size_t(g.tex->height()) * 4 : 0;
}

// One open face per font file, set to the size and style of whatever is asked of it next: a face
// holds the file's tables, so one per size would keep many copies of them for the run.
struct FileFace {
  TTF_Font* font = nullptr;
  int32_t size = 0;
  int style = TTF_STYLE_NORMAL;
};

// A face at one size and style: its metrics and rendered glyphs.
struct Face {
  FileFace* file = nullptr;
  int32_t size = 0;
  bool embolden = false;
  int32_t ascent = 0, height = 0, lineSkip = 0;
  std::unordered_map<uint32_t, Glyph> glyphs;
  // Right-to-left words, shaped whole: their letters join and take their contextual forms.
  std::unordered_map<std::string, Glyph> words;
  TTF_Font* Use() {
    int style = embolden ? TTF_STYLE_BOLD : TTF_STYLE_NORMAL;
    if (file->size != size) {
      TTF_SetFontSize(file->font, size);
      file->size = size;
    }
    if (file->style != style) {
      TTF_SetFontStyle(file->font, style);
      file->style = style;
    }
    return file->font;
  }
};

struct FaceKey {
  std::string file;
  int32_t size = 0;
  bool embolden = false;
  auto operator<=>(const FaceKey&) const = default;
};

struct Cache {
  bool ready = false;
  std::map<std::string, FileFace> files;
  std::map<FaceKey, Face> faces;
  std::map<std::string, bool> boldByDesign;
  size_t glyphBytes = 0;
  uint64_t layouts = 0;
  ~Cache() { Clear(); }
  void Clear() {
    faces.clear();
    glyphBytes = 0;
    for (auto& [name, f] : files)
      if (f.font) TTF_CloseFont(f.font);
    files.clear();
    boldByDesign.clear();
  }
};
Cache& C() {
  static Cache c;
  if (!c.ready) {
    if (!TTF_WasInit() && TTF_Init() != 0) Debug::LogError(std::string("Text: font engine failed: ") + TTF_GetError());
    c.ready = true;
  }
  return c;
}

bool StyleNameIsBold(TTF_Font* font) {
  const char* style = TTF_FontFaceStyleName(font);
  if (!style) return false;
  std::string s = style;
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s.find("bold") != std::string::npos || s.find("black") != std::string::npos ||
         s.find("heavy") != std::string::npos;
}

// The open face of a file (null with one warning when it can't be opened).
FileFace* GetFile(const std::string& file) {
  auto& files = C().files;
  auto it = files.find(file);
  if (it != files.end()) return it->second.font ? &it->second : nullptr;
  FileFace f;
  SDL_RWops* rw = render_detail::OpenFontFile(file);
  f.font = rw ? TTF_OpenFontIndexRW(rw, 1, 12, 0) : nullptr;
  f.size = 12;
  if (!f.font) Debug::LogWarning("Text: can't open font '" + file + "': " + TTF_GetError());
  auto& slot = files[file] = f;
  return slot.font ? &slot : nullptr;
}

// `bold`: the face is wanted bold; one that is not bold by design is emboldened as it renders.
Face* GetFace(const std::string& file, int32_t size, bool bold) {
  bool embolden = bold && !Font::FaceIsBold(file);
  FaceKey key{file, size, embolden};
  auto& faces = C().faces;
  auto it = faces.find(key);
  if (it != faces.end()) return it->second.file ? &it->second : nullptr;
  Face f;
  f.file = GetFile(file);
  f.size = size;
  f.embolden = embolden;
  if (f.file) {
    TTF_Font* font = f.Use();
    f.ascent = TTF_FontAscent(font);
    f.height = TTF_FontHeight(font);
    f.lineSkip = TTF_FontLineSkip(font);
  }
  auto& slot = faces[key] = std::move(f);
  return slot.file ? &slot : nullptr;
}

Glyph& GetGlyph(Face& face, uint32_t cp) {
  auto it = face.glyphs.find(cp);
  if (it != face.glyphs.end()) {
    it->second.lastUse = C().layouts;
    return it->second;
  }
  TTF_Font* font = face.Use();
  Glyph g;
  g.provided = TTF_GlyphIsProvided32(font, cp) != 0;
  int minx, maxx, miny, maxy, adv = 0;
  if (TTF_GlyphMetrics32(font, cp, &minx, &maxx, &miny, &maxy, &adv) == 0) g.advance = adv;
  if (cp > 32) {
    SDL_Color white{255, 255, 255, 255};
    if (SDL_Surface* s = TTF_RenderGlyph32_Blended(font, cp, white)) {
      g.tex = render_detail::TextureFromSurface(s);
      SDL_FreeSurface(s);
    }
  }
  g.lastUse = C().layouts;
  C().glyphBytes += Bytes(g);
  return face.glyphs[cp] = std::move(g);
}

// Over the budget, the glyphs used longest ago go, down to three quarters of it. Only between
// layouts: a layout holds pointers to the glyphs it placed.
void TrimGlyphs() {
  Cache& c = C();
  if (c.glyphBytes <= kGlyphBytes) return;
  std::vector<std::pair<uint64_t, std::pair<Face*, uint32_t>>> all;
  for (auto& [key, face] : c.faces)
    for (auto& [cp, g] : face.glyphs)
      if (g.tex) all.push_back({g.lastUse, {&face, cp}});
  std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [used, at] : all) {
    if (c.glyphBytes <= kGlyphBytes / 4 * 3) break;
    auto it = at.first->glyphs.find(at.second);
    c.glyphBytes -= Bytes(it->second);
    at.first->glyphs.erase(it);
  }
  if (c.glyphBytes <= kGlyphBytes / 4 * 3) return;
  for (auto& [key, face] : c.faces) {
    for (auto& [word, g] : face.words) c.glyphBytes -= Bytes(g);
    face.words.clear();
  }
}

// --- scripts and tags ----------------------------------------------------------------------------

// Hebrew, Arabic and their presentation forms: written right to left and, for Arabic, joined.
bool IsRightToLeft(uint32_t cp) {
  return (cp >= 0x0590 && cp <= 0x08FF) || (cp >= 0xFB1D && cp <= 0xFDFF) || (cp >= 0xFE70 && cp <= 0xFEFF);
}
bool IsHebrew(uint32_t cp) {
  return (cp >= 0x0590 && cp <= 0x05FF) || (cp >= 0xFB1D && cp <= 0xFB4F);
}
// Joiners and variation selectors take no room of their own.
bool IsInvisible(uint32_t cp) {
  return cp == 0x200D || cp == 0xFE0F || cp == 0xFE0E || cp == 0x200E || cp == 0x200F;
}

std::string EncodeUtf8(const std::vector<uint32_t>& cps, size_t from, size_t to) {
  std::string out;
  for (size_t i = from; i < to; ++i) {
    uint32_t cp = cps[i];
    if (cp < 0x80)
      out.push_back(static_cast<char>(cp));
    else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

// A right-to-left word shaped by the font engine in one piece, in its visual order.
Glyph& GetWord(Face& face, const std::string& word, bool hebrew) {
  auto it = face.words.find(word);
  if (it != face.words.end()) {
    it->second.lastUse = C().layouts;
    return it->second;
  }
  TTF_Font* font = face.Use();
  Glyph g;
  g.provided = true;
  TTF_SetFontDirection(font, TTF_DIRECTION_RTL);
  TTF_SetFontScriptName(font, hebrew ? "Hebr" : "Arab");
  int w = 0, h = 0;
  if (TTF_SizeUTF8(font, word.c_str(), &w, &h) == 0) g.advance = w;
  SDL_Color white{255, 255, 255, 255};
  if (SDL_Surface* s = TTF_RenderUTF8_Blended(font, word.c_str(), white)) {
    g.tex = render_detail::TextureFromSurface(s);
    SDL_FreeSurface(s);
  }
  TTF_SetFontDirection(font, TTF_DIRECTION_LTR);
  TTF_SetFontScriptName(font, "Zzzz");
  g.lastUse = C().layouts;
  C().glyphBytes += Bytes(g);
  return face.words[word] = std::move(g);
}

// Pictographs, and symbols asked for as emoji (a variation selector 16 after them), are drawn in
// colour by the emoji font at the text's size, whatever a text face holds for them.
constexpr uint32_t kEmojiSlot = 0x80000000u;  // above every code point: the emoji forms' own cache entries
Glyph* GetEmoji(Face& face, uint32_t cp, bool askedAsEmoji, int32_t size) {
  if (cp < 0x1F000 && !(askedAsEmoji && cp >= 0x2000)) return nullptr;
  auto it = face.glyphs.find(cp | kEmojiSlot);
  if (it != face.glyphs.end()) {
    it->second.lastUse = C().layouts;
    return it->second.tex ? &it->second : nullptr;
  }
  Glyph g;
  std::string text = EncodeUtf8({cp}, 0, 1);
  if (EmojiGlyphs::Has(text)) g.tex = EmojiGlyphs::Get(text, size);
  if (g.tex) {
    g.provided = g.emoji = true;
    g.advance = g.tex->width() + size / 10;
  }
  g.lastUse = C().layouts;
  C().glyphBytes += Bytes(g);
  Glyph& kept = face.glyphs[cp | kEmojiSlot] = std::move(g);
  return kept.tex ? &kept : nullptr;
}

bool IsBreakable(uint32_t cp) {
  return cp >= 0x2E80;
}  // CJK lines may break between any characters

// Rich-text tags we honour: <color=#RRGGBB[AA]> ... </color>; <b>, <i>, <size=..> are dropped.
bool ParseTag(const std::vector<uint32_t>& cps, size_t i, size_t& end, std::string& tag) {
  if (cps[i] != '<') return false;
  size_t j = i + 1;
  std::string t;
  while (j < cps.size() && cps[j] != '>' && j - i < 40) {
    if (cps[j] > 127) return false;
    t.push_back(static_cast<char>(cps[j]));
    ++j;
  }
  if (j >= cps.size() || cps[j] != '>') return false;
  static const char* known[] = {"color=", "/color", "b", "/b", "i", "/i", "size=", "/size"};
  for (const char* k : known) {
    std::string ks = k;
    bool prefix = ks.back() == '=';
    if ((prefix && t.rfind(ks, 0) == 0) || (!prefix && t == ks)) {
      end = j;
      tag = t;
      return true;
    }
  }
  return false;
}

}  // namespace

// --- fonts ---------------------------------------------------------------------------------------

const std::vector<std::string>& Font::BuiltInFaces() {
  static const std::vector<std::string> faces = [] {
    std::vector<std::string> files{kDejaVu};
    for (const char* n : kNotoCandidates)
      if (std::filesystem::exists(n)) {
        files.push_back(n);
        break;
      }
    for (const char* n : kFreeFaces)
      if (std::filesystem::exists(n)) files.push_back(n);
    return files;
  }();
  return faces;
}

std::shared_ptr<Font> Font::Default() {
  static std::shared_ptr<Font> def = FromFiles("DejaVuSans", BuiltInFaces());
  return def;
}

std::shared_ptr<Font> Font::DefaultBold() {
  static std::shared_ptr<Font> def = [] {
    auto f = FromFiles("DejaVuSans Bold", BuiltInFaces());
    f->bold = true;
    return f;
  }();
  return def;
}

namespace {
// `faces` then the built-in ones, without repeats; a run's reset (tests, a restart) goes back to
// the built-in faces.
void SetFaces(Font& def, const std::vector<std::string>& faces, bool& registered) {
  std::vector<std::string> files;
  auto add = [&](const std::string& f) {
    if (!f.empty() && std::find(files.begin(), files.end(), f) == files.end()) files.push_back(f);
  };
  for (auto& f : faces) add(f);
  for (auto& f : Font::BuiltInFaces()) add(f);
  if (def.files == files) return;
  def.files = std::move(files);
  ++def.version;
  DrawChanges::Mark();
  if (!registered) {
    registered = true;
    Font* d = &def;
    bool* r = &registered;
    SingletonRegistry::Register(d, [d, r] {
      *r = false;
      d->files = Font::BuiltInFaces();
      ++d->version;
      DrawChanges::Mark();
    });
  }
}
}  // namespace

void Font::SetDefaultFaces(const std::vector<std::string>& faces) {
  static bool registered = false;
  SetFaces(*Default(), faces, registered);
}

void Font::SetDefaultBoldFaces(const std::vector<std::string>& faces) {
  static bool registered = false;
  SetFaces(*DefaultBold(), faces, registered);
}

bool Font::FaceIsBold(const std::string& file) {
  auto& known = C().boldByDesign;
  if (auto it = known.find(file); it != known.end()) return it->second;
  bool bold = false;
  if (FileFace* f = GetFile(file)) bold = StyleNameIsBold(f->font);
  return known[file] = bold;
}

std::shared_ptr<Font> Font::FromFiles(std::string name, std::vector<std::string> files) {
  auto f = std::make_shared<Font>();
  f->name = std::move(name);
  f->files = std::move(files);
  return f;
}

std::vector<uint32_t> TextEngine::DecodeUtf8(const std::string& s) {
  std::vector<uint32_t> out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    uint32_t cp;
    int n;
    if (c < 0x80) {
      cp = c;
      n = 1;
    } else if ((c >> 5) == 6) {
      cp = c & 0x1F;
      n = 2;
    } else if ((c >> 4) == 14) {
      cp = c & 0x0F;
      n = 3;
    } else if ((c >> 3) == 30) {
      cp = c & 0x07;
      n = 4;
    } else {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    if (i + n > s.size()) {
      out.push_back(0xFFFD);
      break;
    }
    bool ok = true;
    for (int k = 1; k < n; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc >> 6) != 2) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (!ok) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += n;
  }
  return out;
}

// --- layout --------------------------------------------------------------------------------------

TextLayout TextEngine::Layout(const Font& font, const std::string& utf8, const TextSettings& s) {
  TextLayout out;
  if (font.files.empty() || s.fontSize <= 0) return out;
  const bool bold = s.bold || font.bold;
  TrimGlyphs();
  ++C().layouts;
  std::vector<Face*> faces;
  for (auto& f : font.files)
    if (Face* face = GetFace(f, s.fontSize, bold)) faces.push_back(face);
  if (faces.empty()) return out;
  Face* primary = faces[0];
  float lineH = primary->lineSkip * s.lineSpacing;

  struct Item {
    Glyph* g;
    Face* face;
    uint32_t cp;
    Color color;
    bool tinted;
    bool rtl = false;
  };
  std::vector<std::vector<Item>> lines(1);
  std::vector<float> widths(1, 0.0f);
  std::vector<uint32_t> cps = DecodeUtf8(utf8);
  std::vector<Color> colorStack;
  // Index in the current line after the last break opportunity, and the width up to there.
  size_t breakAt = 0;

  for (size_t i = 0; i < cps.size(); ++i) {
    uint32_t cp = cps[i];
    if (s.richText && cp == '<') {
      size_t end;
      std::string tag;
      if (ParseTag(cps, i, end, tag)) {
        if (tag.rfind("color=", 0) == 0) {
          Color c;
          std::string v = tag.substr(6);
          if (!v.empty() && v[0] == '"') v = v.substr(1, v.size() - 2);
          if (Color::TryParseHtmlString(v.c_str(), c))
            colorStack.push_back(c);
          else
            colorStack.push_back(colorStack.empty() ? Color::white() : colorStack.back());
        } else if (tag == "/color" && !colorStack.empty()) {
          colorStack.pop_back();
        }
        i = end;
        continue;
      }
    }
    if (cp == '\r') continue;
    if (cp == '\n') {
      lines.emplace_back();
      widths.push_back(0);
      breakAt = 0;
      continue;
    }
    if (IsInvisible(cp)) continue;
    Face* face = primary;
    Glyph* shaped = nullptr;
    if (Glyph* emoji = GetEmoji(*primary, cp, i + 1 < cps.size() && cps[i + 1] == 0xFE0F, s.fontSize)) {
      shaped = emoji;
    } else if (IsRightToLeft(cp)) {
      // The whole word, up to the next character of another direction.
      size_t end = i;
      while (end < cps.size() && IsRightToLeft(cps[end])) ++end;
      for (Face* f : faces) {
        bool all = true;
        for (size_t k = i; k < end && all; ++k) all = GetGlyph(*f, cps[k]).provided;
        if (all) {
          face = f;
          break;
        }
      }
      shaped = &GetWord(*face, EncodeUtf8(cps, i, end), IsHebrew(cp));
      i = end - 1;
    } else {
      for (Face* f : faces)
        if (GetGlyph(*f, cp).provided) {
          face = f;
          break;
        }
    }
    Glyph& g = shaped ? *shaped : GetGlyph(*face, cp);
    auto& line = lines.back();
    if (s.wrapWidth > 0 && cp != ' ' && !line.empty() && widths.back() + g.advance > s.wrapWidth + 0.01f) {
      // Move the unfinished word to a new line when there was a break, else break here.
      size_t cut = (breakAt > 0 && breakAt < line.size()) ? breakAt : line.size();
      std::vector<Item> carry(line.begin() + static_cast<long>(cut), line.end());
      line.resize(cut);
      while (!line.empty() && line.back().cp == ' ') line.pop_back();
      float w = 0;
      for (auto& it : line) w += it.g->advance;
      widths.back() = w;
      float cw = 0;
      for (auto& it : carry) cw += it.g->advance;
      lines.push_back(std::move(carry));
      widths.push_back(cw);
      breakAt = 0;
    }
    // An emoji keeps its own colours whatever the text's colour.
    bool tinted = !colorStack.empty() || g.emoji;
    lines.back().push_back(
        {&g, face, cp, tinted && !g.emoji ? colorStack.back() : Color::white(), tinted, shaped && !g.emoji});
    widths.back() += g.advance;
    if (cp == ' ' || IsBreakable(cp)) breakAt = lines.back().size();
  }

  // Broken into lines in reading order; on each line a right-to-left run (its words and the spaces
  // between them) is then shown from right to left.
  for (auto& line : lines) {
    for (size_t a = 0; a < line.size();) {
      if (!line[a].rtl) {
        ++a;
        continue;
      }
      size_t b = a + 1, last = a;
      for (; b < line.size() && (line[b].rtl || line[b].cp == ' '); ++b)
        if (line[b].rtl) last = b;
      std::reverse(line.begin() + static_cast<long>(a), line.begin() + static_cast<long>(last) + 1);
      a = last + 1;
    }
  }

  float y = 0;
  for (size_t li = 0; li < lines.size(); ++li) {
    float x = 0;
    for (auto& it : lines[li]) {
      if (it.g->tex) {
        PlacedGlyph pg;
        pg.texture = it.g->tex;
        pg.x = x;
        pg.y = y + static_cast<float>(primary->ascent - it.face->ascent);
        // An emoji's picture is cropped to its drawing: it sits on the baseline.
        if (it.g->emoji) pg.y = y + std::max(0.0f, primary->ascent - it.g->tex->height() * 0.9f);
        pg.w = static_cast<float>(it.g->tex->width());
        pg.h = static_cast<float>(it.g->tex->height());
        pg.color = it.color;
        pg.tinted = it.tinted;
        pg.line = static_cast<int32_t>(li);
        out.glyphs.push_back(std::move(pg));
      }
      x += it.g->advance;
    }
    out.width = std::max(out.width, widths[li]);
    y += lineH;
  }
  out.lines = static_cast<int32_t>(lines.size());
  out.height = lineH * (out.lines - 1) + primary->height;
  out.lineWidths = widths;
  out.lineHeight = lineH;
  return out;
}

void TextEngine::Align(TextLayout& layout, TextAnchor anchor, float boxW, float boxH) {
  int a = static_cast<int>(anchor);
  int col = a % 3, row = a / 3;
  float dy = row == 0 ? 0 : (row == 1 ? (boxH - layout.height) / 2 : boxH - layout.height);
  for (auto& g : layout.glyphs) {
    float lw = g.line < static_cast<int32_t>(layout.lineWidths.size()) ? layout.lineWidths[g.line] : 0;
    float dx = col == 0 ? 0 : (col == 1 ? (boxW - lw) / 2 : boxW - lw);
    g.x += std::floor(dx);
    g.y += std::floor(dy);
  }
}

void TextEngine::ClearCache() {
  C().Clear();
}

// --- runs ----------------------------------------------------------------------------------------

bool TextRun::Build(Color base, bool ownColours) {
  if (shown_.empty()) return false;
  bool anyTinted = false;
  for (const PlacedGlyph* g : shown_) anyTinted = anyTinted || (ownColours && g->tinted);
  auto keyOf = [&](const PlacedGlyph& g) {
    Key k{g.texture->id(), g.texture->version(), g.x, g.y, Color::white(), ownColours && g.tinted};
    if (k.tinted) k.color = g.color;
    return k;
  };
  bool same = texture_ && keys_.size() == shown_.size() && tintable_ == !anyTinted && (!anyTinted || base_ == base);
  for (size_t i = 0; same && i < shown_.size(); ++i) same = keys_[i] == keyOf(*shown_[i]);
  if (same) return true;
  keys_.clear();
  for (const PlacedGlyph* g : shown_) keys_.push_back(keyOf(*g));
  tintable_ = !anyTinted;
  base_ = base;
  // Each glyph on whole pixels from the run's top-left, as it was placed when drawn alone.
  float x0 = shown_[0]->x, y0 = shown_[0]->y;
  for (const PlacedGlyph* g : shown_) {
    x0 = std::min(x0, g->x);
    y0 = std::min(y0, g->y);
  }
  const float ox = std::floor(x0), oy = std::floor(y0);
  int32_t w = 0, h = 0;
  for (const PlacedGlyph* g : shown_) {
    w = std::max(w, static_cast<int32_t>(std::lround(g->x - ox)) + g->texture->width());
    h = std::max(h, static_cast<int32_t>(std::lround(g->y - oy)) + g->texture->height());
  }
  w = std::max(w, 1);
  h = std::max(h, 1);
  // The picture is composed when first drawn, and may be let go while it is not drawn (a label
  // of a hidden page) to be composed again from the same glyphs.
  struct Part {
    std::shared_ptr<Texture2D> texture;
    int32_t x, y;
    Color color;
  };
  std::vector<Part> parts;
  parts.reserve(shown_.size());
  for (const PlacedGlyph* g : shown_)
    parts.push_back({g->texture, static_cast<int32_t>(std::lround(g->x - ox)),
                     static_cast<int32_t>(std::lround(g->y - oy)), ownColours && g->tinted ? g->color : base});
  texture_ = Texture2D::Deferred(w, h, [parts = std::move(parts), anyTinted, w](Texture2D& run) {
    std::vector<uint8_t>& px = run.pixels();
    auto byte = [](float v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    for (const Part& part : parts) {
      const Texture2D& t = *part.texture;
      const std::vector<uint8_t>& gp = t.pixels();
      const int32_t gx = part.x, gy = part.y;
      const Color c = part.color;
      const uint32_t cr = byte(c.r), cg = byte(c.g), cb = byte(c.b), ca = byte(c.a);
      for (int32_t y = 0; y < t.height(); ++y) {
        const uint8_t* s = gp.data() + size_t(y) * size_t(t.width()) * 4;
        uint8_t* d = px.data() + (size_t(gy + y) * size_t(w) + size_t(gx)) * 4;
        for (int32_t x = 0; x < t.width(); ++x, s += 4, d += 4) {
          uint32_t sr = s[0], sg = s[1], sb = s[2], sa = s[3];
          if (sa == 0) continue;
          if (anyTinted) {
            sr = (sr * cr + 127) / 255;
            sg = (sg * cg + 127) / 255;
            sb = (sb * cb + 127) / 255;
            sa = (sa * ca + 127) / 255;
            if (sa == 0) continue;
          }
          const uint32_t da = d[3];
          if (da == 0) {  // most pixels: one glyph alone
            d[0] = static_cast<uint8_t>(sr);
            d[1] = static_cast<uint8_t>(sg);
            d[2] = static_cast<uint8_t>(sb);
            d[3] = static_cast<uint8_t>(sa);
            continue;
          }
          // Where neighbours overlap, the later glyph over the earlier one.
          const uint32_t keep = da * (255 - sa), oa = sa * 255 + keep;  // alpha times 255
          d[0] = static_cast<uint8_t>((sr * sa * 255 + d[0] * keep + oa / 2) / oa);
          d[1] = static_cast<uint8_t>((sg * sa * 255 + d[1] * keep + oa / 2) / oa);
          d[2] = static_cast<uint8_t>((sb * sa * 255 + d[2] * keep + oa / 2) / oa);
          d[3] = static_cast<uint8_t>((oa + 127) / 255);
        }
      }
    }
  });
  texture_->name = "text run";
  DrawChanges::Mark();
  bounds_ = Rect(ox, oy, static_cast<float>(w), static_cast<float>(h));
  return true;
}

}  // namespace engine
