/*
 * Holds a JSON value that converts itself on reading, and the insertion-ordered map behind its
 * objects. A value carries a kind tag with its data in a number union, a string, or a shared map
 * or list; the typed readers switch on the tag and leave number parsing and narrowing to
 * NumberText. Keyed access runs through Slot to the map's Find and Lookup, which scan small maps
 * and probe a hash index for larger ones. That index stores positions in the entry vector, so
 * whatever moves entries must rebuild or drop it. Text output and deep copies go through
 * CustomJSON.
 */
#include "core/CustomJSONObject.h"

#include <algorithm>
#include <cctype>
#include <functional>

#include "core/CustomJSON.h"
#include "core/Exceptions.h"
#include "core/NumberText.h"

namespace Sorvex::Utils {

// ---- JSONDict ----

namespace {
size_t HashKey(std::string_view k) {
  return std::hash<std::string_view>{}(k);
}
}  // namespace

int64_t JSONDict::Lookup(std::string_view key) const {
  // A large map gets its index when first searched, so the many maps that are only walked never
  // pay for one. Maps are never made const (they live behind nodes), and trees stay on one thread.
  if (index_.empty() && entries_.size() >= kIndexFrom) {
    // Capacity stays a power of two so that a mask can replace the modulo, and at least four times
    // the entry count: 40 entries need 160, so cap goes 32, 64, 128, 256.
    size_t cap = 32;
    while (cap < entries_.size() * 4) cap <<= 1;
    const_cast<JSONDict*>(this)->Rebuild(cap);
  }
  if (index_.empty()) {
    for (size_t k = 0; k < entries_.size(); ++k)
      if (entries_[k].first == key) return static_cast<int64_t>(k);
    return -1;
  }
  size_t mask = index_.size() - 1;
  // Linear probing, wrapping at the end through the mask. It stops only at the key or a free slot,
  // so the table must never fill up; Set rebuilds once more than half the slots would be in use.
  for (size_t slot = HashKey(key) & mask;; slot = (slot + 1) & mask) {
    uint32_t v = index_[slot];
    if (v == 0) return -1;
    if (entries_[v - 1].first == key) return static_cast<int64_t>(v - 1);
  }
}

void JSONDict::IndexInsert(uint32_t entryIndex) {
  size_t mask = index_.size() - 1;
  size_t slot = HashKey(entries_[entryIndex].first) & mask;
  while (index_[slot] != 0) slot = (slot + 1) & mask;
  // Positions are stored plus one because 0 marks a free slot: entry 0 is stored as 1.
  index_[slot] = entryIndex + 1;
}

// Wipes the index and reinserts every entry in order. The capacity must be a power of two above
// the entry count, or the probe loops would not end.
void JSONDict::Rebuild(size_t capacity) {
  index_.assign(capacity, 0);
  for (uint32_t k = 0; k < entries_.size(); ++k) IndexInsert(k);
}

// The pointer leads into the entry storage, so adding or removing a key may leave it dangling.
// Copy the node first if the map is about to change.
JSONNode* JSONDict::Find(std::string_view key) {
  int64_t k = Lookup(key);
  return k < 0 ? nullptr : &entries_[static_cast<size_t>(k)].second;
}
const JSONNode* JSONDict::Find(std::string_view key) const {
  int64_t k = Lookup(key);
  return k < 0 ? nullptr : &entries_[static_cast<size_t>(k)].second;
}

// Replacing the value of a known key keeps its place in the order and needs no index work; a new
// key is appended.
void JSONDict::Set(std::string key, JSONNode value) {
  int64_t k = Lookup(key);
  if (k >= 0) {
    entries_[static_cast<size_t>(k)].second = std::move(value);
    return;
  }
  entries_.emplace_back(std::move(key), std::move(value));
  if (entries_.size() < kIndexFrom) return;
  // Rebuilds on first reaching the index threshold or when the table would be over half full. With
  // 128 slots the 65th entry gives 130 > 128, and 65 * 4 = 260 raises cap to 512.
  if (index_.empty() || entries_.size() * 2 > index_.size()) {
    size_t cap = 32;
    while (cap < entries_.size() * 4) cap <<= 1;
    Rebuild(cap);
  } else {
    IndexInsert(static_cast<uint32_t>(entries_.size() - 1));
  }
}

bool JSONDict::Remove(std::string_view key) {
  int64_t k = Lookup(key);
  if (k < 0) return false;
  // Later members keep their order; a key added afterwards goes to the end.
  entries_.erase(entries_.begin() + k);
  if (!index_.empty()) {
    // Erasing shifts every later entry down by one, so the stored positions are stale and the
    // whole index is redone. Below the threshold it is dropped and lookups scan again.
    if (entries_.size() < kIndexFrom)
      index_.clear();
    else
      Rebuild(index_.size());
  }
  return true;
}

// Moves the entries in without checking keys, so the caller must ensure they are distinct: a
// repeated key would count in the size but lookups would reach only its first entry. The source
// range is left moved-from, and the next lookup builds the index if one is needed.
void JSONDict::AssignDistinct(std::vector<Entry>::iterator first, std::vector<Entry>::iterator last) {
  entries_.assign(std::make_move_iterator(first), std::make_move_iterator(last));
  index_.clear();
}

void JSONDict::Clear() {
  entries_.clear();
  index_.clear();
}

// ---- CustomJSONObject ----

namespace {
// Compares byte by byte. The casts matter because tolower is undefined for negative char values.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k)
    if (std::tolower(static_cast<unsigned char>(a[k])) != std::tolower(static_cast<unsigned char>(b[k]))) return false;
  return true;
}
}  // namespace

