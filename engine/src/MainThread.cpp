#include "engine/MainThread.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "engine/Clock.h"
#include "engine/Debug.h"
#include "engine/Task.h"

namespace engine {
namespace {

struct Item {
  double due;
  uint64_t seq;
  std::function<void()> fn;
};

struct Queue {
  std::mutex mu;
  std::vector<Item> items;
  std::vector<Item> scratch;
  uint64_t seq = 0;
};

Queue& Q() {
  static Queue q;
  return q;
}

}  // namespace

void MainThread::Post(std::function<void()> fn, int64_t delayMs) {
  // A call with no delay never reads the clock, so worker threads can post freely.
  double due = delayMs > 0 ? Clock::Current().Monotonic() + static_cast<double>(delayMs) / 1000.0 : 0.0;
  auto& q = Q();
  std::lock_guard<std::mutex> lock(q.mu);
  q.items.push_back({due, q.seq++, std::move(fn)});
}

void MainThread::RunDue() {
  auto& q = Q();
  {
    std::lock_guard<std::mutex> lock(q.mu);
    if (q.items.empty()) return;
    double now = Clock::Current().Monotonic();
    auto mid = std::stable_partition(q.items.begin(), q.items.end(), [&](const Item& i) { return i.due <= now; });
    if (mid == q.items.begin()) return;
    q.scratch.clear();
    std::move(q.items.begin(), mid, std::back_inserter(q.scratch));
    q.items.erase(q.items.begin(), mid);
  }
  std::sort(q.scratch.begin(), q.scratch.end(),
            [](const Item& a, const Item& b) { return a.due != b.due ? a.due < b.due : a.seq < b.seq; });
  // Calls posted while these run wait for the next frame.
  std::vector<Item> batch;
  batch.swap(q.scratch);
  for (auto& item : batch) {
    try {
      item.fn();
    } catch (const std::exception& e) {
      Debug::LogException(e);
    } catch (...) {
      Debug::LogError("A main-thread call failed with an unknown error.");
    }
  }
  batch.clear();
  if (q.scratch.capacity() < batch.capacity()) q.scratch.swap(batch);
}

size_t MainThread::pendingCount() {
  auto& q = Q();
  std::lock_guard<std::mutex> lock(q.mu);
  return q.items.size();
}

void MainThread::Clear() {
  std::vector<Item> drop;
  {
    auto& q = Q();
    std::lock_guard<std::mutex> lock(q.mu);
    drop.swap(q.items);
  }
  drop.clear();
}

// --- task frames -----------------------------------------------------------------------------

namespace {
std::unordered_map<void*, void (*)(void*)>& Frames() {
  static std::unordered_map<void*, void (*)(void*)> f;
  return f;
}
}  // namespace

namespace detail {
void RegisterTaskFrame(void* frame, void (*destroy)(void*)) { Frames()[frame] = destroy; }
void UnregisterTaskFrame(void* frame) { Frames().erase(frame); }
void ReportTaskError(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    Debug::LogException(ex);
  } catch (...) {
    Debug::LogError("A task failed with an unknown error.");
  }
}
}  // namespace detail

void DestroyPendingTasks() {
  auto& f = Frames();
  while (!f.empty()) {
    auto it = f.begin();
    void* frame = it->first;
    auto destroy = it->second;
    f.erase(it);
    destroy(frame);
  }
}

}  // namespace engine
