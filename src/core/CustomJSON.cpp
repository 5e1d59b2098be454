// Sections:
//   scanning - character tables, blanks, string stops and escapes
//   memory - the block cache and the arena of a parsed text
//   parser - reading a text into nodes
//   serializer - writing nodes as text
//   entry points - the CustomJSON calls

#include "core/CustomJSON.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/Exceptions.h"
#include "core/NumberText.h"

namespace Sorvex::Utils {

// --- scanning ------------------------------------------------------------------------------------

namespace {

enum class TOKEN : int32_t {
  NONE = 0,
  COMMENTS = 1,
  CURLY_OPEN = 2,
  CURLY_CLOSE = 3,
  SQUARED_OPEN = 4,
  SQUARED_CLOSE = 5,
  COLON = 6,
  COMMA = 7,
  STRING = 8,
  NUMBER = 9,
  TRUE = 10,
  FALSE = 11,
  NULL_ = 12,
};

struct CharTable {
  bool wordBreak[256] = {};
  bool white[256] = {};
  CharTable() {
    for (unsigned char c : std::string_view(" \t\n\r")) white[c] = wordBreak[c] = true;
    for (unsigned char c : std::string_view("{}[],:\"")) wordBreak[c] = true;
  }
};
const CharTable kChars;

// The tables are indented text: blanks and plain string bytes come in runs, read 16 at a time.
const char* SkipBlanks(const char* p, const char* end) {
#if defined(__SSE2__)
  const __m128i space = _mm_set1_epi8(' '), lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r'),
                tab = _mm_set1_epi8('\t');
  while (end - p >= 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i blank = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, space), _mm_cmpeq_epi8(v, lf)),
                                 _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, tab)));
    unsigned other = ~static_cast<unsigned>(_mm_movemask_epi8(blank)) & 0xFFFFu;
    if (other) return p + __builtin_ctz(other);
    p += 16;
  }
#endif
  while (p < end && kChars.white[static_cast<unsigned char>(*p)]) ++p;
  return p;
}

// The first quote or backslash at or after `p`, or `end`.
const char* StringStop(const char* p, const char* end) {
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"'), slash = _mm_set1_epi8('\\');
  while (end - p >= 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    unsigned stop =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, slash))));
    if (stop) return p + __builtin_ctz(stop);
    p += 16;
  }
#endif
  while (p < end && *p != '"' && *p != '\\') ++p;
  return p;
}

void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// A UTF-16 unit from a \u escape. Text is kept as UTF-8; a lone surrogate keeps its 3-byte form so
// writing it again gives the same escape, and a pair written as two escapes becomes one character.
void AppendUnit(std::string& out, uint32_t u) {
  if (u >= 0xDC00 && u <= 0xDFFF && out.size() >= 3) {
    auto* e = reinterpret_cast<const unsigned char*>(out.data() + out.size() - 3);
    if (e[0] == 0xED && e[1] >= 0xA0 && e[1] <= 0xAF) {
      uint32_t hi = 0xD000 | ((e[1] & 0x3Fu) << 6) | (e[2] & 0x3Fu);
      out.resize(out.size() - 3);
      AppendUtf8(out, 0x10000 + ((hi - 0xD800) << 10) + (u - 0xDC00));
      return;
    }
  }
  AppendUtf8(out, u);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// --- memory --------------------------------------------------------------------------------------

// Blocks of trees that are gone, kept for the next text read on the same thread (up to 1 MiB):
// taking a large block from the allocator first sweeps all its small free chunks together, which
// after a tree's many small frees costs more than reading a small text.
class BlockCache {
 public:
  static constexpr size_t kSizes[] = {8192, 16384, 32768, 65536};
  static constexpr size_t kKeptBytes = 1 << 20;
  static int ClassOf(size_t size) {
    for (int c = 0; c < 4; ++c)
      if (kSizes[c] == size) return c;
    return -1;
  }
  unsigned char* Take(size_t size) {
    int c = ClassOf(size);
    if (c >= 0 && !kept_[c].empty()) {
      unsigned char* b = kept_[c].back();
      kept_[c].pop_back();
      bytes_ -= size;
      return b;
    }
    return new unsigned char[size];  // left uninitialised: nodes are built in place
  }
  void Give(unsigned char* block, size_t size) {
    int c = ClassOf(size);
    if (c < 0 || bytes_ + size > kKeptBytes) {
      delete[] block;
      return;
    }
    kept_[c].push_back(block);
    bytes_ += size;
  }
  ~BlockCache();

 private:
  std::vector<unsigned char*> kept_[4];
  size_t bytes_ = 0;
};

// Set once the thread's cache is gone (thread or program exit): trees that outlive it, such as
// statics, free their blocks directly.
thread_local bool tBlocksGone = false;

BlockCache::~BlockCache() {
  for (auto& k : kept_)
    for (unsigned char* b : k) delete[] b;
  tBlocksGone = true;
}

BlockCache* Blocks() {
  if (tBlocksGone) return nullptr;
  thread_local BlockCache cache;
  return &cache;
}
unsigned char* TakeBlock(size_t size) {
  BlockCache* c = Blocks();
  return c ? c->Take(size) : new unsigned char[size];
}
void GiveBlock(unsigned char* block, size_t size) {
  if (BlockCache* c = Blocks())
    c->Give(block, size);
  else
    delete[] block;
}

}  // namespace