// Const covers only the value itself, not the shared map, which is why a const method can hand out
// a mutable reference.
JSONDict& CustomJSONObject::RequireDict() const {
  if (!dict_) throw core::InvalidOperationException("CustomJSONObject is not an object");
  return *dict_;
}
JSONList& CustomJSONObject::RequireList() const {
  if (!list_) throw core::InvalidOperationException("CustomJSONObject is not an array");
  return *list_;
}

// Scalars and null give -1, which keeps them apart from an empty container's 0.
int32_t CustomJSONObject::count() const {
  if (dict_) return static_cast<int32_t>(dict_->size());
  if (list_) return static_cast<int32_t>(list_->size());
  return -1;
}

std::string CustomJSONObject::s() const {
  switch (kind_) {
    case Kind::String:
      return s_;
    case Kind::Long:
      return core::NumberText::FormatInt(n_.l);
    case Kind::Int:
      return core::NumberText::FormatInt(n_.i);
    case Kind::Double:
      return core::NumberText::FormatDouble(n_.d);
    case Kind::Float:
      return core::NumberText::FormatFloat(n_.f);
    case Kind::Bool:
      return n_.b ? "True" : "False";
    case Kind::Dict:
    case Kind::List:
      return ToString();
    case Kind::None:
      return "";
  }
  return "";
}

// Numbers are true when nonzero, but strings must spell true or false in any case after trimming:
// "1" throws, while the number 1 is true.
bool CustomJSONObject::b() const {
  switch (kind_) {
    case Kind::Bool:
      return n_.b;
    case Kind::Long:
      return n_.l != 0;
    case Kind::Int:
      return n_.i != 0;
    case Kind::Double:
      return n_.d != 0;
    case Kind::Float:
      return n_.f != 0;
    case Kind::String: {
      auto t = core::NumberText::Trim(s_);
      if (EqualsIgnoreCase(t, "true")) return true;
      if (EqualsIgnoreCase(t, "false")) return false;
      throw core::FormatException("String '" + s_ + "' was not recognized as a valid Boolean.");
    }
    case Kind::None:
      return false;
    default:
      throw core::InvalidCastException();
  }
}

int64_t CustomJSONObject::l() const {
  switch (kind_) {
    case Kind::Long:
      return n_.l;
    case Kind::Int:
      return n_.i;
    case Kind::Double:
      return core::NumberText::ToInt64(n_.d);
    case Kind::Float:
      return core::NumberText::ToInt64(static_cast<double>(n_.f));
    case Kind::String:
      return core::NumberText::ParseInt64(s_);
    case Kind::Bool:
      return n_.b ? 1 : 0;
    case Kind::None:
      return 0;
    default:
      throw core::InvalidCastException();
  }
}

int32_t CustomJSONObject::i() const {
  switch (kind_) {
    case Kind::Long:
      return core::NumberText::ToInt32(n_.l);
    case Kind::Int:
      return n_.i;
    case Kind::Double:
      return core::NumberText::ToInt32(n_.d);
    case Kind::Float:
      return core::NumberText::ToInt32(static_cast<double>(n_.f));
    case Kind::String:
      return core::NumberText::ParseInt32(s_);
    case Kind::Bool:
      return n_.b ? 1 : 0;
    case Kind::None:
      return 0;
    default:
      throw core::InvalidCastException();
  }
}

