#pragma once
#include <coroutine>
#include <cstdint>
#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "engine/MainThread.h"

namespace engine {

class MonoBehaviour;

// What awaiting a task whose behaviour was destroyed throws.
struct TaskCanceled : std::runtime_error {
  TaskCanceled() : std::runtime_error("The task was cancelled: its behaviour was destroyed.") {}
};

namespace detail {
// What the engine knows of every live task frame. The runtime frees the ones still waiting when it
// shuts down, and a task that is a member function of a behaviour is cancelled with it.
struct TaskState {
  void* frame = nullptr;
  void (*destroy)(void*) = nullptr;
  uint64_t serial = 0;  // tells a resume meant for a freed frame from one for a new frame there
  const MonoBehaviour* host = nullptr;
  TaskState* awaiter = nullptr;  // the task waiting for this one
  std::exception_ptr error;
  bool detached = false;   // its Task was dropped: it frees itself when it ends
  bool observed = false;   // the error reached an awaiter or result()
  bool suspended = false;  // waiting at Delay, Yield or another task
  bool cancelled = false;
};
void RegisterTask(TaskState& s);
void UnregisterTask(TaskState& s);
// Resumes the task later on the main thread, unless it is freed or cancelled by then.
void PostResume(TaskState& s, int64_t ms);
// A cancelled task that waits: hand the cancellation to its awaiter, or free it if nobody holds it.
void SettleCancelled(TaskState& s);
void BindTask(TaskState& s, const MonoBehaviour* host);
void ReportTaskError(std::exception_ptr e);
}  // namespace detail

// Cancels the tasks that are member functions of `host` (the behaviour is being destroyed).
void CancelTasksOf(const MonoBehaviour* host);

// Resumes the awaiting task on the main thread after `ms` milliseconds of engine clock time.
struct Delay {
  int64_t ms = 0;
  bool await_ready() const noexcept { return false; }
  template <class P>
  void await_suspend(std::coroutine_handle<P> h) const {
    detail::PostResume(h.promise(), ms);
  }
  void await_resume() const noexcept {}
};

// Resumes on the main thread in the next frame.
struct Yield {
  bool await_ready() const noexcept { return false; }
  template <class P>
  void await_suspend(std::coroutine_handle<P> h) const {
    detail::PostResume(h.promise(), 0);
  }
  void await_resume() const noexcept {}
};

template <class T = void>
class Task;

namespace detail {
template <class Derived>
struct TaskPromiseBase : TaskState {
  TaskPromiseBase() { Init(); }
  // A member function of a behaviour (the first coroutine argument is the object itself) is bound
  // to it: destroying the behaviour cancels the task, as it stops the behaviour's routines.
  template <class Self, class... A>
    requires std::is_base_of_v<MonoBehaviour, std::remove_cvref_t<Self>>
  explicit TaskPromiseBase(Self& self, A&...) {
    Init();
    BindTask(*this, static_cast<const MonoBehaviour*>(&self));
  }
  ~TaskPromiseBase() { UnregisterTask(*this); }
  TaskPromiseBase(const TaskPromiseBase&) = delete;