// The nodes of one parsed text come from one arena: allocation is a pointer bump and freeing a
// tree frees a few blocks instead of every node. Each node's control block holds a counted handle,
// so the arena lives until the last node of the text is gone.
class JSONArena {
 public:
  void* Allocate(size_t bytes, size_t align) {
    size_t at = (used_ + align - 1) & ~(align - 1);
    if (!cur_ || at + bytes > size_) {
      // Blocks stay under the allocator's mmap threshold, so freed blocks are reused warm.
      size_ = std::max<size_t>(bytes + align, size_ ? std::min<size_t>(size_ * 2, 65536) : 8192);
      cur_ = TakeBlock(size_);
      blocks_.push_back({cur_, size_});
      used_ = 0;
      at = (reinterpret_cast<uintptr_t>(cur_) % align) ? align - reinterpret_cast<uintptr_t>(cur_) % align : 0;
    }
    used_ = at + bytes;
    return cur_ + at;
  }
  // Plain counts: trees live on the main thread (a tree parsed elsewhere is handed over whole).
  void Retain() { ++refs_; }
  void Release() {
    if (--refs_ == 0) Free();
  }

 private:
  std::vector<std::pair<unsigned char*, size_t>> blocks_;
  unsigned char* cur_ = nullptr;
  size_t size_ = 0;
  size_t used_ = 0;
  size_t refs_ = 1;  // the parser's own handle

  // Out of line, so the count itself (three times a node) stays inline.
  [[gnu::noinline]] void Free() {
    for (auto& [block, size] : blocks_) GiveBlock(block, size);
    delete this;
  }
};

namespace json_detail {
void* ArenaTake(JSONArena* arena, size_t bytes, size_t align) {
  return arena->Allocate(bytes, align);
}
void ArenaRetain(JSONArena* arena) {
  arena->Retain();
}
void ArenaRelease(JSONArena* arena) {
  arena->Release();
}
}  // namespace json_detail

namespace {

template <class T>
struct ArenaAllocator {
  using value_type = T;
  JSONArena* arena;
  explicit ArenaAllocator(JSONArena* a) : arena(a) { arena->Retain(); }
  ArenaAllocator(const ArenaAllocator& o) : arena(o.arena) { arena->Retain(); }
  template <class U>
  ArenaAllocator(const ArenaAllocator<U>& o) : arena(o.arena) {
    arena->Retain();
  }
  ArenaAllocator& operator=(const ArenaAllocator&) = delete;
  ~ArenaAllocator() { arena->Release(); }
  T* allocate(size_t n) { return static_cast<T*>(arena->Allocate(n * sizeof(T), alignof(T))); }
  void deallocate(T*, size_t) {}
  template <class U>
  bool operator==(const ArenaAllocator<U>& o) const {
    return arena == o.arena;
  }
};

}  // namespace