// A string is parsed as 64-bit first and then narrowed, so it passes through the same ToInt16 step
// as a stored integer.
int16_t CustomJSONObject::si() const {
  switch (kind_) {
    case Kind::Long:
      return core::NumberText::ToInt16(n_.l);
    case Kind::Int:
      return core::NumberText::ToInt16(static_cast<int64_t>(n_.i));
    case Kind::Double:
      return core::NumberText::ToInt16(n_.d);
    case Kind::Float:
      return core::NumberText::ToInt16(static_cast<double>(n_.f));
    case Kind::String:
      return core::NumberText::ToInt16(core::NumberText::ParseInt64(s_));
    case Kind::Bool:
      return n_.b ? 1 : 0;
    case Kind::None:
      return 0;
    default:
      throw core::InvalidCastException();
  }
}

// Integers beyond 2^53 in magnitude may lose their low digits here.
double CustomJSONObject::d() const {
  switch (kind_) {
    case Kind::Long:
      return static_cast<double>(n_.l);
    case Kind::Int:
      return n_.i;
    case Kind::Double:
      return n_.d;
    case Kind::Float:
      return n_.f;
    case Kind::String:
      return core::NumberText::ParseDouble(s_);
    case Kind::Bool:
      return n_.b ? 1 : 0;
    case Kind::None:
      return 0;
    default:
      throw core::InvalidCastException();
  }
}

// Strings are parsed directly as float; the other scalars, null included, are narrowed from d().
float CustomJSONObject::f() const {
  switch (kind_) {
    case Kind::Float:
      return n_.f;
    case Kind::String:
      return core::NumberText::ParseFloat(s_);
    case Kind::Dict:
    case Kind::List:
      throw core::InvalidCastException();
    default:
      return static_cast<float>(d());
  }
}

// Past either end the result is nullptr, just as for an empty slot inside the list. A found node
// is shared with the list, not copied.
JSONNode CustomJSONObject::Get(int32_t index) const {
  JSONList& l = RequireList();
  if (index < 0 || static_cast<size_t>(index) >= l.size()) return nullptr;
  return l[static_cast<size_t>(index)];
}

void CustomJSONObject::Set(int32_t index, JSONNode item) {
  JSONList& l = RequireList();
  if (index < 0) return;
  // Writing past the end fills the gap with empty nodes: index 5 in a list of 2 makes 6 slots,
  // with 2 to 4 empty. Negative indexes are ignored.
  if (static_cast<size_t>(index) >= l.size()) l.resize(static_cast<size_t>(index) + 1);
  l[static_cast<size_t>(index)] = std::move(item);
}

void CustomJSONObject::RemoveAt(int32_t index) {
  JSONList& l = RequireList();
  if (index < 0 || static_cast<size_t>(index) >= l.size()) return;
  l.erase(l.begin() + index);
}

// Returns nullptr for a missing key, but a pointer to an empty node for a key stored without a
// value. Get folds the two cases together.
const JSONNode* CustomJSONObject::Slot(std::string_view key) const {
  return RequireDict().Find(key);
}

JSONNode CustomJSONObject::Get(std::string_view key) const {
  const JSONNode* s = Slot(key);
  return s ? *s : nullptr;
}

void CustomJSONObject::Set(std::string key, JSONNode value) {
  RequireDict().Set(std::move(key), std::move(value));
}

void CustomJSONObject::Remove(std::string_view key) {
  RequireDict().Remove(key);
}

// A missing or null entry leaves the map unchanged. The renamed entry moves to the end, unless the
// new name already exists: then that key's value is overwritten in its place.
void CustomJSONObject::ChangeKeyName(const std::string& before, const std::string& after) {
  JSONDict& d = RequireDict();
  const JSONNode* s = d.Find(before);
  if (!s || !*s || (*s)->isNull()) return;
  // Taken as a copy because Remove destroys the slot that s points to.
  JSONNode node = *s;
  d.Remove(before);
  d.Set(after, std::move(node));
}

// The output is overwritten even on failure, and may then hold a node that is itself null, so
// callers should rely on the returned flag.
bool CustomJSONObject::TryGet(std::string_view key, JSONNode& node) const {
  const JSONNode* s = Slot(key);
  node = s ? *s : nullptr;
  return node && !node->isNull();
}

