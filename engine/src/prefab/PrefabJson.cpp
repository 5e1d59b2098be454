/*
 * Reads JSON text into nlohmann values by recursive descent: a single cursor moves forward, each
 * method consumes the piece it recognises, and a false return unwinds the whole read without
 * saying why. Finished values wait on shared stacks until their object or list closes. ReadJson
 * passes the refusal on to its caller, while ParseOrderedJson and ParseJson start again from the
 * same text with nlohmann's parser. TearDownJson works the other way, emptying a finished document
 * from the inside out.
 */
#include "engine/prefab/PrefabJson.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {
namespace {

// Deeper documents go to nlohmann, which keeps its own stack.
constexpr int kMaxDepth = 256;

bool Digit(char c) {
  return c >= '0' && c <= '9';
}

// J is nlohmann::ordered_json (members in file order) or nlohmann::json (members sorted).
template <class J>
struct Reader {
  static constexpr bool kOrdered = std::is_same_v<J, nlohmann::ordered_json>;
  using ojson = J;
  // The next unread character. The text need not end in a zero byte, so compare with end before
  // each dereference.
  const char* p;
  const char* end;
  int depth = 0;
  // Members of the objects open on the way down, moved into each object once it is closed, so the
  // object's own list (whose keys are const, so copied when it grows) is allocated once.
  std::vector<std::pair<std::string, ojson>> open;
  // The same for the items of the lists open on the way down.
  std::vector<ojson> openItems;