// --- parser --------------------------------------------------------------------------------------

class CustomJSON::Parser {
 public:
  Parser(std::string_view text, bool omitError)
      : begin_(text.data()),
        p_(text.data()),
        end_(text.data() + text.size()),
        omitError_(omitError),
        arena_(new JSONArena()) {
    // The scratch lists of the last text read on this thread are reused: a fresh large one made
    // the allocator sweep its free chunks first.
    scratch_.swap(KeptLevels());
    for (Level& lv : scratch_) lv.members = JSONDict::Entries(JSONAllocator<JSONDict::Entry>(arena_));
  }
  ~Parser() {
    // Nothing of this text stays in what is kept.
    for (Level& lv : scratch_) {
      lv.members = JSONDict::Entries();
      lv.items.clear();
    }
    if (KeptLevels().empty()) KeptLevels().swap(scratch_);
    arena_->Release();
  }
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  JSONNode ParseValue() { return ParseByToken(NextToken()); }

 private:
  void EatWhitespace() {
    if (p_ < end_ && kChars.white[static_cast<unsigned char>(*p_)]) p_ = SkipBlanks(p_ + 1, end_);
  }
  std::string_view NextWord() {
    const char* s = p_;
    while (p_ < end_ && !kChars.wordBreak[static_cast<unsigned char>(*p_)]) ++p_;
    return std::string_view(s, static_cast<size_t>(p_ - s));
  }
  void EatComments() {
    while (p_ < end_ && *p_ != '\n' && *p_ != '\r') ++p_;
  }

  TOKEN Malformed() {
    if (omitError_) return TOKEN::NONE;
    throw CustomJSONException("Invalid JSON: " + GetParseErrorDetails());
  }

  TOKEN NextToken() {
    EatWhitespace();
    if (p_ >= end_) return Malformed();
    switch (*p_) {
      case '"':
        return TOKEN::STRING;
      case '#':
      case '/':
        return TOKEN::COMMENTS;
      case ',':
        ++p_;
        return TOKEN::COMMA;
      case '-':
      case '.':
      case '0':
      case '1':
      case '2':
      case '3':
      case '4':
      case '5':
      case '6':
      case '7':
      case '8':
      case '9':
        return TOKEN::NUMBER;
      case ':':
        return TOKEN::COLON;
      case '[':
        return TOKEN::SQUARED_OPEN;
      case ']':
        ++p_;
        return TOKEN::SQUARED_CLOSE;
      case '{':
        return TOKEN::CURLY_OPEN;
      case '}':
        ++p_;
        return TOKEN::CURLY_CLOSE;
      default:
        break;
    }
    std::string_view w = NextWord();
    if (w == "false") return TOKEN::FALSE;
    if (w == "true") return TOKEN::TRUE;
    if (w == "null") return TOKEN::NULL_;
    return Malformed();
  }

  // A member's value: the usual kinds are told by their first character at once, the rest go
  // through the token step.
  JSONNode ParseMemberValue() {
    EatWhitespace();
    if (p_ < end_) {
      switch (*p_) {
        case '"': {
          auto node = New<CustomJSONObject>();
          node->kind_ = CustomJSONObject::Kind::String;
          ParseString(node->s_);
          return node;
        }
        case '{':
          return ParseObject();
        case '-':
        case '0':
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7':
        case '8':
        case '9':
          return ParseNumber();
        default:
          break;
      }
    }
    return ParseByToken(NextToken());
  }

  JSONNode ParseByToken(TOKEN t) {
    for (;;) {
      switch (t) {
        case TOKEN::COMMENTS:
          EatComments();
          t = NextToken();
          continue;
        case TOKEN::CURLY_OPEN:
          return ParseObject();
        case TOKEN::SQUARED_OPEN:
          return ParseArray();
        case TOKEN::STRING: {
          auto node = New<CustomJSONObject>();
          node->kind_ = CustomJSONObject::Kind::String;
          ParseString(node->s_);
          return node;
        }
        case TOKEN::NUMBER:
          return ParseNumber();
        case TOKEN::TRUE:
          return New<CustomJSONObject>(true);
        case TOKEN::FALSE:
          return New<CustomJSONObject>(false);
        default:
          return nullptr;
      }
    }
  }

