/*
 * A promise holds one result or one error, plus the callbacks that wait for it. Then passes both
 * callbacks to RunOrKeep, which runs, stores or drops each one according to the state. Resolve and
 * Reject work only on a pending promise: they store the outcome, change the state, empty both
 * lists and run the matching callbacks on the calling thread with the locks held.
 */
#pragma once
#include <exception>
#include <functional>
#include <mutex>
#include <variant>
#include <vector>

#include "engine/Debug.h"

namespace Torvel::Promises {

enum class Statuses : int32_t { Pending = 0, Resolved = 1, Rejected = 2 };

template <class T>
class IPromise {
 public:
  virtual ~IPromise() = default;
  virtual IPromise& Then(std::function<void(const T&)> success, std::function<void(std::exception_ptr)> fail) = 0;
  virtual Statuses State() const = 0;
  virtual const T& Result() const = 0;
  virtual void Reject(std::exception_ptr error) = 0;
  virtual void Clear() = 0;
};

// A result that arrives later. It settles once; callbacks given before that run when it settles, in
// the order given, and callbacks given after run at once.
template <class T>
class Promise : public IPromise<T> {
 public:
  using Success = std::function<void(const T&)>;
  using SuccessNoArg = std::function<void()>;
  using Fail = std::function<void(std::exception_ptr)>;

  // An empty function is turned into the variant's monostate, which RunOrKeep skips. Kept as a
  // Success it would throw bad_function_call when called.
  Promise& Then(Success success, Fail fail = nullptr) override {
    RunOrKeep(success ? DoneCallback(std::move(success)) : DoneCallback(), std::move(fail));
    return *this;
  }
  Promise& Then(SuccessNoArg success, Fail fail = nullptr) {
    RunOrKeep(success ? DoneCallback(std::move(success)) : DoneCallback(), std::move(fail));
    return *this;
  }

  void Resolve(T result) {
    if (state_ != Statuses::Pending) return;
    // The value is stored before the state changes, so a callback run because the state is
    // Resolved finds it in place.
    result_ = std::move(result);
    std::scoped_lock lock(doneLock_, failLock_);
    state_ = Statuses::Resolved;
    // The lists are taken out first: a callback may Clear() or add to them while they run.
    auto done = std::move(doneCallbacks);
    // This also drops the fail callbacks, which can no longer run. Clear locks both mutexes again,
    // which works only because they are recursive.
    Clear();
    // One failing callback must not keep the others from their result.
    for (auto& cb : done) Guard([&] { CallDone(cb); });
  }

  void Reject(std::exception_ptr error) override {
    if (state_ != Statuses::Pending) return;
    error_ = std::move(error);
    std::scoped_lock lock(doneLock_, failLock_);
    state_ = Statuses::Rejected;
    auto fails = std::move(failCallbacks);
    Clear();
    for (auto& cb : fails) Guard([&] { cb(error_); });
  }
  // Copies the error as type E, so a derived exception passed through a base reference keeps only
  // its base part.
  template <class E>
  void Reject(const E& error) {
    Reject(std::make_exception_ptr(error));
  }

  // Forgets the waiting callbacks without settling: a pending promise stays pending and can take
  // new ones.
  void Clear() override {
    std::scoped_lock lock(doneLock_, failLock_);
    failCallbacks.clear();
    doneCallbacks.clear();
  }

  Statuses State() const override { return state_; }
  // A default-constructed T until the promise resolves.
  const T& Result() const override { return result_; }
  const std::exception_ptr& Error() const { return error_; }
  // The error's message, for logs.
  std::string ErrorMessage() const {
    if (!error_) return "";
    try {
      // The type behind an exception_ptr can only be reached by throwing it again and catching it.
      std::rethrow_exception(error_);
    } catch (const std::exception& e) {
      return e.what();
    } catch (...) {
      return "unknown error";
    }
  }

 private:
  using DoneCallback = std::variant<std::monostate, Success, SuccessNoArg>;

  // Each callback is handled under its own lock. One that no longer fits the state, such as a
  // success callback on a rejected promise, is dropped. A callback run at once is not wrapped in
  // Guard, so what it throws reaches the caller of Then.
  void RunOrKeep(DoneCallback done, Fail fail) {
    {
      std::lock_guard<std::recursive_mutex> lock(doneLock_);
      if (done.index() != 0) {
        if (state_ == Statuses::Resolved)
          CallDone(done);
        else if (state_ == Statuses::Pending)
          doneCallbacks.push_back(std::move(done));
      }
    }
    {
      std::lock_guard<std::recursive_mutex> lock(failLock_);
      if (fail) {
        if (state_ == Statuses::Rejected)
          fail(error_);
        else if (state_ == Statuses::Pending)
          failCallbacks.push_back(std::move(fail));
      }
    }
  }
  void CallDone(const DoneCallback& cb) {
    if (auto* s = std::get_if<Success>(&cb))
      (*s)(result_);
    else if (auto* n = std::get_if<SuccessNoArg>(&cb))
      (*n)();
  }
  template <class F>
  static void Guard(F&& f) {
    try {
      f();
    } catch (const std::exception& e) {
      engine::Debug::LogError(std::string("[Promise] callback error: ") + e.what());
    } catch (...) {
      engine::Debug::LogError("[Promise] callback error");
    }
  }

  Statuses state_ = Statuses::Pending;
  T result_{};
  std::exception_ptr error_;
  std::vector<DoneCallback> doneCallbacks;
  std::vector<Fail> failCallbacks;
  // Re-entrant, so a callback may call Then on its own promise.
  std::recursive_mutex doneLock_;
  std::recursive_mutex failLock_;
};

}  // namespace Torvel::Promises
