#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace engine {

// Base of everything the engine owns. Identity is per instance: copying an object (as Instantiate
// does) gives the copy a fresh id and a fresh lifetime.
class Object {
 public:
  Object();
  explicit Object(std::string name);
  Object(const Object& other);
  Object& operator=(const Object&) = delete;
  virtual ~Object();

  const std::string& name() const { return name_; }
  virtual void set_name(std::string n) { name_ = std::move(n); }
  int32_t GetInstanceID() const { return id_; }

  // True once Destroy was asked for; the object itself goes away at the end of the frame.
  bool destroyRequested() const { return destroyRequested_; }
  // The token a Ref watches: it dies with the object.
  const std::shared_ptr<int>& lifetime() const { return lifetime_; }

  // Destroy at the end of this frame, or after `seconds` of scaled game time.
  static void Destroy(Object* obj, float seconds = 0.0f);
  static void DestroyImmediate(Object* obj);

 protected:
  friend class Runtime;
  virtual void DestroyNow() = 0;
  bool destroyRequested_ = false;

 private:
  std::string name_;
  int32_t id_;
  std::shared_ptr<int> lifetime_;
};

// Weak handle to an engine object: tests false once the object is destroyed.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : ptr_(p) {
    if (p) token_ = p->lifetime();
  }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& o) : token_(o.token()), ptr_(o.raw()) {}

  T* get() const { return (ptr_ && !token_.expired()) ? ptr_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* p) const { return get() == p; }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }
  void reset() {
    token_.reset();
    ptr_ = nullptr;
  }

  template <class U>
  Ref<U> As() const {
    return Ref<U>(dynamic_cast<U*>(get()));
  }
  const std::weak_ptr<int>& token() const { return token_; }
  T* raw() const { return ptr_; }

 private:
  std::weak_ptr<int> token_;
  T* ptr_ = nullptr;
};

}  // namespace engine