  // Too deep: the bracket is consumed and the container reads as malformed.
  bool TooDeep() {
    if (depth_ < kMaxDepth) return false;
    Malformed();
    return true;
  }

  // A cheap stand-in for a member name: equal names give equal prints, and different prints mean
  // different names, so only equal prints need the names compared.
  static uint64_t Print(const std::string& k) {
    const size_t n = k.size();
    const char* s = k.data();
    uint64_t a = 0, b = 0;
    if (n >= 8) {
      std::memcpy(&a, s, 8);
      std::memcpy(&b, s + n - 8, 8);
    } else if (n >= 4) {
      uint32_t x, y;
      std::memcpy(&x, s, 4);
      std::memcpy(&y, s + n - 4, 4);
      a = x;
      b = y;
    } else if (n > 0) {
      a = static_cast<unsigned char>(s[0]) | (static_cast<uint64_t>(static_cast<unsigned char>(s[n / 2])) << 8) |
          (static_cast<uint64_t>(static_cast<unsigned char>(s[n - 1])) << 16);
    }
    uint64_t h = (a * 0x9E3779B97F4A7C15ull) ^ ((b + n) * 0xC2B2AE3D27D4EB4Full);
    return h ^ (h >> 31);
  }

  // What one depth of objects gathers: the members so far, their prints and, for a large object, a
  // table of the prints (open addressing: 0 empty, else member index + 1). Kept across objects, so
  // reading an object allocates only its own map's members.
  struct Level {
    explicit Level(JSONArena* arena) : members(JSONAllocator<JSONDict::Entry>(arena)) {}
    JSONDict::Entries members;
    std::vector<uint64_t> prints;
    std::vector<uint32_t> table;
    // One bit per print's low six bits, and one per its next six: a clear bit means no earlier
    // member has the print.
    uint64_t seen = 0;
    uint64_t seen2 = 0;
    bool tabled = false;
    JSONList items;
  };
  static constexpr size_t kTableFrom = 32;

  static std::vector<Level>& KeptLevels() {
    thread_local std::vector<Level> kept;
    return kept;
  }

  Level& LevelAt(size_t d) {
    while (scratch_.size() <= d) scratch_.emplace_back(arena_);
    return scratch_[d];
  }

  static void TableInsert(Level& lv, uint64_t print, uint32_t index) {
    const size_t mask = lv.table.size() - 1;
    size_t slot = static_cast<size_t>(print) & mask;
    while (lv.table[slot] != 0) slot = (slot + 1) & mask;
    lv.table[slot] = index + 1;
  }
  static void Retable(Level& lv) {
    size_t cap = 128;
    while (cap < lv.prints.size() * 4) cap <<= 1;
    lv.table.assign(cap, 0);
    for (uint32_t k = 0; k < lv.prints.size(); ++k) TableInsert(lv, lv.prints[k], k);
    lv.tabled = true;
  }
  // The index of an earlier member named like the last one, or -1. The last member is not yet
  // among the prints.
  static int64_t Earlier(Level& lv, uint64_t print) {
    const std::string& key = lv.members.back().first;
    const size_t n = lv.prints.size();
    if (!(lv.seen & (uint64_t{1} << (print & 63))) || !(lv.seen2 & (uint64_t{1} << ((print >> 6) & 63)))) return -1;
    if (!lv.tabled) {
      for (size_t k = 0; k < n; ++k)
        if (lv.prints[k] == print && lv.members[k].first == key) return static_cast<int64_t>(k);
      return -1;
    }
    const size_t mask = lv.table.size() - 1;
    for (size_t slot = static_cast<size_t>(print) & mask;; slot = (slot + 1) & mask) {
      uint32_t v = lv.table[slot];
      if (v == 0) return -1;
      if (lv.prints[v - 1] == print && lv.members[v - 1].first == key) return v - 1;
    }
  }

