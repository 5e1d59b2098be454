/*
 * Turns each co_await in a routine into wait state on its promise, which the runtime polls to
 * decide when to resume. Every new wait takes a rising stamp, so a pass over the routines can tell
 * waits that began before it from those begun during it. When one routine awaits another, the
 * entry's leaf follows the innermost suspended one and moves back to the parent when the child
 * ends.
 */
#include "engine/Routine.h"

#include "engine/Runtime.h"
#include "engine/Time.h"

namespace engine {
namespace {
uint64_t gWaitStamp = 1;
}

uint64_t NextWaitStamp() {
  return gWaitStamp++;
}
uint64_t CurrentWaitStamp() {
  return gWaitStamp;
}

using P = Routine::promise_type;

namespace {
P::WaitAwaiter Begin(P& p, Routine::Wait w) {
  p.wait = w;
  p.frame = Time::frameCount;
  p.stamp = NextWaitStamp();
  p.predicate = nullptr;
  p.op.reset();
  return {};
}
}  // namespace

P::WaitAwaiter P::await_transform(NextFrame) {
  return Begin(*this, Wait::Frame);
}
P::WaitAwaiter P::await_transform(WaitForSeconds&& w) {
  auto a = Begin(*this, Wait::Seconds);
  until = Time::timeAsDouble + w.seconds;
  return a;
}
P::WaitAwaiter P::await_transform(WaitForSecondsRealtime&& w) {
  auto a = Begin(*this, Wait::Realtime);
  until = Time::realtimeSinceStartupAsDouble + w.seconds;
  return a;
}
P::WaitAwaiter P::await_transform(WaitUntil&& w) {
  auto a = Begin(*this, Wait::Until);
  // Must come after Begin, which clears the predicate and operation of the previous wait.
  predicate = std::move(w.predicate);
  return a;
}
P::WaitAwaiter P::await_transform(WaitWhile&& w) {
  auto a = Begin(*this, Wait::While);
  predicate = std::move(w.predicate);
  return a;
}
P::WaitAwaiter P::await_transform(WaitForEndOfFrame) {
  return Begin(*this, Wait::EndOfFrame);
}
P::WaitAwaiter P::await_transform(WaitForFixedUpdate) {
  return Begin(*this, Wait::Fixed);
}
P::WaitAwaiter P::await_transform(WaitForAsync&& w) {
  auto a = Begin(*this, Wait::Async);
  op = std::move(w.op);
  return a;
}

std::coroutine_handle<> P::FinalAwaiter::await_suspend(std::coroutine_handle<P> h) noexcept {
  auto& p = h.promise();
  if (p.parent) {
    if (p.entry) p.entry->leaf = p.parent;
    return p.parent;
  }
  return std::noop_coroutine();
}

bool P::ChildAwaiter::await_suspend(std::coroutine_handle<P> parent) {
  auto& cp = child.promise();
  CoroutineEntry* entry = parent.promise().entry;
  parent.promise().wait = Wait::None;
  cp.entry = entry;
  if (entry) entry->leaf = child;
  // The child's first step runs now, as a nested start does.
  child.resume();
  if (child.done()) {
    if (entry) entry->leaf = parent;
    return false;
  }
  // The parent is linked only once the child has suspended. Had it been set before the first step,
  // a child finishing at once would resume the parent from FinalAwaiter while the parent is still
  // inside this call.
  cp.parent = parent;
  return true;
}

void P::ChildAwaiter::await_resume() {
  if (child && child.promise().error) std::rethrow_exception(child.promise().error);
}

}  // namespace engine
