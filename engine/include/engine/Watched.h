#pragma once
// Fields whose writes are seen: a value that changes counts a change of what the screen shows, so
// a window can skip a frame in which nothing was written (no walk over the drawn trees).
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "engine/Math.h"

namespace engine {

// Count of changes to anything a drawn frame shows: graphic fields, transforms, groups, masks,
// pictures, fonts. Unchanged since a frame was drawn (with the hierarchy and components versions
// and the screen size), that frame still holds.
class DrawChanges {
 public:
  static uint64_t count() { return count_.load(std::memory_order_relaxed); }
  static void Mark() { count_.fetch_add(1, std::memory_order_relaxed); }

 private:
  static inline std::atomic<uint64_t> count_{1};
};

// A plain value (number, flag, enumeration) that counts a change when a different value is written.
template <class T>
class Watched {
 public:
  constexpr Watched() = default;
  constexpr Watched(const T& v) : v_(v) {}
  constexpr Watched(const Watched& o) : v_(o.v_) {}
  Watched& operator=(const Watched& o) { return Set(o.v_); }
  Watched& operator=(const T& v) { return Set(v); }
  constexpr operator const T&() const { return v_; }
  const T& get() const { return v_; }
  template <class U>
  Watched& operator+=(const U& d) {
    return Set(static_cast<T>(v_ + d));
  }
  template <class U>
  Watched& operator-=(const U& d) {
    return Set(static_cast<T>(v_ - d));
  }
  template <class U>
  Watched& operator*=(const U& d) {
    return Set(static_cast<T>(v_ * d));
  }
  template <class U>
  Watched& operator/=(const U& d) {
    return Set(static_cast<T>(v_ / d));
  }
  Watched& operator++() { return Set(static_cast<T>(v_ + 1)); }
  Watched& operator--() { return Set(static_cast<T>(v_ - 1)); }
  T operator++(int) {
    T old = v_;
    Set(static_cast<T>(v_ + 1));
    return old;
  }
  T operator--(int) {
    T old = v_;
    Set(static_cast<T>(v_ - 1));
    return old;
  }

 private:
  Watched& Set(const T& v) {
    if (!(v_ == v)) {
      v_ = v;
      DrawChanges::Mark();
    }
    return *this;
  }
  T v_{};
};

// A 2-D vector field whose components are watched too (`rt->sizeDelta.x = 4` counts).
struct WatchedVector2 {
  Watched<float> x, y;
  constexpr WatchedVector2() = default;
  constexpr WatchedVector2(Vector2 v) : x(v.x), y(v.y) {}
  constexpr WatchedVector2(const WatchedVector2& o) = default;
  WatchedVector2& operator=(const WatchedVector2& o) { return *this = Vector2(o); }
  WatchedVector2& operator=(Vector2 v) {
    x = v.x;
    y = v.y;
    return *this;
  }
  constexpr operator Vector2() const { return {x.get(), y.get()}; }
  Vector2 get() const { return *this; }
  Vector2 operator+(Vector2 o) const { return get() + o; }
  Vector2 operator-(Vector2 o) const { return get() - o; }
  Vector2 operator-() const { return -get(); }
  Vector2 operator*(float s) const { return get() * s; }
  Vector2 operator/(float s) const { return get() / s; }
  WatchedVector2& operator+=(Vector2 o) { return *this = get() + o; }
  WatchedVector2& operator-=(Vector2 o) { return *this = get() - o; }
  WatchedVector2& operator*=(float s) { return *this = get() * s; }
  bool operator==(Vector2 o) const { return get() == o; }
  bool operator==(const WatchedVector2& o) const { return get() == o.get(); }
  float magnitude() const { return get().magnitude(); }
  float sqrMagnitude() const { return get().sqrMagnitude(); }
  Vector2 normalized() const { return get().normalized(); }
};
inline Vector2 operator*(float s, const WatchedVector2& v) {
  return v.get() * s;
}

// A colour field whose channels are watched too (`g->color.a = 0.5f` counts).
struct WatchedColor {
  Watched<float> r, g, b, a;
  constexpr WatchedColor() = default;
  constexpr WatchedColor(Color c) : r(c.r), g(c.g), b(c.b), a(c.a) {}
  constexpr WatchedColor(const WatchedColor& o) = default;
  WatchedColor& operator=(const WatchedColor& o) { return *this = Color(o); }
  WatchedColor& operator=(Color c) {
    r = c.r;
    g = c.g;
    b = c.b;
    a = c.a;
    return *this;
  }
  constexpr operator Color() const { return {r.get(), g.get(), b.get(), a.get()}; }
  Color get() const { return *this; }
  Color operator*(Color o) const { return get() * o; }
  bool operator==(Color o) const { return get() == o; }
  bool operator==(const WatchedColor& o) const { return get() == o.get(); }
};

// A rectangle field whose parts are watched too.
struct WatchedRect {
  Watched<float> x, y, width, height;
  constexpr WatchedRect() = default;
  constexpr WatchedRect(Rect r) : x(r.x), y(r.y), width(r.width), height(r.height) {}
  constexpr WatchedRect(const WatchedRect& o) = default;
  WatchedRect& operator=(const WatchedRect& o) { return *this = Rect(o); }
  WatchedRect& operator=(Rect r) {
    x = r.x;
    y = r.y;
    width = r.width;
    height = r.height;
    return *this;
  }
  constexpr operator Rect() const { return {x.get(), y.get(), width.get(), height.get()}; }
  Rect get() const { return *this; }
  float xMin() const { return get().xMin(); }
  float yMin() const { return get().yMin(); }
  float xMax() const { return get().xMax(); }
  float yMax() const { return get().yMax(); }
  Vector2 size() const { return get().size(); }
  Vector2 center() const { return get().center(); }
  bool operator==(Rect o) const { return get() == o; }
  bool operator==(const WatchedRect& o) const { return get() == o.get(); }
};

// A shared picture, font or texture field: a different object written counts.
template <class T>
class WatchedPtr {
 public:
  WatchedPtr() = default;
  WatchedPtr(std::nullptr_t) {}
  WatchedPtr(std::shared_ptr<T> p) : p_(std::move(p)) {}
  template <class U>
  WatchedPtr(std::shared_ptr<U> p) : p_(std::move(p)) {}
  WatchedPtr(const WatchedPtr& o) : p_(o.p_) {}
  WatchedPtr& operator=(const WatchedPtr& o) { return Set(o.p_); }
  WatchedPtr& operator=(std::shared_ptr<T> p) { return Set(std::move(p)); }
  template <class U>
  WatchedPtr& operator=(std::shared_ptr<U> p) {
    return Set(std::shared_ptr<T>(std::move(p)));
  }
  WatchedPtr& operator=(std::nullptr_t) { return Set(nullptr); }
  operator const std::shared_ptr<T>&() const { return p_; }
  const std::shared_ptr<T>& ptr() const { return p_; }
  T* get() const { return p_.get(); }
  T* operator->() const { return p_.get(); }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }
  void reset() { Set(nullptr); }
  friend bool operator==(const WatchedPtr& a, std::nullptr_t) { return !a.p_; }
  friend bool operator==(const WatchedPtr& a, const WatchedPtr& b) { return a.p_ == b.p_; }
  template <class U>
  friend bool operator==(const WatchedPtr& a, const std::shared_ptr<U>& b) {
    return a.p_ == b;
  }
  friend bool operator==(const WatchedPtr& a, const T* b) { return a.p_.get() == b; }