  JSONNode ParseObject() {
    ++p_;
    if (TooDeep()) return nullptr;
    ++depth_;
    // Members gather in this depth's scratch list, each name read straight into its place, and move
    // into the map at the close with one allocation; the map indexes itself when first searched.
    const size_t d = static_cast<size_t>(depth_ - 1);
    {
      Level& lv = LevelAt(d);
      lv.members.clear();
      lv.prints.clear();
      lv.seen = 0;
      lv.seen2 = 0;
      if (lv.tabled) lv.table.clear();
      lv.tabled = false;
    }
    for (;;) {
      // The usual next character (a comma, the close, a quoted name) is taken at once; anything
      // else goes through the token step.
      EatWhitespace();
      TOKEN t = TOKEN::STRING;
      if (p_ < end_ && *p_ == ',') {
        ++p_;
        continue;
      }
      if (p_ < end_ && *p_ == '}') {
        ++p_;
        t = TOKEN::CURLY_CLOSE;
      } else if (p_ >= end_ || *p_ != '"') {
        t = NextToken();
      }
      switch (t) {
        case TOKEN::NONE:
          --depth_;
          return nullptr;
        case TOKEN::COMMENTS:
          EatComments();
          continue;
        case TOKEN::CURLY_CLOSE: {
          --depth_;
          Level& lv = scratch_[d];
          auto map = New<JSONDict>();
          // Member lists live in the text's arena, the gathering one too.
          map->entries_ = JSONDict::Entries(lv.members.get_allocator());
          const size_t n = lv.members.size();
          if (lv.members.capacity() <= n + n / 4 + 2) {
            // Close to its size: the gathered list becomes the map's, no member moved. The next
            // object here is likely as large (the rows of a table).
            map->entries_.swap(lv.members);
            lv.members.reserve(n);
          } else {
            map->entries_.reserve(n);
            for (auto& m : lv.members) map->entries_.emplace_back(std::move(m));
            lv.members.clear();
          }
          return New<CustomJSONObject>(std::move(map));
        }
        case TOKEN::COMMA:
          continue;
        default:
          break;
      }
      int64_t earlier;
      uint64_t print;
      {
        Level& lv = scratch_[d];
        lv.members.emplace_back();
        ParseString(lv.members.back().first);
        EatWhitespace();
        TOKEN colon = (p_ < end_ && *p_ == ':') ? TOKEN::COLON : NextToken();
        if (colon != TOKEN::COLON) {
          // NONE means NextToken has already found the text malformed.
          if (colon != TOKEN::NONE) Malformed();
          --depth_;
          return nullptr;
        }
        ++p_;
        print = Print(lv.members.back().first);
        earlier = Earlier(lv, print);
      }
      JSONNode value = ParseMemberValue();
      // A nested value may have grown the scratch levels: take this depth's again.
      Level& lv = scratch_[d];
      if (earlier >= 0) {
        lv.members[static_cast<size_t>(earlier)].second = std::move(value);  // a repeated name keeps its first place
        lv.members.pop_back();
        continue;
      }
      lv.members.back().second = std::move(value);
      lv.prints.push_back(print);
      lv.seen |= uint64_t{1} << (print & 63);
      lv.seen2 |= uint64_t{1} << ((print >> 6) & 63);
      if (lv.tabled && lv.prints.size() * 2 <= lv.table.size())
        TableInsert(lv, print, static_cast<uint32_t>(lv.prints.size() - 1));
      else if (lv.prints.size() >= kTableFrom)
        Retable(lv);
    }
  }

  JSONNode ParseArray() {
    ++p_;
    if (TooDeep()) return nullptr;
    ++depth_;
    // Items gather in this depth's scratch list and move into the array at the close with one
    // allocation.
    const size_t d = static_cast<size_t>(depth_ - 1);
    LevelAt(d).items.clear();
    for (;;) {
      EatWhitespace();
      if (p_ < end_ && *p_ == ',') {
        ++p_;
        continue;
      }
      TOKEN t = NextToken();
      switch (t) {
        case TOKEN::NONE:
          --depth_;
          return nullptr;
        case TOKEN::COMMENTS:
          EatComments();
          continue;
        case TOKEN::SQUARED_CLOSE: {
          --depth_;
          JSONList& items = scratch_[d].items;
          auto list = New<JSONList>();
          const size_t n = items.size();
          if (items.capacity() <= n + n / 4 + 2) {
            // As for objects: a gathered list close to its size becomes the array whole.
            list->swap(items);
            items.reserve(n);
          } else {
            list->reserve(n);
            for (auto& e : items) list->push_back(std::move(e));
            items.clear();
          }
          return New<CustomJSONObject>(std::move(list));
        }
        case TOKEN::COMMA:
          continue;
        case TOKEN::COLON:
          // A colon is never consumed by the token step; reading on would never end.
          Malformed();
          --depth_;
          return nullptr;
        default: {
          JSONNode item = ParseByToken(t);
          scratch_[d].items.push_back(std::move(item));
          break;
        }
      }
    }
  }