namespace {
// Treats a missing key, an empty node and a null value alike, so the getters below fall back to
// their default in all three cases.
const CustomJSONObject* Present(const JSONNode* s) {
  return (s && *s && !(*s)->isNull()) ? s->get() : nullptr;
}
}  // namespace

std::string CustomJSONObject::GetString(std::string_view key, const std::string& defaultValue) const {
  auto* n = Present(Slot(key));
  return n ? n->s() : defaultValue;
}
float CustomJSONObject::GetFloat(std::string_view key, float defaultValue) const {
  auto* n = Present(Slot(key));
  return n ? n->f() : defaultValue;
}
double CustomJSONObject::GetDouble(std::string_view key, double defaultValue) const {
  auto* n = Present(Slot(key));
  return n ? n->d() : defaultValue;
}
// The default covers absence only. A present value of the wrong shape, such as a nested object,
// throws from the conversion instead.
int32_t CustomJSONObject::GetInt(std::string_view key, int32_t defaultValue) const {
  auto* n = Present(Slot(key));
  return n ? n->i() : defaultValue;
}
int64_t CustomJSONObject::GetLong(std::string_view key, int64_t defaultValue) const {
  auto* n = Present(Slot(key));
  return n ? n->l() : defaultValue;
}
bool CustomJSONObject::GetBool(std::string_view key, bool defaultValue) const {
  auto* n = Present(Slot(key));
  return n ? n->b() : defaultValue;
}

// Containers are copied by writing and rereading their text, so the copy shares no child nodes but
// keeps only what the text can express. Scalars use the copy constructor.
JSONNode CustomJSONObject::Clone() const {
  if (isDict() || isList()) {
    std::string text = CustomJSON::Serialize(*this, true);
    if (text.empty()) return nullptr;
    return CustomJSON::Deserialize(text, true);
  }
  return std::make_shared<CustomJSONObject>(*this);
}

// s() calls this for containers and this calls s() for the rest; handling containers here first is
// what stops the two from recursing forever.
std::string CustomJSONObject::ToString() const {
  if (isDict() || isList()) return CustomJSON::Serialize(*this, true);
  return s();
}

// Kinds must match, so Long 5 differs from Int 5. Containers compare by identity, not content, so
// a clone is unequal to its source. A null value equals a null pointer.
bool CustomJSONObject::Equals(const CustomJSONObject* other) const {
  if (!other) return isNull();
  if (isNull()) return other->isNull();
  if (kind_ != other->kind_) return false;
  switch (kind_) {
    case Kind::Bool:
      return n_.b == other->n_.b;
    case Kind::Long:
      return n_.l == other->n_.l;
    case Kind::Int:
      return n_.i == other->n_.i;
    case Kind::Double:
      return n_.d == other->n_.d;
    case Kind::Float:
      return n_.f == other->n_.f;
    case Kind::String:
      return s_ == other->s_;
    case Kind::Dict:
      return dict_ == other->dict_;
    case Kind::List:
      return list_ == other->list_;
    default:
      return false;
  }
}

// Follows Equals: containers hash by address, so editing their members does not change the hash.
size_t CustomJSONObject::GetHashCode() const {
  switch (kind_) {
    case Kind::Bool:
      return std::hash<bool>{}(n_.b);
    case Kind::Long:
      return std::hash<int64_t>{}(n_.l);
    case Kind::Int:
      return std::hash<int32_t>{}(n_.i);
    case Kind::Double:
      return std::hash<double>{}(n_.d);
    case Kind::Float:
      return std::hash<float>{}(n_.f);
    case Kind::String:
      return std::hash<std::string>{}(s_);
    case Kind::Dict:
      return std::hash<const void*>{}(dict_.get());
    case Kind::List:
      return std::hash<const void*>{}(list_.get());
    default:
      return 0;
  }
}

// Tests identity rather than value: two separate nodes holding 5 are not the same, while two nodes
// over one shared map or list are, and all forms of null match.
bool CustomJSONObject::Same(const JSONNode& a, const JSONNode& c) {
  if (a == c) return true;
  // If a is empty here, c cannot be, since two empty nodes already matched above; that makes the
  // dereference valid.
  if (!a) return c->isNull();
  if (!c) return a->isNull();
  if (a->dict_ && a->dict_ == c->dict_) return true;
  if (a->list_ && a->list_ == c->list_) return true;
  return a->isNull() && c->isNull();
}

}  // namespace Sorvex::Utils
