/*
 * Treats lists as queues and stacks, tests for emptiness, reads map values as text, and shuffles.
 * The map helpers rest on two overload sets in core::detail: IsNone decides whether a key or value
 * counts as absent, and TextOf turns a present value into text. Reference overloads forward to the
 * pointer ones, which hold the null checks. No state is kept between calls.
 */
#pragma once
#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/CustomJSONObject.h"
#include "core/Exceptions.h"
#include "core/LogUtils.h"
#include "core/NumberText.h"
#include "engine/Random.h"

namespace core::detail {
template <class T>
struct IsPointerLike : std::is_pointer<T> {};
// Besides raw pointers, just shared_ptr and optional count as pointer-like; for other wrappers
// IsNone falls through to its last branch and answers false.
template <class T>
struct IsPointerLike<std::shared_ptr<T>> : std::true_type {};
template <class T>
struct IsPointerLike<std::optional<T>> : std::true_type {};

template <class T>
bool IsNone(const T& v) {
  // The branches must be if constexpr, since !v or is_null() would not compile for types such as
  // std::string. A JSONNode is judged by its pointer alone.
  if constexpr (IsPointerLike<T>::value)
    return !v;
  else if constexpr (std::is_same_v<T, nlohmann::json>)
    return v.is_null();
  else
    return false;
}

inline std::string TextOf(const std::string& v) {
  return v;
}
inline std::string TextOf(const char* v) {
  return v ? v : "";
}
// Being a non-template, this wins over the arithmetic template, which would give "1" or "0".
inline std::string TextOf(bool v) {
  return v ? "True" : "False";
}
inline std::string TextOf(const Sorvex::Utils::JSONNode& v) {
  return v ? v->s() : "";
}
inline std::string TextOf(const nlohmann::json& v) {
  // Strings are taken out directly because dump() would wrap them in quotes and escape them.
  // Integers, arrays and objects do go through dump(), which throws on invalid UTF-8.
  if (v.is_string()) return v.get<std::string>();
  if (v.is_boolean()) return v.get<bool>() ? "True" : "False";
  if (v.is_number_float()) return NumberText::FormatDouble(v.get<double>());
  return v.dump();
}
template <class T, class = std::enable_if_t<std::is_arithmetic_v<T>>>
std::string TextOf(T v) {
  if constexpr (std::is_floating_point_v<T>)
    return NumberText::FormatDouble(static_cast<double>(v));
  else
    return std::to_string(v);
}
}  // namespace core::detail

// Helpers shared by the game and the SDK layer: lists as queues and stacks, emptiness tests,
// tolerant reads from maps, an upsert and a shuffle.
class DataExtensions {
 public:
  template <class T>
  static void Enqueue(std::vector<T>& list, T element) {
    list.push_back(std::move(element));
  }
  template <class T>
  static T Dequeue(std::vector<T>* list) {
    // The order matters: front() may be read only once the list is known to be non-empty. A none
    // element at the front also throws, and stays in the list.
    if (!list || list->empty() || core::detail::IsNone(list->front()))
      throw core::InvalidOperationException("Can't dequeue from an empty list.");
    T first = std::move(list->front());
    // Erasing the front shifts all remaining elements down, so the cost grows with the list's
    // length.
    list->erase(list->begin());
    return first;
  }
  template <class T>
  static T Dequeue(std::vector<T>& list) {
    return Dequeue(&list);
  }
  template <class T>
  static void Push(std::vector<T>& list, T element) {
    list.push_back(std::move(element));
  }
  // The last element, or none for a missing or empty list.
  template <class T>
  static T Pop(std::vector<T>* list) {
    // Unlike Dequeue, an empty list is no error here; T must be default-constructible.
    if (!list || list->empty()) return T{};
    T last = std::move(list->back());
    list->pop_back();
    return last;
  }
  template <class T>
  static T Pop(std::vector<T>& list) {
    return Pop(&list);
  }

  static bool IsNullOrEmpty(const std::string* text) { return !text || text->empty(); }
  static bool IsNullOrEmpty(const std::string& text) { return text.empty(); }
  static bool IsNullOrEmpty(const char* text) { return !text || !*text; }
  template <class C, class = decltype(std::declval<const C&>().empty())>
  static bool IsNullOrEmpty(const C* c) {
    return !c || c->empty();
  }
  template <class C, class = decltype(std::declval<const C&>().empty())>
  static bool IsNullOrEmpty(const std::shared_ptr<C>& c) {
    return !c || c->empty();
  }

  // The value's text form when the map holds the key with a value; otherwise the default.
  template <class Map>
  static std::string GetString(const Map* dict, const std::string& key, const std::string& defaultValue) {
    try {
      if (!dict || dict->empty()) return defaultValue;
      auto it = dict->find(key);
      if (it == dict->end() || core::detail::IsNone(it->second)) return defaultValue;
      return core::detail::TextOf(it->second);
    } catch (const std::exception& e) {
      // A failure while finding or converting the value, such as dump() throwing, is logged and
      // ends in the default.
      Torvel::LogUtils::ErrorMessage(e, "GetString defaultValue error!");
      return defaultValue;
    }
  }
  template <class Map>
  static std::string GetString(const Map& dict, const std::string& key, const std::string& defaultValue) {
    return GetString(&dict, key, defaultValue);
  }

  // Replaces the key's value or adds the key; nothing for a missing map or a none key.
  template <class Map, class K, class V>
  static void SetKeyValue(Map* dict, const K& key, V value) {
    // A std::string key is never none, so an empty string is stored like any other key.
    if (!dict || core::detail::IsNone(key)) return;
    (*dict)[key] = std::move(value);
  }

  // In place, Fisher-Yates from the end, with a generator of its own.
  template <class T>
  static void Shuffle(std::vector<T>& list) {
    engine::SystemRandom rng;
    for (size_t n = list.size(); n > 1; --n) {
      // Next(n) has to give 0 to n - 1 for the swap to stay in range. With four elements, slots 3,
      // 2 and 1 are settled in turn and slot 0 keeps what is left.
      size_t r = static_cast<size_t>(rng.Next(static_cast<int32_t>(n)));
      std::swap(list[n - 1], list[r]);
    }
  }
};