  // The character at the current position is taken as the opening quote, whatever it is.
  void ParseString(std::string& out) {
    if (p_ < end_) ++p_;  // a closing bracket in key position was consumed already
    for (;;) {
      const char* s = p_;
      p_ = StringStop(p_, end_);
      out.append(s, static_cast<size_t>(p_ - s));
      if (p_ >= end_) return;  // no closing quote: the string ends with the text
      if (*p_ == '"') {
        ++p_;
        return;
      }
      ++p_;  // backslash
      if (p_ >= end_) return;
      char c = *p_++;
      switch (c) {
        case '"':
        case '\\':
        case '/':
          out += c;
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          if (end_ - p_ < 4) {
            p_ = end_;
            throw core::FormatException("Could not find any recognizable digits.");
          }
          uint32_t u = 0;
          for (int k = 0; k < 4; ++k) {
            int h = HexValue(p_[k]);
            if (h < 0) throw core::FormatException("Could not find any recognizable digits.");
            u = (u << 4) | static_cast<uint32_t>(h);
          }
          p_ += 4;
          AppendUnit(out, u);
          break;
        }
        default:
          break;  // an unknown escape is dropped with its backslash
      }
    }
  }

  JSONNode ParseNumber() {
    const char* at = p_;
    {
      // A plain whole number of up to 18 digits (no overflow possible) is read here directly.
      const char* q = p_;
      const bool negative = *q == '-';
      if (negative) ++q;
      const char* digits = q;
      uint64_t v = 0;
      while (q < end_ && q - digits < 18 && *q >= '0' && *q <= '9') v = v * 10 + static_cast<uint64_t>(*q++ - '0');
      if (q > digits && (q == end_ || kChars.wordBreak[static_cast<unsigned char>(*q)])) {
        p_ = q;
        return New<CustomJSONObject>(negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v));
      }
    }
    std::string_view w = NextWord();
    // A point or an exponent makes a real ("1E-05" as the platform writes it, read back).
    const bool fraction = w.find_first_of(".eE") != std::string_view::npos;
    try {
      if (fraction) return New<CustomJSONObject>(core::NumberText::ParseDouble(w));
      return New<CustomJSONObject>(core::NumberText::ParseInt64(w));
    } catch (const std::exception& e) {
      // Said in the table's terms, where it is: the number's own text and what is wrong with it.
      p_ = at;
      std::string why = e.what();
      if (dynamic_cast<const core::OverflowException*>(&e))
        why = fraction ? "it is too large for a fraction" : "it is too large for a whole number";
      const std::string details = GetParseErrorDetails();
      throw CustomJSONException("Invalid JSON: the number " + Escaped(w) + " at " +
                                details.substr(0, details.find(' ')) + " can't be read: " + why);
    }
  }

  // Control bytes and bytes that are not printable text stand as \xNN, so a broken table never
  // writes raw bytes into the log.
  static std::string Escaped(std::string_view raw) {
    std::string out;
    for (unsigned char c : raw) {
      if (c < 0x20 || c == 0x7f) {
        char buf[5];
        std::snprintf(buf, sizeof buf, "\\x%02X", c);
        out += buf;
      } else {
        out += static_cast<char>(c);
      }
    }
    return out;
  }

  std::string GetParseErrorDetails() const {
    size_t p = static_cast<size_t>(p_ - begin_);
    size_t len = static_cast<size_t>(end_ - begin_);
    size_t line = 1, lastBreak = 0;  // 1-based position of the last break's last character
    for (size_t k = 0; k < p; ++k) {
      char c = begin_[k];
      if (c == '\r') {
        if (k + 1 < p && begin_[k + 1] == '\n') ++k;
        ++line;
        lastBreak = k + 1;
      } else if (c == '\n') {
        ++line;
        lastBreak = k + 1;
      }
    }
    size_t column = p - lastBreak;
    size_t from = std::max(lastBreak, p >= 10 ? p - 10 : 0);
    size_t to = std::min(p + 10, len);
    for (size_t k = p; k < to; ++k)
      if (begin_[k] == '\n' || begin_[k] == '\r') {
        to = k;
        break;
      }
    if (from > to) from = to;
    return "(" + std::to_string(line) + ":" + std::to_string(column) + ") " +
           Escaped(std::string_view(begin_ + from, to - from));
  }

  const char* begin_;
  const char* p_;
  const char* end_;
  bool omitError_;
  int depth_ = 0;
  std::vector<Level> scratch_;
  JSONArena* arena_;

  template <class T, class... A>
  std::shared_ptr<T> New(A&&... a) {
    return std::allocate_shared<T>(ArenaAllocator<T>(arena_), std::forward<A>(a)...);
  }
};

