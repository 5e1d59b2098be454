#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace Sorvex::Utils {

class CustomJSONObject;
// A node is shared by reference; an empty pointer is the absent entry (JSON null).
using JSONNode = std::shared_ptr<CustomJSONObject>;

// The arena of one read text (the reader's own); code that builds trees never sees it.
class JSONArena;
namespace json_detail {
void* ArenaTake(JSONArena* arena, size_t bytes, size_t align);
void ArenaRetain(JSONArena* arena);
void ArenaRelease(JSONArena* arena);
}  // namespace json_detail

// A map's member list comes from the read text's arena (no allocation of its own, freed with the
// text), or from the heap when code builds or copies the map.
template <class T>
class JSONAllocator {
 public:
  using value_type = T;
  using propagate_on_container_move_assignment = std::true_type;
  using propagate_on_container_swap = std::true_type;
  using is_always_equal = std::false_type;

  JSONAllocator() noexcept = default;
  explicit JSONAllocator(JSONArena* arena) noexcept : arena_(arena) { Retain(); }
  JSONAllocator(const JSONAllocator& o) noexcept : arena_(o.arena_) { Retain(); }
  template <class U>
  JSONAllocator(const JSONAllocator<U>& o) noexcept : arena_(o.arena()) {
    Retain();
  }
  JSONAllocator& operator=(const JSONAllocator& o) noexcept {
    if (this != &o) {
      JSONAllocator keep(o);
      std::swap(arena_, keep.arena_);
    }
    return *this;
  }
  ~JSONAllocator() {
    if (arena_) json_detail::ArenaRelease(arena_);
  }
  // A copied map owns its members on the heap.
  JSONAllocator select_on_container_copy_construction() const { return JSONAllocator(); }

  T* allocate(size_t n) {
    if (!arena_) return std::allocator<T>().allocate(n);
    return static_cast<T*>(json_detail::ArenaTake(arena_, n * sizeof(T), alignof(T)));
  }
  void deallocate(T* p, size_t n) noexcept {
    if (!arena_) std::allocator<T>().deallocate(p, n);
  }
  JSONArena* arena() const { return arena_; }
  // Swapping lists swaps their allocators; the counts stay as they are.
  friend void swap(JSONAllocator& a, JSONAllocator& b) noexcept { std::swap(a.arena_, b.arena_); }
  template <class U>
  bool operator==(const JSONAllocator<U>& o) const noexcept {
    return arena_ == o.arena();
  }

 private:
  void Retain() {
    if (arena_) json_detail::ArenaRetain(arena_);
  }
  JSONArena* arena_ = nullptr;
};

// Ordered map from key to node: iteration follows first insertion, assigning a key keeps its place.
// Large maps keep a hash index so row lookups in big tables stay cheap.
class JSONDict {
 public:
  using Entry = std::pair<std::string, JSONNode>;
  using Entries = std::vector<Entry, JSONAllocator<Entry>>;
  using iterator = Entries::iterator;
  using const_iterator = Entries::const_iterator;

  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  iterator begin() { return entries_.begin(); }
  iterator end() { return entries_.end(); }
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }
  const Entries& entries() const { return entries_; }

  // The value slot of the key, or null when the key is missing.
  JSONNode* Find(std::string_view key);
  const JSONNode* Find(std::string_view key) const;
  bool ContainsKey(std::string_view key) const { return Find(key) != nullptr; }
  // Replaces in place or appends.
  void Set(std::string key, JSONNode value);
  bool Remove(std::string_view key);
  void Clear();
  void reserve(size_t n) { entries_.reserve(n); }
  // Takes members known to have distinct keys, in order (the reader's fast path).
  void AssignDistinct(std::vector<Entry>::iterator first, std::vector<Entry>::iterator last);

 private:
  friend class CustomJSON;  // the reader hands over its gathered members whole
  static constexpr size_t kIndexFrom = 12;
  int64_t Lookup(std::string_view key) const;
  void IndexInsert(uint32_t entryIndex);
  void Rebuild(size_t capacity);
  Entries entries_;
  std::vector<uint32_t> index_;  // open addressing: 0 empty, else entry index + 1
};

using JSONList = std::vector<JSONNode>;

// One value of the game's JSON tree: a boolean, a 64-bit integer, a double, a string, an ordered
// object or an array; plain 32-bit integers and floats may be stored by code that builds trees.
class CustomJSONObject {
 public:
  enum class Kind : uint8_t { None, Bool, Long, Double, String, Dict, List, Int, Float };

