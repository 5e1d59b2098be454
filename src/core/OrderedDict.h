/*
 * Entries live in a vector in insertion order, and a hash map holds each key's position in that
 * vector. Lookups go through the map, while iteration walks the vector directly. The two must
 * change together, because a stale position would return another key's value.
 */
#pragma once
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// Text-keyed map that iterates in first-insertion order, as the board's registries are walked.
template <class V>
class OrderedDict {
 public:
  using Entry = std::pair<std::string, V>;

  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  auto begin() { return entries_.begin(); }
  auto end() { return entries_.end(); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

  bool ContainsKey(const std::string& key) const { return index_.count(key) != 0; }
  // Null for an absent key. The pointer goes into the vector, so a later append, Remove or Clear
  // can leave it dangling.
  V* Find(const std::string& key) {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &entries_[it->second].second;
  }
  const V* Find(const std::string& key) const {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &entries_[it->second].second;
  }
  bool TryGetValue(const std::string& key, V& out) const {
    const V* v = Find(key);
    if (!v) return false;
    out = *v;
    return true;
  }
  // Replaces in place or appends.
  void Set(const std::string& key, V value) {
    if (V* v = Find(key)) {
      *v = std::move(value);
      return;
    }
    // The size before the append is the slot the new entry takes.
    index_[key] = entries_.size();
    entries_.emplace_back(key, std::move(value));
  }
  // Reading an absent key also inserts it, with a default value.
  V& operator[](const std::string& key) {
    if (!ContainsKey(key)) Set(key, V{});
    return *Find(key);
  }
  bool Remove(const std::string& key) {
    auto it = index_.find(key);
    if (it == index_.end()) return false;
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(it->second));
    // Erasing moves the later entries down one, so positions are rebuilt: removing b from a, b, c
    // moves c from 2 to 1.
    index_.clear();
    for (size_t i = 0; i < entries_.size(); ++i) index_[entries_[i].first] = i;
    return true;
  }
  void Clear() {
    entries_.clear();
    index_.clear();
  }

 private:
  std::vector<Entry> entries_;
  std::unordered_map<std::string, size_t> index_;
};
