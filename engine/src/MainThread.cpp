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
std::unordered_map<void*, detail::TaskState*>& Frames() {
  static std::unordered_map<void*, detail::TaskState*> f;
  return f;
}
uint64_t gTaskSerial = 0;
size_t gBoundTasks = 0;

detail::TaskState* Find(void* frame, uint64_t serial) {
  auto& f = Frames();
  auto it = f.find(frame);
  return it != f.end() && it->second->serial == serial ? it->second : nullptr;
}

void ResumeTask(void* frame, uint64_t serial) {
  detail::TaskState* s = Find(frame, serial);
  if (!s) return;  // freed meanwhile
  if (s->cancelled) {
    detail::SettleCancelled(*s);
    return;
  }
  s->suspended = false;
  std::coroutine_handle<>::from_address(frame).resume();
}
}  // namespace

namespace detail {
void RegisterTask(TaskState& s) {
  s.serial = ++gTaskSerial;
  Frames()[s.frame] = &s;
}
void UnregisterTask(TaskState& s) {
  Frames().erase(s.frame);
  if (s.host) --gBoundTasks;
}
void PostResume(TaskState& s, int64_t ms) {
  s.suspended = true;
  MainThread::Post([frame = s.frame, serial = s.serial] { ResumeTask(frame, serial); }, ms);
}

void SettleCancelled(TaskState& s) {
  if (TaskState* a = s.awaiter) {
    if (!a->cancelled) {
      // The awaiter lives on: it resumes and finds TaskCanceled; then it frees this frame.
      s.awaiter = nullptr;
      PostResume(*a, 0);
    } else {
      // Cancelled together: the awaiter owns this frame and frees it with its own.
      SettleCancelled(*a);
    }
    return;
  }
  if (s.detached) s.destroy(s.frame);
  // Otherwise its Task still holds it: dropping the Task frees it, and it reads as cancelled.
}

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

void detail::BindTask(TaskState& s, const MonoBehaviour* host) {
  s.host = host;
  ++gBoundTasks;
}

void CancelTasksOf(const MonoBehaviour* host) {
  if (gBoundTasks == 0 || !host) return;
  std::vector<std::pair<void*, uint64_t>> hit;
  for (auto& [frame, s] : Frames()) {
    if (s->host != host || s->cancelled || std::coroutine_handle<>::from_address(frame).done()) continue;
    s->cancelled = true;
    if (s->suspended) hit.emplace_back(frame, s->serial);
  }
  // Settling one may free others of the list (an awaiter frees what it awaits): look each up again.
  for (auto& [frame, serial] : hit)
    if (detail::TaskState* s = Find(frame, serial); s && s->suspended) detail::SettleCancelled(*s);
}

void DestroyPendingTasks() {
  auto& f = Frames();
  while (!f.empty()) {
    // Awaiters first: freeing one detaches what it awaited, which is then freed on its own.
    auto it = std::find_if(f.begin(), f.end(), [](auto& e) { return e.second->awaiter == nullptr; });
    if (it == f.end()) it = f.begin();
    detail::TaskState* s = it->second;
    f.erase(it);
    s->destroy(s->frame);
  }
}

}  // namespace engine