  CustomJSONObject() = default;
  explicit CustomJSONObject(bool v) : kind_(Kind::Bool) { n_.b = v; }
  explicit CustomJSONObject(int64_t v) : kind_(Kind::Long) { n_.l = v; }
  explicit CustomJSONObject(long long v) : kind_(Kind::Long) { n_.l = static_cast<int64_t>(v); }
  explicit CustomJSONObject(int32_t v) : kind_(Kind::Int) { n_.i = v; }
  explicit CustomJSONObject(double v) : kind_(Kind::Double) { n_.d = v; }
  explicit CustomJSONObject(float v) : kind_(Kind::Float) { n_.f = v; }
  explicit CustomJSONObject(std::string v) : kind_(Kind::String), s_(std::move(v)) {}
  explicit CustomJSONObject(const char* v) : kind_(Kind::String), s_(v ? v : "") {}
  explicit CustomJSONObject(std::shared_ptr<JSONDict> v) : kind_(v ? Kind::Dict : Kind::None), dict_(std::move(v)) {}
  explicit CustomJSONObject(std::shared_ptr<JSONList> v) : kind_(v ? Kind::List : Kind::None), list_(std::move(v)) {}

  static JSONNode CreateDict() { return std::make_shared<CustomJSONObject>(std::make_shared<JSONDict>()); }
  static JSONNode CreateList() { return std::make_shared<CustomJSONObject>(std::make_shared<JSONList>()); }
  template <class T>
  static JSONNode Wrap(T&& v) {
    if constexpr (std::is_same_v<std::decay_t<T>, JSONNode>)
      return v;
    else
      return std::make_shared<CustomJSONObject>(std::forward<T>(v));
  }

  Kind kind() const { return kind_; }
  bool isNull() const { return kind_ == Kind::None; }
  bool isDict() const { return kind_ == Kind::Dict; }
  bool isList() const { return kind_ == Kind::List; }
  bool isString() const { return kind_ == Kind::String; }
  JSONDict* dict() const { return dict_.get(); }
  JSONList* list() const { return list_.get(); }
  const std::shared_ptr<JSONDict>& dictPtr() const { return dict_; }
  const std::shared_ptr<JSONList>& listPtr() const { return list_; }
  // The stored string (empty for other kinds); no conversion.
  const std::string& rawString() const { return s_; }
  int32_t count() const;

  // Text form: a string is itself, numbers in culture "en", booleans "True"/"False"; objects and
  // arrays give their compact JSON text.
  std::string s() const;
  bool b() const;
  int64_t l() const;
  int32_t i() const;
  int16_t si() const;
  double d() const;
  float f() const;

  // Array access.
  JSONNode operator[](int32_t index) const { return Get(index); }
  JSONNode Get(int32_t index) const;
  void Set(int32_t index, JSONNode item);
  template <class T, class = std::enable_if_t<!std::is_convertible_v<T, JSONNode>>>
  void Set(int32_t index, T&& item) {
    Set(index, Wrap(std::forward<T>(item)));
  }
  void Add(JSONNode item) { Set(count(), std::move(item)); }
  template <class T, class = std::enable_if_t<!std::is_convertible_v<T, JSONNode>>>
  void Add(T&& item) {
    Add(Wrap(std::forward<T>(item)));
  }
  void RemoveAt(int32_t index);

  // Object access.
  JSONNode operator[](std::string_view key) const { return Get(key); }
  JSONNode operator[](const char* key) const { return Get(std::string_view(key)); }
  JSONNode Get(std::string_view key) const;
  void Set(std::string key, JSONNode value);
  template <class T, class = std::enable_if_t<!std::is_convertible_v<T, JSONNode>>>
  void Set(std::string key, T&& value) {
    Set(std::move(key), Wrap(std::forward<T>(value)));
  }
  void Add(std::string key, JSONNode value) { Set(std::move(key), std::move(value)); }
  template <class T, class = std::enable_if_t<!std::is_convertible_v<T, JSONNode>>>
  void Add(std::string key, T&& value) {
    Set(std::move(key), Wrap(std::forward<T>(value)));
  }
  void Remove(std::string_view key);
  void ChangeKeyName(const std::string& before, const std::string& after);
  bool TryGet(std::string_view key, JSONNode& node) const;
  std::string GetString(std::string_view key, const std::string& defaultValue = "") const;
  float GetFloat(std::string_view key, float defaultValue = 0) const;
  double GetDouble(std::string_view key, double defaultValue = 0) const;
  int32_t GetInt(std::string_view key, int32_t defaultValue = 0) const;
  int64_t GetLong(std::string_view key, int64_t defaultValue = 0) const;
  bool GetBool(std::string_view key, bool defaultValue = false) const;

  JSONNode Clone() const;
  std::string ToString() const;
  // Value equality: numbers and strings by kind and value, containers by identity; a node without
  // value equals absent.
  bool Equals(const CustomJSONObject* other) const;
  bool Equals(const JSONNode& other) const { return Equals(other.get()); }
  size_t GetHashCode() const;
  // The reference operators: the same node, or the same container; a node without value equals
  // absent.
  static bool Same(const JSONNode& a, const JSONNode& c);

 private:
  friend class CustomJSON;
  const JSONNode* Slot(std::string_view key) const;
  JSONDict& RequireDict() const;
  JSONList& RequireList() const;

  Kind kind_ = Kind::None;
  union {
    bool b;
    int64_t l;
    double d;
    int32_t i;
    float f;
  } n_{};
  std::string s_;
  std::shared_ptr<JSONDict> dict_;
  std::shared_ptr<JSONList> list_;
};

}  // namespace Sorvex::Utils
