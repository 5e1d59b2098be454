// Callbacks that change what is dispatching them: handler lists growing under a raise, and async
// methods whose behaviour is destroyed while they wait.
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Task.h"
#include "harness/Harness.h"

using namespace engine;

namespace {

class Listener : public MonoBehaviour {
 public:
  std::vector<std::string> log;
  void Awake() override {
    RegisterMessage("Grow", [this](const std::string& arg) {
      // Enough new methods to move the handler list while this handler runs.
      for (int i = 0; i < 64; ++i) RegisterMessage("m" + std::to_string(i), [](const std::string&) {});
      log.push_back("grow " + arg);
    });
    auto text = std::make_shared<std::string>("the first handler's own text");
    RegisterMessage("Replace", [this, text](const std::string&) {
      // Replaces the handler that is running; what it captured must live to its end.
      RegisterMessage("Replace", [this](const std::string&) { log.push_back("second"); });
      log.push_back(*text);
    });
  }
};

using Messages = kastel::test::EngineTest;

TEST_F(Messages, RegisteringDuringAMessageIsSafe) {
  auto* l = GameObject::Create("listener")->AddComponent<Listener>();
  EXPECT_TRUE(SendMessage("listener", "Grow", "a"));
  EXPECT_TRUE(SendMessage("listener", "m63", ""));
  EXPECT_TRUE(SendMessage("listener", "Replace", ""));
  EXPECT_TRUE(SendMessage("listener", "Replace", ""));
  EXPECT_EQ(l->log, (std::vector<std::string>{"grow a", "the first handler's own text", "second"}));
}

// An async method of a behaviour writes into it after a wait, as loaders and shop calls do.
class Loader : public MonoBehaviour {
 public:
  std::shared_ptr<std::vector<std::string>> log = std::make_shared<std::vector<std::string>>();
  std::string state = "idle";
  Task<int> pending;

  Task<int> Load(int ms) {
    co_await Delay{ms};
    state = "loaded";  // into freed memory if the behaviour is gone
    log->push_back("loaded");
    co_return 5;
  }
  Task<> LoadTwice() {
    int a = co_await Load(100);
    co_await Yield{};
    int b = co_await Load(100);
    log->push_back("twice " + std::to_string(a + b));
  }
  // A popup that closes itself after a call: nothing after its next wait may run.
  Task<> CloseSelf() {
    co_await Delay{10};
    auto keep = log;  // the behaviour is gone once it is destroyed
    Object::DestroyImmediate(gameObject());
    keep->push_back("closed");
    co_await Yield{};
    state = "after";
    log->push_back("after");
  }
  void Begin() { pending = Load(100); }
};

class Tasks : public kastel::test::EngineTest {
 protected:
  Loader* loader = nullptr;
  std::shared_ptr<std::vector<std::string>> log;
  void SetUp() override {
    EngineTest::SetUp();
    loader = GameObject::Create("loader")->AddComponent<Loader>();
    log = loader->log;
  }
};

TEST_F(Tasks, BoundTaskRunsToItsEndWhileTheHostLives) {
  loader->Begin();
  Task<> t = loader->LoadTwice();
  Advance(0.5);
  EXPECT_TRUE(loader->pending.done());
  EXPECT_EQ(loader->pending.result(), 5);
  EXPECT_TRUE(t.done());
  EXPECT_EQ(*log, (std::vector<std::string>{"loaded", "loaded", "loaded", "twice 10"}));
}

TEST_F(Tasks, TaskThatDestroysItsHostStopsAtItsNextWait) {
  Task<> t = loader->CloseSelf();
  Advance(0.2);
  EXPECT_EQ(*log, (std::vector<std::string>{"closed"}));
  EXPECT_TRUE(t.done());
  EXPECT_THROW(t.result(), TaskCanceled);
  loader = GameObject::Create("loader2")->AddComponent<Loader>();
  log = loader->log;
  loader->pending = [](Loader* l) -> Task<int> {  // a member task that closes the host
    co_await l->CloseSelf();
    co_return 1;
  }(loader);
  Advance(0.2);
  EXPECT_EQ(*log, (std::vector<std::string>{"closed"}));
}

enum class Kill { Deferred, Immediate };

class TasksOfDestroyedHost : public Tasks, public ::testing::WithParamInterface<Kill> {
 protected:
  void KillHost() {
    if (GetParam() == Kill::Deferred)
      Object::Destroy(loader->gameObject());
    else
      Object::DestroyImmediate(loader->gameObject());
    loader = nullptr;
  }
};

TEST_P(TasksOfDestroyedHost, MemberTaskIsCancelled) {
  loader->Begin();
  RunFrames(1);
  KillHost();
  Advance(0.5);
  EXPECT_TRUE(log->empty());
}

TEST_P(TasksOfDestroyedHost, DroppedAndNestedTasksAreCancelled) {
  { Task<> dropped = loader->LoadTwice(); }
  (void)loader->Load(50);
  Advance(0.15);  // the first nested load of LoadTwice is done, the second not begun
  EXPECT_EQ(*log, (std::vector<std::string>{"loaded", "loaded"}));
  KillHost();
  Advance(0.5);
  EXPECT_EQ(log->size(), 2u);
}

// A task of another owner that awaits a cancelled one learns of it instead of waiting forever.
TEST_P(TasksOfDestroyedHost, AwaiterOfACancelledTaskGetsAnError) {
  std::string outcome = "waiting";
  auto caller = [&]() -> Task<> {
    try {
      int v = co_await loader->Load(100);
      outcome = "value " + std::to_string(v);
    } catch (const TaskCanceled&) {
      outcome = "cancelled";
    }
  };
  Task<> t = caller();
  RunFrames(1);
  KillHost();
  Advance(0.5);
  EXPECT_TRUE(t.done());
  EXPECT_EQ(outcome, "cancelled");
  EXPECT_TRUE(log->empty());
}

INSTANTIATE_TEST_SUITE_P(Kills, TasksOfDestroyedHost, ::testing::Values(Kill::Deferred, Kill::Immediate),
                         [](const ::testing::TestParamInfo<Kill>& i) {
                           return std::string(i.param == Kill::Deferred ? "Destroy" : "DestroyImmediate");
                         });

}  // namespace
