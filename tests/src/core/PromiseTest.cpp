/*
 * Checks how a promise hands its one result to callbacks, whether they were added before or after
 * it settled. The cases hang lambdas on a promise that count or record, settle it by hand with
 * Resolve or Reject, and read the results straight after, so they rely on callbacks running inside
 * the settling call. The later cases do awkward things from within a callback: throw, clear the
 * lists, or chain on the same promise.
 */
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Promise.h"
#include "engine/Debug.h"

namespace {

using Torvel::Promises::Promise;
using Torvel::Promises::Statuses;

TEST(PromiseTest, ThenOnSettledPromisesRunsOnlyTheMatchingSide) {
  Promise<int> ok;
  ok.Resolve(5);
  int got = 0, fails = 0;
  ok.Then([&](const int& v) { got = v; }, [&](std::exception_ptr) { ++fails; });
  EXPECT_EQ(got, 5);
  EXPECT_EQ(fails, 0);

  Promise<int> bad;
  bad.Reject(std::runtime_error("missing asset"));  // before any Then
  bad.Then([&](const int&) { got = -1; },
           [&](std::exception_ptr e) {
             ++fails;
             EXPECT_TRUE(e);
           });
  EXPECT_EQ(fails, 1);
  // Still the value from the resolved promise; the success side of the rejected one would have
  // stored -1.
  EXPECT_EQ(got, 5);
  EXPECT_EQ(bad.ErrorMessage(), "missing asset");
}

TEST(PromiseTest, CallbacksRunInOrderAndSettleOnce) {
  Promise<std::string> p;
  std::vector<std::string> order;
  // The second Then hangs on what the first returns, so "2" must come after "1x".
  p.Then([&](const std::string& v) {
     order.push_back("1" + v);
   }).Then(std::function<void()>([&] { order.push_back("2"); }));
  EXPECT_EQ(p.State(), Statuses::Pending);
  p.Resolve("x");
  // The first settlement wins: the second Resolve and the Reject change neither state nor result
  // and run no callback again.
  p.Resolve("y");
  p.Reject(std::runtime_error("late"));
  EXPECT_EQ(p.State(), Statuses::Resolved);
  EXPECT_EQ(p.Result(), "x");
  EXPECT_EQ(order, (std::vector<std::string>{"1x", "2"}));
}

TEST(PromiseTest, AThrowingCallbackDoesNotStopTheOthersAndIsLogged) {
  std::vector<std::string> errors;
  auto sub = engine::Debug::logMessageReceived().Add([&](engine::LogType t, const std::string& m) {
    if (t == engine::LogType::Error) errors.push_back(m);
  });
  Promise<int> p;
  int after = 0;
  p.Then([](const int&) { throw std::runtime_error("bad view"); });
  p.Then([&](const int& v) { after = v; });
  // The exception stays inside Resolve. It comes out as one Error log holding its text, and the
  // second callback still gets 3.
  EXPECT_NO_THROW(p.Resolve(3));
  EXPECT_EQ(after, 3);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("bad view"), std::string::npos);

  Promise<int> r;
  int fails = 0;
  r.Then(Promise<int>::Success(), [](std::exception_ptr) { throw std::runtime_error("x"); });
  r.Then(Promise<int>::Success(), [&](std::exception_ptr) { ++fails; });
  r.Reject(std::runtime_error("e"));
  EXPECT_EQ(fails, 1);
}

// A callback that clears its promise's lists while they run (ASan caught the freed list before).
TEST(PromiseTest, ClearFromInsideACallbackIsSafe) {
  for (bool resolve : {true, false}) {
    // Each callback holds a copy of this pointer, so promise and callbacks keep each other alive
    // until the lists are cleared.
    auto p = std::make_shared<Promise<std::vector<int>>>();
    int calls = 0;
    for (int i = 0; i < 3; ++i)
      p->Then(
          [&, p](const std::vector<int>&) {
            ++calls;
            p->Clear();
          },
          [&, p](std::exception_ptr) {
            ++calls;
            p->Clear();
          });
    if (resolve)
      p->Resolve({1, 2, 3});
    else
      p->Reject(std::runtime_error("gone"));
    // All three run although the first has already cleared the lists.
    EXPECT_EQ(calls, 3) << resolve;
    EXPECT_EQ(p->State(), resolve ? Statuses::Resolved : Statuses::Rejected);
  }
}

TEST(PromiseTest, CallbackMayChainOnItsOwnPromise) {
  Promise<int> p;
  int inner = 0;
  // The inner Then is called while the promise is still delivering, and must get the 9 before
  // Resolve returns.
  p.Then([&](const int&) { p.Then([&](const int& v) { inner = v; }); });
  p.Resolve(9);
  EXPECT_EQ(inner, 9);
}

}  // namespace
