#pragma once
#include <cstddef>
#include <list>
#include <optional>
#include <unordered_map>
#include <utility>

namespace engine {

// A map that keeps at most `limit` entries, dropping the least recently used first.
template <class K, class V, class Hash = std::hash<K>>
class LruCache {
 public:
  explicit LruCache(size_t limit) : limit_(limit ? limit : 1) {}
  V* Find(const K& k) {
    auto it = index_.find(k);
    if (it == index_.end()) return nullptr;
    order_.splice(order_.begin(), order_, it->second);
    return &it->second->second;
  }
  V& Put(const K& k, V v) {
    if (auto* found = Find(k)) return *found = std::move(v);
    order_.emplace_front(k, std::move(v));
    index_[k] = order_.begin();
    Trim();
    return order_.front().second;
  }
  void SetLimit(size_t n) {
    limit_ = n ? n : 1;
    Trim();
  }
  size_t limit() const { return limit_; }
  size_t size() const { return index_.size(); }
  void Clear() {
    index_.clear();
    order_.clear();
  }

 private:
  void Trim() {
    while (index_.size() > limit_) {
      index_.erase(order_.back().first);
      order_.pop_back();
    }
  }
  size_t limit_;
  std::list<std::pair<K, V>> order_;
  std::unordered_map<K, typename std::list<std::pair<K, V>>::iterator, Hash> index_;
};

}  // namespace engine
