#pragma once
#include <coroutine>
#include <exception>
#include <optional>
#include <utility>

#include "engine/MainThread.h"

namespace engine {

namespace detail {
// Every running task frame is known, so a runtime that shuts down can free the ones still waiting.
void RegisterTaskFrame(void* frame, void (*destroy)(void*));
void UnregisterTaskFrame(void* frame);
void ReportTaskError(std::exception_ptr e);
}  // namespace detail

// Resumes the awaiting task on the main thread after `ms` milliseconds of engine clock time.
struct Delay {
  int64_t ms = 0;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h) const {
    MainThread::Post([h] { h.resume(); }, ms);
  }
  void await_resume() const noexcept {}
};

// Resumes on the main thread in the next frame.
struct Yield {
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h) const { MainThread::Post([h] { h.resume(); }, 0); }
  void await_resume() const noexcept {}
};

template <class T = void>
class Task;

namespace detail {
template <class Derived>
struct TaskPromiseBase {
  std::coroutine_handle<> continuation;
  std::exception_ptr error;
  bool detached = false;
  bool observed = false;  // the error reached an awaiter or result()

  TaskPromiseBase() {
    RegisterTaskFrame(Self().address(), [](void* p) { std::coroutine_handle<>::from_address(p).destroy(); });
  }
  ~TaskPromiseBase() { UnregisterTaskFrame(Self().address()); }
  std::coroutine_handle<Derived> Self() {
    return std::coroutine_handle<Derived>::from_promise(static_cast<Derived&>(*this));
  }
  std::suspend_never initial_suspend() noexcept { return {}; }
  struct Final {
    bool await_ready() noexcept { return false; }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<Derived> h) noexcept {
      auto& p = h.promise();
      if (p.continuation) return p.continuation;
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
}  // namespace detail

// An asynchronous method: starts at once, may await Delay, Yield or other tasks, and resumes
// on the main thread. Dropping the Task lets the work finish on its own.
template <class T>
class Task {
 public:
  struct promise_type : detail::TaskPromiseBase<promise_type> {
    std::optional<T> value;
    Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
    void return_value(T v) { value = std::move(v); }
  };
  Task(Task&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Task& operator=(Task&& o) noexcept {
    if (this != &o) { Drop(); h_ = std::exchange(o.h_, {}); }
    return *this;
  }
  ~Task() { Drop(); }
  bool done() const { return !h_ || h_.done(); }
  // The result once done; rethrows the task's error.
  T& result() {
    if (h_.promise().error) { h_.promise().observed = true; std::rethrow_exception(h_.promise().error); }
    return *h_.promise().value;
  }
  bool await_ready() const noexcept { return done(); }
  void await_suspend(std::coroutine_handle<> c) noexcept { h_.promise().continuation = c; }
  T await_resume() { return std::move(result()); }

 private:
  explicit Task(std::coroutine_handle<promise_type> h) : h_(h) {}
  void Drop() {
    if (!h_) return;
    if (h_.done()) h_.destroy();
    else { h_.promise().detached = true; h_.promise().continuation = {}; }
    h_ = {};
  }
  std::coroutine_handle<promise_type> h_;
};

template <>
class Task<void> {
 public:
  struct promise_type : detail::TaskPromiseBase<promise_type> {
    Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
    void return_void() {}
  };
  Task() = default;
  Task(Task&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Task& operator=(Task&& o) noexcept {
    if (this != &o) { Drop(); h_ = std::exchange(o.h_, {}); }
    return *this;
  }
  ~Task() { Drop(); }
  bool done() const { return !h_ || h_.done(); }
  void result() {
    if (h_ && h_.promise().error) { h_.promise().observed = true; std::rethrow_exception(h_.promise().error); }
  }
  bool await_ready() const noexcept { return done(); }
  void await_suspend(std::coroutine_handle<> c) noexcept { h_.promise().continuation = c; }
  void await_resume() { result(); }

 private:
  explicit Task(std::coroutine_handle<promise_type> h) : h_(h) {}
  void Drop() {
    if (!h_) return;
    if (h_.done()) {
      if (h_.promise().error && !h_.promise().observed) detail::ReportTaskError(h_.promise().error);
      h_.destroy();
    } else {
      h_.promise().detached = true;
      h_.promise().continuation = {};
    }
    h_ = {};
  }
  std::coroutine_handle<promise_type> h_;
};

// Frees task frames still waiting (used by the runtime on shutdown).
void DestroyPendingTasks();

}  // namespace engine