 private:
  WatchedPtr& Set(std::shared_ptr<T> p) {
    if (p_ != p) {
      p_ = std::move(p);
      DrawChanges::Mark();
    }
    return *this;
  }
  std::shared_ptr<T> p_;
};

// A text field: reads as the string it holds; every write through it counts a change when the
// text differs. Mutable access to its characters is not offered.
class WatchedString : public std::string {
 public:
  WatchedString() = default;
  WatchedString(const char* s) : std::string(s) {}
  WatchedString(std::string s) : std::string(std::move(s)) {}
  WatchedString(std::string_view s) : std::string(s) {}
  WatchedString(const WatchedString& o) : std::string(o) {}
  WatchedString& operator=(const WatchedString& o) { return Set(std::string_view(o)); }
  WatchedString& operator=(const std::string& s) { return Set(std::string_view(s)); }
  WatchedString& operator=(std::string&& s) {
    if (static_cast<const std::string&>(*this) != s) {
      std::string::operator=(std::move(s));
      DrawChanges::Mark();
    }
    return *this;
  }
  WatchedString& operator=(const char* s) { return Set(std::string_view(s)); }
  WatchedString& operator=(std::string_view s) { return Set(s); }
  WatchedString& operator+=(std::string_view s) {
    if (!s.empty()) Changed().std::string::append(s);
    return *this;
  }
  WatchedString& operator+=(const std::string& s) { return *this += std::string_view(s); }
  WatchedString& operator+=(const char* s) { return *this += std::string_view(s); }
  WatchedString& operator+=(char c) {
    Changed().std::string::push_back(c);
    return *this;
  }
  WatchedString& append(std::string_view s) { return *this += s; }
  void push_back(char c) { *this += c; }
  void clear() { Set(std::string_view()); }
  const std::string& str() const { return *this; }
  const char& operator[](size_t i) const { return std::string::operator[](i); }
  const_iterator begin() const { return std::string::begin(); }
  const_iterator end() const { return std::string::end(); }
  const char* data() const { return std::string::data(); }
  const char& back() const { return std::string::back(); }
  const char& front() const { return std::string::front(); }

 private:
  std::string& Changed() {
    DrawChanges::Mark();
    return *this;
  }
  // Compared in place and copied over the kept storage: a label set again to what it shows, or
  // to a text that fits, allocates nothing.
  WatchedString& Set(std::string_view s) {
    if (std::string_view(*this) != s) {
      std::string::assign(s.data(), s.size());
      DrawChanges::Mark();
    }
    return *this;
  }
  // Writes that would pass unseen.
  using std::string::assign;
  using std::string::erase;
  using std::string::insert;
  using std::string::pop_back;
  using std::string::replace;
  using std::string::resize;
  using std::string::swap;
};

}  // namespace engine
