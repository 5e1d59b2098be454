#pragma once
#include <algorithm>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/Exceptions.h"

namespace Torvel {

// A dictionary an asset can store: before saving it mirrors itself into a key list and a value
// list, and after loading it rebuilds itself from them. Iteration follows insertion.
template <class TKey, class TValue>
class BaseSerializableDictionary {
 public:
  using Pair = std::pair<TKey, TValue>;

  BaseSerializableDictionary() = default;
  virtual ~BaseSerializableDictionary() = default;

  std::vector<TKey> keys;
  std::vector<TValue> values;

  const std::vector<Pair>& Dictionary() const { return map_; }
  int32_t Count() const { return static_cast<int32_t>(map_.size()); }
  bool IsReadOnly() const { return false; }

  const TValue& operator[](const TKey& key) const {
    auto it = Find(key);
    if (it == map_.end()) throw core::KeyNotFoundException();
    return it->second;
  }
  virtual void Set(const TKey& key, TValue value) {
    auto it = Find(key);
    if (it == map_.end())
      map_.emplace_back(key, std::move(value));
    else
      it->second = std::move(value);
  }
  virtual void Add(const TKey& key, TValue value) {
    if (Find(key) != map_.end()) throw core::ArgumentException("An item with the same key has already been added.");
    map_.emplace_back(key, std::move(value));
  }
  void Add(const Pair& pair) { Add(pair.first, pair.second); }
  bool Remove(const TKey& key) {
    auto it = Find(key);
    if (it == map_.end()) return false;
    map_.erase(it);
    return true;
  }
  bool Remove(const Pair& pair) {
    auto it = Find(pair.first);
    if (it == map_.end() || !(it->second == pair.second)) return false;
    map_.erase(it);
    return true;
  }
  bool TryGetValue(const TKey& key, TValue& value) const {
    auto it = Find(key);
    if (it == map_.end()) return false;
    value = it->second;
    return true;
  }
  bool ContainsKey(const TKey& key) const { return Find(key) != map_.end(); }
  bool Contains(const Pair& pair) const {
    auto it = Find(pair.first);
    return it != map_.end() && it->second == pair.second;
  }
  std::vector<TKey> Keys() const {
    std::vector<TKey> out;
    for (auto& p : map_) out.push_back(p.first);
    return out;
  }
  std::vector<TValue> Values() const {
    std::vector<TValue> out;
    for (auto& p : map_) out.push_back(p.second);
    return out;
  }
  void Clear() { map_.clear(); }
  void CopyTo(std::vector<Pair>& array, int32_t arrayIndex) const {
    if (arrayIndex < 0 || static_cast<size_t>(arrayIndex) + map_.size() > array.size())
      throw core::ArgumentException("Destination array is not long enough.");
    std::copy(map_.begin(), map_.end(), array.begin() + arrayIndex);
  }
  typename std::vector<Pair>::const_iterator begin() const { return map_.begin(); }
  typename std::vector<Pair>::const_iterator end() const { return map_.end(); }

  // Engine save hook: the lists mirror the map in its order.
  virtual void OnBeforeSerialize() {
    keys.clear();
    values.clear();
    keys.reserve(map_.size());
    values.reserve(map_.size());
    for (auto& p : map_) {
      keys.push_back(p.first);
      values.push_back(p.second);
    }
  }
  // Engine load hook: rebuilds the map; a repeated key takes the later value. Where only one list
  // reaches, the pair is (default key, default value), which a text key cannot take.
  virtual void OnAfterDeserialize() {
    map_.clear();
    size_t n = std::max(keys.size(), values.size());
    for (size_t i = 0; i < n; ++i) {
      if (i < keys.size() && i < values.size()) {
        Set(keys[i], values[i]);
      } else {
        if constexpr (std::is_same_v<TKey, std::string>)
          throw core::ArgumentException("Value cannot be null. (Parameter 'key')");
        Set(TKey{}, TValue{});
      }
    }
  }
  // Takes a key list of the same length and rebuilds; another length is ignored.
  void SetKeys(std::vector<TKey> newKeys) {
    if (newKeys.size() != keys.size()) return;
    keys = std::move(newKeys);
    OnAfterDeserialize();
  }

 protected:
  typename std::vector<Pair>::iterator Find(const TKey& key) {
    return std::find_if(map_.begin(), map_.end(), [&](const Pair& p) { return p.first == key; });
  }
  typename std::vector<Pair>::const_iterator Find(const TKey& key) const {
    return std::find_if(map_.begin(), map_.end(), [&](const Pair& p) { return p.first == key; });
  }
  std::vector<Pair> map_;
};

}  // namespace Torvel
