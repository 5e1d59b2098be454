#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/Routine.h"

namespace engine::assets {

enum class AsyncOperationStatus : int32_t { None = 0, Succeeded = 1, Failed = 2 };

struct DownloadStatus {
  int64_t downloadedBytes = 0;
  int64_t totalBytes = 0;
  bool isDone = false;
  float percent() const {
    return totalBytes > 0 ? static_cast<float>(downloadedBytes) / static_cast<float>(totalBytes)
                          : (isDone ? 1.0f : 0.0f);
  }
};

namespace detail {

// The shared state of one loader operation. Completion happens on the main thread.
struct OpState : AsyncOperation {
  enum class Kind { Load, Instantiate, Locations, DownloadSize, Download, Init };
  Kind kind = Kind::Load;
  std::string key;
  AsyncOperationStatus status = AsyncOperationStatus::None;
  std::string error;
  std::shared_ptr<void> result;
  std::type_index type = typeid(void);
  Ref<GameObject> instance;
  bool done = false;
  bool released = false;
  bool counted = false;  // holds one reference on `key`
  std::vector<std::function<void()>> completed;
  // Work still to do on the main thread (local loads run it next frame, or at once when waited on).
  // The work that completes the operation; it is handed the operation, so it need not own it (an
  // operation that owned its own work would never be freed if the work never ran).
  std::function<void(const std::shared_ptr<OpState>&)> pending;
  // Worker progress (downloads).
  std::atomic<int64_t> bytesDone{0};
  std::atomic<int64_t> bytesTotal{0};
  std::atomic<bool> workerDone{false};
  std::mutex mu;                 // guards the worker's hand-over below
  std::function<void()> finish;  // set by the worker; run on the main thread

  bool isDone() const override { return done; }
  float progress() const override;
};

void WaitFor(const std::shared_ptr<OpState>& op);
void AddCompleted(const std::shared_ptr<OpState>& op, std::function<void()> fn);

}  // namespace detail

// The loader's handle of one operation: a value; copies share the operation.
template <class T>
class AsyncOperationHandle {
 public:
  AsyncOperationHandle() = default;
  explicit AsyncOperationHandle(std::shared_ptr<detail::OpState> op) : op_(std::move(op)) {}
  template <class U>
  AsyncOperationHandle(const AsyncOperationHandle<U>& o) : op_(o.state()) {}

  // False for an empty handle and after release.
  bool IsValid() const { return op_ && !op_->released; }
  bool IsDone() const { return op_ && op_->done; }
  AsyncOperationStatus Status() const { return op_ ? op_->status : AsyncOperationStatus::None; }
  const std::string& OperationException() const {
    static const std::string none;
    return op_ ? op_->error : none;
  }
  float PercentComplete() const { return op_ ? op_->progress() : 0.0f; }
  DownloadStatus GetDownloadStatus() const {
    DownloadStatus s;
    if (op_) {
      s.downloadedBytes = op_->bytesDone.load();
      s.totalBytes = op_->bytesTotal.load();
      s.isDone = op_->done;
    }
    return s;
  }
  const std::string& key() const {
    static const std::string none;
    return op_ ? op_->key : none;
  }

  // The asset; null until it succeeded, after release, or when it is not a T.
  T* Result() const {
    if constexpr (std::is_void_v<T>) {
      return nullptr;
    } else {
      if (!IsValid() || op_->status != AsyncOperationStatus::Succeeded) return nullptr;
      if constexpr (std::is_same_v<T, GameObject>) {
        if (op_->kind == detail::OpState::Kind::Instantiate) return op_->instance.get();
      }
      if (op_->type != std::type_index(typeid(T))) return nullptr;
      return static_cast<T*>(op_->result.get());
    }
  }
  std::shared_ptr<T> SharedResult() const {
    if constexpr (std::is_void_v<T>) {
      return nullptr;
    } else {
      if (!Result() || (op_->kind == detail::OpState::Kind::Instantiate)) return nullptr;
      return std::static_pointer_cast<T>(op_->result);
    }
  }

  // Runs at completion on the main thread; at once when the operation is already done.
  void Completed(std::function<void(AsyncOperationHandle<T>)> fn) const {
    if (!op_ || !fn) return;
    auto self = *this;
    detail::AddCompleted(op_, [self, fn = std::move(fn)] { fn(self); });
  }
  // Finishes the operation on the calling (main) thread and returns the result.
  T* WaitForCompletion() const {
    if (op_) detail::WaitFor(op_);
    return Result();
  }
  // For routines: co_await engine::WaitForAsync{handle.operation()}.
  std::shared_ptr<const AsyncOperation> operation() const { return op_; }
  const std::shared_ptr<detail::OpState>& state() const { return op_; }
  bool operator==(const AsyncOperationHandle& o) const { return op_ == o.op_; }

 private:
  std::shared_ptr<detail::OpState> op_;
};

using Handle = AsyncOperationHandle<void>;

}  // namespace engine::assets