// --- serializer ----------------------------------------------------------------------------------

class CustomJSON::Serializer {
 public:
  explicit Serializer(bool toUnicodeString) : toUnicodeString_(toUnicodeString) {}

  void SerializeValue(const CustomJSONObject* v, int depth = 0) {
    using K = CustomJSONObject::Kind;
    if (!v) {
      builder += "null";
      return;
    }
    switch (v->kind_) {
      case K::None:
        builder += "null";
        break;
      case K::String:
        SerializeString(v->s_);
        break;
      case K::Bool:
        builder += v->n_.b ? "true" : "false";
        break;
      case K::List:
        SerializeList(*v->list_, depth);
        break;
      case K::Dict:
        SerializeDict(*v->dict_, depth);
        break;
      case K::Long:
        builder += core::NumberText::FormatInt(v->n_.l);
        break;
      case K::Int:
        builder += core::NumberText::FormatInt(v->n_.i);
        break;
      case K::Double:
        Real(core::NumberText::FormatDouble(v->n_.d));
        break;
      case K::Float:
        Real(core::NumberText::FormatFloat(v->n_.f));
        break;
    }
  }
  void SerializeList(const JSONList& list, int depth) {
    builder += '[';
    bool first = true;
    for (auto& e : list) {
      if (!first) builder += ',';
      first = false;
      SerializeValue(e.get(), depth + 1);
    }
    builder += ']';
  }
  void SerializeDict(const JSONDict& dict, int depth) {
    builder += '{';
    bool first = true;
    for (auto& [k, e] : dict) {
      if (!first) builder += ',';
      first = false;
      SerializeString(k);
      builder += ':';
      SerializeValue(e.get(), depth + 1);
    }
    builder += '}';
  }

  void SerializeString(const std::string& s) {
    builder += '"';
    const auto* u = reinterpret_cast<const unsigned char*>(s.data());
    size_t n = s.size();
    for (size_t k = 0; k < n;) {
      unsigned char c = u[k];
      switch (c) {
        case '\b':
          builder += "\\b";
          ++k;
          continue;
        case '\t':
          builder += "\\t";
          ++k;
          continue;
        case '\n':
          builder += "\\n";
          ++k;
          continue;
        case '\f':
          builder += "\\f";
          ++k;
          continue;
        case '\r':
          builder += "\\r";
          ++k;
          continue;
        case '"':
          builder += "\\\"";
          ++k;
          continue;
        case '\\':
          builder += "\\\\";
          ++k;
          continue;
        default:
          break;
      }
      // A control byte is never written raw, whatever the mode: raw it is not JSON.
      if (c < 32) {
        Escape(c);
        ++k;
        continue;
      }
      if (!toUnicodeString_ || c <= 126) {
        builder += static_cast<char>(c);
        ++k;
        continue;
      }
      uint32_t cp = 0;
      size_t used = Decode(u + k, n - k, cp);
      const bool afterHigh = lastHigh_ == builder.size();
      k += used;
      if (used == 1 && c >= 0x80) {
        // A stray byte has no \u form of its own ("\u0096" reads back as the two bytes of U+0096,
        // another key): it is written as itself, so the text reads back exactly.
        builder += static_cast<char>(c);
        continue;
      }
      if (cp >= 0xDC00 && cp <= 0xDFFF && afterHigh) {
        // Two lone halves: escaped, the reader would join them into one character.
        builder.append(reinterpret_cast<const char*>(u + k - used), used);
        continue;
      }
      if (cp >= 0x10000) {
        cp -= 0x10000;
        Escape(0xD800 + (cp >> 10));
        Escape(0xDC00 + (cp & 0x3FF));
      } else {
        Escape(cp);
        if (cp >= 0xD800 && cp <= 0xDBFF) lastHigh_ = builder.size();
      }
    }
    builder += '"';
  }

