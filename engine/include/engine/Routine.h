#pragma once
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace engine {

class MonoBehaviour;
struct CoroutineEntry;
uint64_t NextWaitStamp();
uint64_t CurrentWaitStamp();

// Waits a routine can make: `co_await engine::NextFrame{}` and so on.
struct NextFrame {};
struct WaitForSeconds {
  float seconds;
};
struct WaitForSecondsRealtime {
  float seconds;
};
struct WaitUntil {
  std::function<bool()> predicate;
};
struct WaitWhile {
  std::function<bool()> predicate;
};
struct WaitForEndOfFrame {};
struct WaitForFixedUpdate {};
// Anything that can say when it is done (asset loads, downloads, ...).
struct AsyncOperation {
  virtual ~AsyncOperation() = default;
  virtual bool isDone() const = 0;
  virtual float progress() const { return isDone() ? 1.0f : 0.0f; }
};
struct WaitForAsync {
  std::shared_ptr<const AsyncOperation> op;
};

// A step sequence spread over frames, written as a C++20 coroutine returning Routine.
// It starts when a behaviour runs it with StartCoroutine, or when another routine awaits it.
class Routine {
 public:
  enum class Wait : uint8_t { None, Frame, Seconds, Realtime, Until, While, EndOfFrame, Fixed, Async };

  struct promise_type {
    Wait wait = Wait::None;
    double until = 0;
    int32_t frame = 0;
    uint64_t stamp = 0;  // order in which waits began; a pass resumes only waits older than itself
    std::function<bool()> predicate;
    std::shared_ptr<const AsyncOperation> op;
    CoroutineEntry* entry = nullptr;
    std::coroutine_handle<promise_type> parent;
    std::exception_ptr error;

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }

    struct WaitAwaiter {
      bool await_ready() noexcept { return false; }
      void await_suspend(std::coroutine_handle<>) noexcept {}
      void await_resume() noexcept {}
    };
    WaitAwaiter await_transform(NextFrame);
    WaitAwaiter await_transform(WaitForSeconds&& w);
    WaitAwaiter await_transform(WaitForSecondsRealtime&& w);
    WaitAwaiter await_transform(WaitUntil&& w);
    WaitAwaiter await_transform(WaitWhile&& w);
    WaitAwaiter await_transform(WaitForEndOfFrame);
    WaitAwaiter await_transform(WaitForFixedUpdate);
    WaitAwaiter await_transform(WaitForAsync&& w);

    // Owns the awaited child routine's frame while the parent waits on it.
    struct ChildAwaiter {
      std::coroutine_handle<promise_type> child;
      explicit ChildAwaiter(std::coroutine_handle<promise_type> h) : child(h) {}
      ChildAwaiter(ChildAwaiter&& o) noexcept : child(std::exchange(o.child, {})) {}
      ChildAwaiter(const ChildAwaiter&) = delete;
      ~ChildAwaiter() {
        if (child) child.destroy();
      }
      bool await_ready() noexcept { return !child || child.done(); }
      bool await_suspend(std::coroutine_handle<promise_type> parent);
      void await_resume();
    };
    ChildAwaiter await_transform(Routine&& child);
  };

  Routine() = default;
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  ~Routine() {
    if (handle_) handle_.destroy();
  }
  bool done() const { return !handle_ || handle_.done(); }
  bool valid() const { return static_cast<bool>(handle_); }

 private:
  friend class Runtime;
  friend struct CoroutineEntry;
  friend struct promise_type;
  explicit Routine(std::coroutine_handle<promise_type> h) : handle_(h) {}
  std::coroutine_handle<promise_type> handle_;
};

// Handle to a started routine, for StopCoroutine.
class Coroutine {
 public:
  Coroutine() = default;
  explicit Coroutine(uint64_t id) : id_(id) {}
  uint64_t id() const { return id_; }
  explicit operator bool() const { return id_ != 0; }
  // True while the routine has steps left.
  bool running() const;

 private:
  uint64_t id_ = 0;
};

inline Routine::promise_type::ChildAwaiter Routine::promise_type::await_transform(Routine&& child) {
  return ChildAwaiter(std::exchange(child.handle_, {}));
}

struct CoroutineEntry {
  uint64_t id = 0;
  MonoBehaviour* host = nullptr;
  Routine root;
  std::coroutine_handle<Routine::promise_type> leaf;
  bool stopped = false;
  bool running = false;
};

}  // namespace engine