  void Init() {
    frame = std::coroutine_handle<Derived>::from_promise(static_cast<Derived&>(*this)).address();
    destroy = [](void* p) { std::coroutine_handle<>::from_address(p).destroy(); };
    RegisterTask(*this);
  }
  std::suspend_never initial_suspend() noexcept { return {}; }
  struct Final {
    bool await_ready() noexcept { return false; }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<Derived> h) noexcept {
      auto& p = h.promise();
      p.suspended = false;
      if (TaskState* a = std::exchange(p.awaiter, nullptr)) {
        // The awaiter holds this frame; if it was cancelled meanwhile, it may free both now.
        if (a->cancelled) {
          SettleCancelled(*a);
          return std::noop_coroutine();
        }
        a->suspended = false;
        return std::coroutine_handle<>::from_address(a->frame);
      }
      if (p.detached) {
        if (p.error && !p.observed) ReportTaskError(p.error);
        h.destroy();
      }
      return std::noop_coroutine();
    }
    void await_resume() noexcept {}
  };
  Final final_suspend() noexcept { return {}; }
  void unhandled_exception() { error = std::current_exception(); }
};

// The owner side shared by Task<T> and Task<void>.
template <class P>
class TaskHandle {
 public:
  TaskHandle() = default;
  TaskHandle(TaskHandle&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  TaskHandle& operator=(TaskHandle&& o) noexcept {
    if (this != &o) {
      Drop();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  ~TaskHandle() { Drop(); }
  // Finished, failed or cancelled.
  bool done() const { return !h_ || h_.done() || h_.promise().cancelled; }
  bool await_ready() const noexcept { return done(); }
  template <class Q>
  void await_suspend(std::coroutine_handle<Q> c) noexcept {
    TaskState& a = c.promise();
    a.suspended = true;
    h_.promise().awaiter = &a;
  }

 protected:
  explicit TaskHandle(std::coroutine_handle<P> h) : h_(h) {}
  // Rethrows the task's error, or TaskCanceled.
  void Check() {
    if (!h_) return;
    auto& p = h_.promise();
    if (p.error) {
      p.observed = true;
      std::rethrow_exception(p.error);
    }
    if (!h_.done() && p.cancelled) throw TaskCanceled();
  }
  void Drop() {
    if (!h_) return;
    auto& p = h_.promise();
    if (h_.done()) {
      if (p.error && !p.observed) ReportTaskError(p.error);
      h_.destroy();
    } else if (p.cancelled && p.suspended) {
      h_.destroy();
    } else {
      p.detached = true;
      p.awaiter = nullptr;
    }
    h_ = {};
  }
  std::coroutine_handle<P> h_;
};
}  // namespace detail

namespace detail {
template <class T>
struct TaskPromise : TaskPromiseBase<TaskPromise<T>> {
  using TaskPromiseBase<TaskPromise<T>>::TaskPromiseBase;
  std::optional<T> value;
  Task<T> get_return_object();
  void return_value(T v) { value = std::move(v); }
};
template <>
struct TaskPromise<void> : TaskPromiseBase<TaskPromise<void>> {
  using TaskPromiseBase<TaskPromise<void>>::TaskPromiseBase;
  Task<void> get_return_object();
  void return_void() {}
};
}  // namespace detail

// An asynchronous method: starts at once, may await Delay, Yield or other tasks, and resumes
// on the main thread. Dropping the Task lets the work finish on its own. A task that is a member
// function of a behaviour ends, without running further, when the behaviour is destroyed.
template <class T>
class Task : public detail::TaskHandle<detail::TaskPromise<T>> {
 public:
  using promise_type = detail::TaskPromise<T>;
  Task() = default;
  // The result once done; rethrows the task's error.
  T& result() {
    this->Check();
    return *this->h_.promise().value;
  }
  T await_resume() { return std::move(result()); }

 private:
  friend promise_type;
  explicit Task(std::coroutine_handle<promise_type> h) : detail::TaskHandle<promise_type>(h) {}
};

template <>
class Task<void> : public detail::TaskHandle<detail::TaskPromise<void>> {
 public:
  using promise_type = detail::TaskPromise<void>;
  Task() = default;
  void result() { Check(); }
  void await_resume() { result(); }

 private:
  friend promise_type;
  explicit Task(std::coroutine_handle<promise_type> h) : TaskHandle(h) {}
};

namespace detail {
template <class T>
Task<T> TaskPromise<T>::get_return_object() {
  return Task<T>(std::coroutine_handle<TaskPromise<T>>::from_promise(*this));
}
inline Task<void> TaskPromise<void>::get_return_object() {
  return Task<void>(std::coroutine_handle<TaskPromise<void>>::from_promise(*this));
}
}  // namespace detail

// Frees task frames still waiting (used by the runtime on shutdown).
void DestroyPendingTasks();

}  // namespace engine