  std::string builder;

 private:
  // Reals as the platform writes them ("1E-05"); the reader takes an exponent for a real.
  void Real(const std::string& t) { builder += t; }
  void Escape(uint32_t unit) {
    static const char* hex = "0123456789abcdef";
    char b[6] = {'\\', 'u', hex[(unit >> 12) & 15], hex[(unit >> 8) & 15], hex[(unit >> 4) & 15], hex[unit & 15]};
    builder.append(b, 6);
  }
  // One UTF-8 sequence (surrogates in their 3-byte form included); a stray byte stands for itself.
  static size_t Decode(const unsigned char* s, size_t n, uint32_t& cp) {
    unsigned char c = s[0];
    auto cont = [&](size_t k) { return k < n && (s[k] & 0xC0) == 0x80; };
    if (c >= 0xC2 && c <= 0xDF && cont(1)) {
      cp = ((c & 0x1Fu) << 6) | (s[1] & 0x3Fu);
      return 2;
    }
    if (c >= 0xE0 && c <= 0xEF && cont(1) && cont(2)) {
      cp = ((c & 0x0Fu) << 12) | ((s[1] & 0x3Fu) << 6) | (s[2] & 0x3Fu);
      if (cp >= 0x800) return 3;
    }
    if (c >= 0xF0 && c <= 0xF4 && cont(1) && cont(2) && cont(3)) {
      cp = ((c & 0x07u) << 18) | ((s[1] & 0x3Fu) << 12) | ((s[2] & 0x3Fu) << 6) | (s[3] & 0x3Fu);
      if (cp >= 0x10000 && cp <= 0x10FFFF) return 4;
    }
    cp = c;
    return 1;
  }
  bool toUnicodeString_;
  // Where the escape of a lone high surrogate ends in `builder` (npos: none).
  size_t lastHigh_ = std::string::npos;
};

// --- entry points --------------------------------------------------------------------------------

JSONNode CustomJSON::Deserialize(std::string_view jsonString, bool omitError) {
  if (jsonString.empty()) {
    if (omitError) return nullptr;
    throw CustomJSONException("Invalid JSON: json string is null or empty.");
  }
  Parser parser(jsonString, omitError);
  return parser.ParseValue();
}

std::string CustomJSON::Serialize(const JSONNode& value, bool toUnicodeString) {
  Serializer s(toUnicodeString);
  s.SerializeValue(value.get());
  return std::move(s.builder);
}
std::string CustomJSON::Serialize(const CustomJSONObject& value, bool toUnicodeString) {
  Serializer s(toUnicodeString);
  s.SerializeValue(&value);
  return std::move(s.builder);
}
std::string CustomJSON::Serialize(const JSONDict& value, bool toUnicodeString) {
  Serializer s(toUnicodeString);
  s.SerializeDict(value, 0);
  return std::move(s.builder);
}
std::string CustomJSON::Serialize(const JSONList& value, bool toUnicodeString) {
  Serializer s(toUnicodeString);
  s.SerializeList(value, 0);
  return std::move(s.builder);
}

}  // namespace Sorvex::Utils
