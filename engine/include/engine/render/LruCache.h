#pragma once
#include <cstddef>
#include <cstdint>
#include <list>
#include <optional>
#include <unordered_map>
#include <utility>

namespace engine {

// A map that keeps at most `limit` entries, and entries of at most `costLimit` in all (each Put
// says what its entry costs, e.g. its bytes), dropping the least recently used first. The entry
// just put stays even when it alone is over the cost limit.
template <class K, class V, class Hash = std::hash<K>>
class LruCache {
 public:
  explicit LruCache(size_t limit, size_t costLimit = SIZE_MAX) : limit_(limit ? limit : 1), costLimit_(costLimit) {}
  V* Find(const K& k) {
    auto it = index_.find(k);
    if (it == index_.end()) return nullptr;
    order_.splice(order_.begin(), order_, it->second);
    return &it->second->value;
  }
  V& Put(const K& k, V v, size_t cost = 0) {
    if (auto it = index_.find(k); it != index_.end()) {
      cost_ -= it->second->cost;
      order_.erase(it->second);
      index_.erase(it);
    }
    order_.push_front(Entry{k, std::move(v), cost});
    index_[k] = order_.begin();
    cost_ += cost;
    Trim();
    return order_.front().value;
  }
  void SetLimit(size_t n) {
    limit_ = n ? n : 1;
    Trim();
  }
  void SetCostLimit(size_t c) {
    costLimit_ = c;
    Trim();
  }
  size_t limit() const { return limit_; }
  size_t costLimit() const { return costLimit_; }
  size_t size() const { return index_.size(); }
  size_t cost() const { return cost_; }
  void Clear() {
    index_.clear();
    order_.clear();
    cost_ = 0;
  }

 private:
  struct Entry {
    K key;
    V value;
    size_t cost;
  };
  void Trim() {
    while (index_.size() > limit_ || (cost_ > costLimit_ && index_.size() > 1)) {
      cost_ -= order_.back().cost;
      index_.erase(order_.back().key);
      order_.pop_back();
    }
  }
  size_t limit_;
  size_t costLimit_;
  size_t cost_ = 0;
  std::list<Entry> order_;
  std::unordered_map<K, typename std::list<Entry>::iterator, Hash> index_;
};

}  // namespace engine