  void Skip() {
    while (p < end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t')) ++p;
  }
  bool Take(char c) {
    if (p == end || *p != c) return false;
    ++p;
    return true;
  }
  bool Word(std::string_view w) {
    if (size_t(end - p) < w.size() || std::string_view(p, w.size()) != w) return false;
    p += w.size();
    return true;
  }

  // Expects blanks to be skipped already and leaves p just past the value. Literals set out before
  // they are checked, so out means nothing after a false return.
  bool Value(ojson& out) {
    if (p == end) return false;
    switch (*p) {
      case '{':
        return Object(out);
      case '[':
        return Array(out);
      case '"': {
        std::string s;
        if (!String(s)) return false;
        out = std::move(s);
        return true;
      }
      case 't':
        out = true;
        return Word("true");
      case 'f':
        out = false;
        return Word("false");
      case 'n':
        out = nullptr;
        return Word("null");
      // Any other character lands here; Number refuses whatever does not start with a minus or a
      // digit.
      default:
        return Number(out);
    }
  }

  bool Object(ojson& out) {
    // 256 nested containers pass and the 257th is refused. Failed returns leave depth and the
    // stacks as they are, so a Reader cannot be reused after one.
    if (++depth > kMaxDepth) return false;
    ++p;
    // Open objects share one stack, each owning the tail from first. In {"a":1,"b":{"c":2}} the
    // inner object starts with first = 1, pushes c, moves it out and shrinks the stack back to 1;
    // only then is b pushed.
    const size_t first = open.size();
    typename ojson::object_t* members = nullptr;
    (void)members;
    Skip();
    // The empty object is settled here, so a closing brace after a comma fails the quote check in
    // the loop.
    if (!Take('}')) {
      for (;;) {
        Skip();
        std::string key;
        if (p == end || *p != '"' || !String(key)) return false;
        Skip();
        if (!Take(':')) return false;
        Skip();
        ojson value;
        if (!Value(value)) return false;
        // The ordered search begins at first, so an equal key in an enclosing object is not
        // matched. It is linear, so the cost grows with the square of the member count.
        if constexpr (kOrdered) {
          // A repeated key keeps its first place and takes the last value.
          auto same = std::find_if(open.begin() + static_cast<ptrdiff_t>(first), open.end(),
                                   [&key](const auto& m) { return m.first == key; });
          if (same != open.end())
            same->second = std::move(value);
          else
            open.emplace_back(std::move(key), std::move(value));
        } else {
          // A sorted object has nothing to copy when it grows: members go straight in, the last
          // of a repeated key winning.
          if (!members) {
            out = ojson(ojson::value_t::object);
            members = &out.template get_ref<typename ojson::object_t&>();
          }
          // Keys in order (terms files) go in at the end without a search.
          members->insert_or_assign(members->end(), std::move(key), std::move(value));
        }
        Skip();
        if (Take('}')) break;
        if (!Take(',')) return false;
      }
    }
    if constexpr (kOrdered) {
      out = ojson(ojson::value_t::object);
      auto& list = out.template get_ref<typename ojson::object_t&>();
      list.reserve(open.size() - first);
      for (size_t i = first; i < open.size(); ++i)
        list.emplace_back(std::move(open[i].first), std::move(open[i].second));
      open.resize(first);
    } else if (!members) {
      // No member came along to create the object, so {} is made here.
      out = ojson(ojson::value_t::object);
    }
    --depth;
    return true;
  }

  bool Array(ojson& out) {
    if (++depth > kMaxDepth) return false;
    ++p;
    const size_t first = openItems.size();
    Skip();
    if (!Take(']')) {
      for (;;) {
        Skip();
        // Read into a local, not a slot of openItems: a nested list pushes to that vector and may
        // move its storage.
        ojson item;
        if (!Value(item)) return false;
        openItems.push_back(std::move(item));
        Skip();
        if (Take(']')) break;
        if (!Take(',')) return false;
      }
    }
    out = ojson(ojson::value_t::array);
    auto& items = out.template get_ref<typename ojson::array_t&>();
    items.reserve(openItems.size() - first);
    for (size_t i = first; i < openItems.size(); ++i) items.push_back(std::move(openItems[i]));
    // Drops the moved-from items, so the enclosing list finds its own items last on the stack
    // again.
    openItems.resize(first);
    --depth;
    return true;
  }

  // Integers as nlohmann reads them: unsigned when not negative, signed when negative, a float
  // when they do not fit; anything out of a double's range is left to nlohmann's error.
  bool Number(ojson& out) {
    const char* start = p;
    bool negative = Take('-');
    if (p == end) return false;
    // A leading zero ends the integer part. In 012 the cursor stops at 1, where the caller finds
    // neither a comma, a bracket nor the end, and refuses.
    if (*p == '0')
      ++p;
    else if (*p >= '1' && *p <= '9')
      while (p < end && Digit(*p)) ++p;
    else
      return false;
    bool whole = true;
    if (p < end && *p == '.') {
      ++p;
      if (p == end || !Digit(*p)) return false;
      while (p < end && Digit(*p)) ++p;
      whole = false;
    }
    if (p < end && (*p == 'e' || *p == 'E')) {
      ++p;
      if (p < end && (*p == '+' || *p == '-')) ++p;
      if (p == end || !Digit(*p)) return false;
      while (p < end && Digit(*p)) ++p;
      whole = false;
    }
    if (whole) {
      // start still includes the minus sign, which from_chars accepts for signed types. A whole -0
      // becomes the integer 0, while -0.0 stays a double.
      if (negative) {
        int64_t v = 0;
        auto r = std::from_chars(start, p, v);
        if (r.ec == std::errc() && r.ptr == p) {
          out = v;
          return true;
        }
      } else {
        uint64_t v = 0;
        auto r = std::from_chars(start, p, v);
        if (r.ec == std::errc() && r.ptr == p) {
          out = v;
          return true;
        }
      }
    }
    // Reached by fractions, exponents and whole numbers that overflowed above:
    // 18446744073709551616, one past the largest uint64_t, becomes a double.
    double d = 0;
    auto r = std::from_chars(start, p, d);
    if (r.ec != std::errc() || r.ptr != p) return false;
    out = d;
    return true;
  }

  // Appends cp, which the caller has cleared of lone surrogates. 0x20AC takes the three-byte
  // branch and gives E2 82 AC.
  static void Utf8(std::string& s, uint32_t cp) {
    if (cp < 0x80) {
      s.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      s.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      s.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      s.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      s.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }

  // Each digit shifts v up four bits, so 00e9 gives 0xE9. The length is checked once, up front.
  bool Hex4(uint32_t& v) {
    if (end - p < 4) return false;
    v = 0;
    for (int i = 0; i < 4; ++i, ++p) {
      char c = *p;
      v <<= 4;
      if (c >= '0' && c <= '9')
        v |= uint32_t(c - '0');
      else if (c >= 'a' && c <= 'f')
        v |= uint32_t(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F')
        v |= uint32_t(c - 'A' + 10);
      else
        return false;
    }
    return true;
  }

  // Well-formed UTF-8 only (no overlong forms, no surrogates, nothing past U+10FFFF).
  bool Utf8Sequence() {
    const auto b = [this](ptrdiff_t i) { return static_cast<unsigned char>(p[i]); };
    const auto in = [](unsigned char c, unsigned char lo, unsigned char hi) { return c >= lo && c <= hi; };
    const unsigned char c = b(0);
    ptrdiff_t n = 0;
    // These bounds apply to the second byte only. Raising lo after E0 or F0 shuts out overlong
    // forms, and lowering hi after ED or F4 shuts out surrogates and values past U+10FFFF; later
    // bytes take the full range.
    unsigned char lo = 0x80, hi = 0xBF;
    if (in(c, 0xC2, 0xDF))
      n = 2;
    else if (c == 0xE0)
      n = 3, lo = 0xA0;
    else if (in(c, 0xE1, 0xEC) || in(c, 0xEE, 0xEF))
      n = 3;
    else if (c == 0xED)
      n = 3, hi = 0x9F;
    else if (c == 0xF0)
      n = 4, lo = 0x90;
    else if (in(c, 0xF1, 0xF3))
      n = 4;
    else if (c == 0xF4)
      n = 4, hi = 0x8F;
    else
      return false;
    // The length test must come first, since b(1) and the loop below read ahead of p.
    if (end - p < n || !in(b(1), lo, hi)) return false;
    for (ptrdiff_t i = 2; i < n; ++i)
      if (!in(b(i), 0x80, 0xBF)) return false;
    p += n;
    return true;
  }

  bool String(std::string& s) {
    ++p;
    // Start of the plain bytes not yet copied. They are appended in one go at an escape or the
    // closing quote.
    const char* run = p;
    for (;;) {
      if (p == end) return false;
      const unsigned char c = static_cast<unsigned char>(*p);
      if (c == '"') {
        s.append(run, p);
        ++p;
        return true;
      }
      // Raw control characters, newline and tab included, must be escaped.
      if (c < 0x20) return false;
      if (c < 0x80 && c != '\\') {
        ++p;
        continue;
      }
      if (c >= 0x80) {
        if (!Utf8Sequence()) return false;
        continue;
      }
      s.append(run, p);
      ++p;
      if (p == end) return false;
      switch (*p++) {
        case '"':
          s.push_back('"');
          break;
        case '\\':
          s.push_back('\\');
          break;
        case '/':
          s.push_back('/');
          break;
        case 'b':
          s.push_back('\b');
          break;
        case 'f':
          s.push_back('\f');
          break;
        case 'n':
          s.push_back('\n');
          break;
        case 'r':
          s.push_back('\r');
          break;
        case 't':
          s.push_back('\t');
          break;
        case 'u': {
          uint32_t cp = 0;
          if (!Hex4(cp)) return false;
          // A low surrogate cannot come first; a high one must be followed at once by an escaped
          // low one.
          if (cp >= 0xDC00 && cp <= 0xDFFF) return false;
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            uint32_t low = 0;
            if (!Take('\\') || !Take('u') || !Hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          Utf8(s, cp);
          break;
        }
        default:
          return false;
      }
      run = p;
    }
  }
};

// The text must hold exactly one value with nothing but blanks around it, so "1 2" is refused. out
// is assigned only on success and otherwise keeps its old content.
template <class J>
bool ReadWith(std::string_view text, J& out) {
  Reader<J> r{text.data(), text.data() + text.size(), 0, {}, {}};
  J doc;
  r.Skip();
  if (!r.Value(doc)) return false;
  r.Skip();
  if (r.p != r.end) return false;
  out = std::move(doc);
  return true;
}

}  // namespace

bool ReadJson(std::string_view text, nlohmann::ordered_json& out) {
  return ReadWith(text, out);
}

namespace {
// Past this depth what is left goes to nlohmann's destructor, which needs no stack of calls (a
// document nlohmann read may be nested far deeper than our reader goes).
constexpr int kTearDownDepth = 200;

void TearDown(nlohmann::ordered_json& doc, int depth) {
  using J = nlohmann::ordered_json;
  // Returning leaves this value whole; the parent's clear() then destroys it through nlohmann's
  // destructor.
  if (depth > kTearDownDepth) return;
  const auto deep = [](const J& v) { return (v.is_object() || v.is_array()) && !v.empty(); };
  if (doc.is_object()) {
    auto& members = doc.get_ref<J::object_t&>();
    for (auto& m : members)
      if (deep(m.second)) TearDown(m.second, depth + 1);
    // By now the children are empty or cut off at the depth limit, so destroying them here does
    // not recurse through the levels already emptied.
    members.clear();
  } else if (doc.is_array()) {
    auto& items = doc.get_ref<J::array_t&>();
    for (auto& v : items)
      if (deep(v)) TearDown(v, depth + 1);
    items.clear();
  }
}
}  // namespace

// Leaves doc as an empty object or list; a scalar is unchanged.
void TearDownJson(nlohmann::ordered_json& doc) {
  TearDown(doc, 0);
}
bool ReadJson(std::string_view text, nlohmann::json& out) {
  return ReadWith(text, out);
}

nlohmann::ordered_json ParseOrderedJson(std::string_view text) {
  nlohmann::ordered_json doc;
  if (ReadJson(text, doc)) return doc;
  // Also reached by valid text nested too deep for the reader. The false turns exceptions off, so
  // bad text comes back as a discarded value, which callers must test with is_discarded().
  return nlohmann::ordered_json::parse(text, nullptr, false);
}

nlohmann::json ParseJson(std::string_view text) {
  nlohmann::json doc;
  if (ReadJson(text, doc)) return doc;
  return nlohmann::json::parse(text, nullptr, false);
}

}  // namespace engine
