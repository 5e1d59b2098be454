/*
 * Checks the daily task rules beneath the panel: reading the table, drawing one task per slot,
 * counting progress, claiming, and carrying the state through the local save and the cloud. The
 * fixture loads a table with slots A, B and C, and Start then draws from it. Definitions are held
 * statically and the state in a system singleton, so a restart loads the table again before Start,
 * while the saved key brings back slots, progress and day. The clock begins at noon UTC, and tests
 * move it to stay within the day or to pass midnight.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "progress/collection/DailyTaskDefinition.h"
#include "progress/collection/DailyTaskSystem.h"
#include "sdk/SaveUtils.h"
#include "src/progress/ProgressTestSupport.h"

namespace kastel::test {
namespace {

using T = DailyTaskType;

// Three slots: a fixed one, one whose everyday task gives way to random ones from level 10, and
// one of random tasks only.
const char* kTable = R"({"DailyTask":{
  "1":{"ID":"f1","LocationID":"A","LocationType":"","Type":"TaskComplete","Rate":"3","Reward1":"coins,10",)"
                     R"("Reward2":"exp_BP,20"},
  "2":{"ID":"c1","LocationID":"B","LocationType":"common","Type":"SpendEnergy","Rate":"5","ContinueTask":"10",)"
                     R"("Reward1":"gems,1"},
  "3":{"ID":"r1","LocationID":"B","LocationType":"random","Type":"AddEnergy","Rate":"2","Reward1":"gems,2"},
  "4":{"ID":"r2","LocationID":"B","LocationType":"random","Type":"ShopBuy","Rate":"1","Reward1":"gems,3"},
  "5":{"ID":"k1","LocationID":"C","LocationType":"random","Type":"Collect","Rate":"3","Aim":"Desserts_2",)"
                     R"("Reward1":"coins,5"}
}})";

class DailyTaskTest : public ProgressTest {
 protected:
  void SetUp() override {
    ProgressTest::SetUp();
    DailyTaskDefinition::Clear();
    DailyTaskDefinition::Init(Json(kTable));
  }
  DailyTaskSystem& sys() { return *DailyTaskSystem::Instance(); }
  // InitSystem does not promise a finished draw on return, so the helper waits for the flag. Tests
  // that look at the state before the start leave this call out.
  void Start() {
    sys().InitSystem();
    ASSERT_TRUE(RunUntil([this] { return sys().hasInitDailyTaskSuccess; }, 20));
  }
  // A missing slot gives a readable marker instead of a null access, so a failed comparison names
  // what was found.
  std::string TaskOf(const std::string& loc) {
    auto* s = sys().dailyTaskLocationData.Find(loc);
    return s ? s->dailyTaskId : "<none>";
  }
  // Simulates closing the game and coming back at the given time. The clock is set before the
  // caller's Start, because start-up compares the saved day with the current one. The table is
  // loaded again here and the saved data is left alone.
  void RestartOn(engine::DateTime utc) {
    RestartAll();
    clock().SetUtcNow(utc);
    DailyTaskDefinition::Clear();
    DailyTaskDefinition::Init(Json(kTable));
  }
};

TEST_F(DailyTaskTest, TheTableReadsEachColumnAndSkipsBadCells) {
  DailyTaskDefinition::Clear();
  ErrorLog errors;
  DailyTaskDefinition::Init(Json(R"({"DailyTask":{
    "1":{"ID":"a","LocationID":"X","LocationType":"weekly","Type":"Collect","Rate":"4","Aim":"Fruit_2",)"
                                 R"("ContinueTask":"",
         "Reward1":"coins,5","Reward2":"coins","Reward3":"exp_BP,20"},
    "2":{"ID":"b","LocationID":"X","LocationType":"common","Type":"Dance","ContinueTask":"7","Reward1":"gems,x"},
    "3":{"ID":"c","LocationID":"Y","LocationType":"random","Type":"ShopBuy","Rate":"n","ContinueTask":"soon"}
  }})"));
  // Bad cells fall back to a default and the row stays. An unknown location type such as "weekly"
  // becomes fix, and an unknown task type becomes None. A Rate that is absent or not a number
  // gives 0. ContinueTask tells two cases apart: empty text gives -1, unreadable text such as
  // "soon" gives 0.
  struct Case {
    const char* id;
    DailyTaskLocationType where;
    T kind;
    int32_t rate, next;
    size_t rewards;
  } cases[] = {
      {"a", DailyTaskLocationType::fix, T::Collect, 4, -1, 2},
      {"b", DailyTaskLocationType::common, T::None, 0, 7, 0},
      {"c", DailyTaskLocationType::random, T::ShopBuy, 0, 0, 0},
  };
  for (auto& c : cases) {
    auto d = DailyTaskDefinition::Find(c.id);
    ASSERT_TRUE(d) << c.id;
    EXPECT_EQ(d->LocationType, c.where) << c.id;
    EXPECT_EQ(d->taskType, c.kind) << c.id;
    EXPECT_EQ(d->maxRateProgress, c.rate) << c.id;
    EXPECT_EQ(d->continueTask, c.next) << c.id;
    EXPECT_EQ(d->rewardItemList.size(), c.rewards) << c.id;
  }
  // The unreadable Reward2 leaves no gap: Reward3 moves up to index 1, so positions in the list do
  // not match the column numbers.
  EXPECT_EQ(DailyTaskDefinition::Find("a")->rewardItemList[1].name, "exp_BP");
  EXPECT_EQ(DailyTaskDefinition::Find("a")->rewardItemList[1].num, 20);
  EXPECT_EQ(errors.Count("taskType解析错误:Dance"), 1);
  // A bad reward cell is named with its task, not dropped silently.
  EXPECT_EQ(errors.Count("[DailyTaskDefinition] task a: Reward2 \"coins\" is not a reward"), 1);
  EXPECT_EQ(errors.Count("[DailyTaskDefinition] task b: Reward1 \"gems,x\" is not a reward"), 1);
  // Slot X: the fixed row, then the common row, whose type the slot takes last.
  const DailyTaskData* x = DailyTaskDefinition::locationDataDic().Find("X");
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->fixTaskId, "a");
  EXPECT_EQ(x->commonTaskId, "b");
  // 7 is the ContinueTask of the common row b; the -1 of the fixed row a does not reach the slot.
  EXPECT_EQ(x->taskLevel, 7);
  EXPECT_EQ(x->dailyTaskLocationType, DailyTaskLocationType::common);
  EXPECT_EQ(DailyTaskDefinition::locationDataDic().Find("Y")->randomTaskIdList, std::vector<std::string>{"c"});
  // A table whose root does not hold exactly one sheet loads nothing.
  DailyTaskDefinition::Clear();
  DailyTaskDefinition::Init(Json(R"({"DailyTask":{"1":{"ID":"a","LocationID":"X"}},"Other":{}})"));
  EXPECT_TRUE(DailyTaskDefinition::dailyTaskDefinitionDic().empty());
}

TEST_F(DailyTaskTest, UntilStartedNothingIsDrawnOrCounted) {
  sys().AddCompleteProgress(T::TaskComplete, 1);
  sys().DailyTaskEvent_CompleteTask.Invoke();
  EXPECT_FALSE(sys().hasInitDailyTaskSuccess);
  EXPECT_TRUE(sys().dailyTaskLocationData.empty());
  // -1 means that no entry exists yet, which differs from the 0 of a started day without progress.
  EXPECT_EQ(sys().Progress(T::TaskComplete), -1);
  EXPECT_FALSE(SaveUtils::HasKey("SaveKey_DailyTask"));
  EXPECT_FALSE(sys().IsCollectTarget("Desserts_2"));
}

// A claimed slot saved with a text for its flag is no half-read record: the day's tasks start afresh.
TEST_F(DailyTaskTest, ASavedSlotWithAMemberOfTheWrongTypeStartsTheDayAfresh) {
  Start();
  sys().dailyTaskLocationData.Find("A")->hasClaim = true;
  sys().SaveData();
  auto saved = nlohmann::json::parse(SaveUtils::GetString("SaveKey_DailyTask", ""));
  // The text "true" looks like a flag but is not a JSON boolean. Accepting it would keep the
  // claim; the reader must reject the record instead.
  saved["dailyTaskLocationData"]["A"]["hasClaim"] = "true";
  SaveUtils::SetString("SaveKey_DailyTask", saved.dump());
  // Still the same UTC day, so a change of date cannot explain the fresh draw; only the unreadable
  // slot can.
  RestartOn(engine::DateTime(2024, 3, 14, 23, 59, 0, engine::DateTimeKind::Utc));
  ErrorLog log;
  Start();
  EXPECT_EQ(log.Count("saved daily task A is not readable"), 1);
  ASSERT_TRUE(sys().dailyTaskLocationData.Find("A"));
  EXPECT_FALSE(sys().dailyTaskLocationData.Find("A")->hasClaim);
}

TEST_F(DailyTaskTest, EachSlotDrawsByItsKindAndTheLevel) {
  // Levels 9 and 10 stand on both sides of the ContinueTask value 10: at 9 slot B still gets c1,
  // at 10 it draws from r1 and r2. The random draw is not fixed, so either is accepted. Slot C has
  // a single random task and therefore gives k1 at each level.
  struct Case {
    int32_t level;
    std::vector<std::string> slotB;  // acceptable draws
  } cases[] = {{1, {"c1"}}, {9, {"c1"}}, {10, {"r1", "r2"}}, {14, {"r1", "r2"}}};
  for (auto& c : cases) {
    goals().curLevelIndex = c.level;
    // Calls the draw directly, without Start and its comparison of days, so each case gets new
    // tasks on the same date.
    sys().ResertDailyTaskData();
    EXPECT_EQ(TaskOf("A"), "f1") << c.level;
    EXPECT_NE(std::find(c.slotB.begin(), c.slotB.end(), TaskOf("B")), c.slotB.end()) << c.level << " " << TaskOf("B");
    EXPECT_EQ(TaskOf("C"), "k1") << c.level;
    for (auto& [loc, s] : sys().dailyTaskLocationData) EXPECT_FALSE(s.hasClaim);
  }
}

TEST_F(DailyTaskTest, ProgressCountsByKindAndIsSavedAtOnce) {
  Start();
  sys().DailyTaskEvent_CompleteTask.Invoke();
  sys().DailyTaskEvent_CompleteTask.Invoke();
  sys().DailyTaskEvent_AddEnergy.Invoke();
  sys().DailyTaskEvent_SpendEnergy.Invoke();
  sys().DailyTaskEvent_ShopBuy.Invoke();
  // Amounts of zero or less must not lower a count, and a kind without an entry must not create
  // one. The check of the saved keys further down would show a stray None.
  sys().AddCompleteProgress(T::ShopBuy, 0);   // nothing
  sys().AddCompleteProgress(T::ShopBuy, -3);  // nothing
  sys().AddCompleteProgress(T::None, 4);      // no such entry
  struct Case {
    T kind;
    int32_t value;
  } cases[] = {{T::TaskComplete, 2}, {T::AddEnergy, 1}, {T::SpendEnergy, 1}, {T::ShopBuy, 1}, {T::Collect, 0}};
  for (auto c : cases) EXPECT_EQ(sys().Progress(c.kind), c.value) << DailyTaskTypeName(c.kind);
  // Subscribing twice would count twice.
  sys().InitDailyTaskEvent();
  sys().DailyTaskEvent_ShopBuy.Invoke();
  EXPECT_EQ(sys().Progress(T::ShopBuy), 2);

  auto saved = nlohmann::json::parse(SaveUtils::GetString("SaveKey_DailyTask", ""));
  EXPECT_EQ(saved["curSaveDateTime"], "2024-03-14T12:00:00+00:00");
  EXPECT_EQ(saved["dailyTaskLocationData"]["A"]["dailyTaskId"], "f1");
  EXPECT_EQ(saved["dailyTaskLocationData"]["A"]["hasClaim"], false);
  std::vector<std::string> kinds;
  for (auto& [k, v] : saved["dailyTaskProgressDic"].items()) kinds.push_back(k);
  // The JSON library keeps object keys sorted, so this is alphabetical order and says nothing
  // about the order of the enum or of the events. Collect is listed although its entry stays at 0.
  EXPECT_EQ(kinds, (std::vector<std::string>{"AddEnergy", "Collect", "ShopBuy", "SpendEnergy", "TaskComplete"}));
  EXPECT_EQ(saved["dailyTaskProgressDic"]["TaskComplete"], 2);
}

TEST_F(DailyTaskTest, ANewUtcDayDrawsAfreshAndTheSameDayKeepsTheState) {
  Start();
  sys().DailyTaskEvent_CompleteTask.Invoke();
  // Task f1 needs 3 and stands at 1, yet the claim succeeds: TryCompleteDailyTask marks the slot
  // without measuring progress, so its caller has to establish first that the task is met.
  ASSERT_TRUE(sys().TryCompleteDailyTask("A"));
  // Later the same UTC day: kept.
  RestartOn(engine::DateTime(2024, 3, 14, 23, 59, 0, engine::DateTimeKind::Utc));
  Start();
  EXPECT_TRUE(sys().dailyTaskLocationData.Find("A")->hasClaim);
  EXPECT_EQ(sys().Progress(T::TaskComplete), 1);
  // A day that turns while the game runs keeps yesterday's tasks until the next start-up step.
  clock().SetUtcNow(engine::DateTime(2024, 3, 15, 0, 1, 0, engine::DateTimeKind::Utc));
  // This event saves progress after midnight. The saved day must stay the old one all the same; if
  // it moved along, the restart at 00:05 would take yesterday's claimed tasks for today's and keep
  // them.
  sys().DailyTaskEvent_CompleteTask.Invoke();
  EXPECT_TRUE(sys().dailyTaskLocationData.Find("A")->hasClaim);
  // The next day's start: fresh draw, nothing claimed, all progress 0.
  RestartOn(engine::DateTime(2024, 3, 15, 0, 5, 0, engine::DateTimeKind::Utc));
  Start();
  EXPECT_FALSE(sys().dailyTaskLocationData.Find("A")->hasClaim);
  // Entries are reset rather than removed, so the loop finds each kind with the value 0.
  for (auto& [kind, v] : sys().dailyTaskProgressDic) EXPECT_EQ(v, 0) << DailyTaskTypeName(kind);
  EXPECT_EQ(sys().curSaveDateTime.UtcDateTime().Day(), 15);
}

TEST_F(DailyTaskTest, AClaimIsTakenOnceAndReportsTheDaysSteps) {
  Start();
  ASSERT_TRUE(sys().TryCompleteDailyTask("B"));
  EXPECT_FALSE(sys().TryCompleteDailyTask("B"));  // a second claim does nothing
  // A slot that does not exist is refused like one already claimed, and neither refusal may add a
  // step to the log checked below.
  EXPECT_FALSE(sys().TryCompleteDailyTask("Z"));
  ASSERT_TRUE(sys().TryCompleteDailyTask("A"));
  ASSERT_TRUE(sys().TryCompleteDailyTask("C"));
  std::vector<std::string> calls;
  // The log is read one method at a time, so the list is grouped by method. It proves the order of
  // the steps among themselves, not when start and end came between them.
  for (const char* m : {"trackActivityStart", "trackActivityStep", "trackActivityEnd"})
    for (auto& c : NativeLog(m)) calls.push_back(std::string(m) + " " + c.args.dump());
  // Step numbers count the day's claims, not the slots: B is claimed first and reports 1, then A
  // reports 2 and C 3. The end is reported once, with all three slots claimed.
  EXPECT_EQ(calls,
            (std::vector<std::string>{R"(trackActivityStart ["dailyTask",)"
                                      R"(""])",
                                      R"(trackActivityStep ["dailyTask",1])",
                                      R"(trackActivityStep ["dailyTask",)"
                                      R"(2])",
                                      R"(trackActivityStep ["dailyTask",3])", R"(trackActivityEnd ["dailyTask"])"}));
  RestartOn(engine::DateTime(2024, 3, 14, 18, 0, 0, engine::DateTimeKind::Utc));
  Start();
  EXPECT_FALSE(sys().TryCompleteDailyTask("B"));  // the claim was saved
}

TEST_F(DailyTaskTest, CollectTasksCountMainBoardItemsAndMarkThem) {
  Start();
  EXPECT_TRUE(sys().IsCollectTarget("Desserts_2"));
  EXPECT_FALSE(sys().IsCollectTarget("Desserts_3"));
  MergeMapData* map = PlayBoard();
  EXPECT_FALSE(sys().HasRewerdCanClaim());
  // Three pieces are exactly the Rate of k1. CountFor takes the number from the board, which is
  // why no progress event is needed before the reward becomes claimable.
  Put(map, "Desserts_2", 3, {1, 1});
  EXPECT_EQ(sys().CountFor(*DailyTaskDefinition::Find("k1")), 3);
  EXPECT_TRUE(sys().HasRewerdCanClaim());
  sys().TryCompleteDailyTask("C");
  // The mark depends on an open slot, so claiming C removes it at once, and with it the last
  // claimable reward.
  EXPECT_FALSE(sys().IsCollectTarget("Desserts_2"));
  EXPECT_FALSE(sys().HasRewerdCanClaim());
}

TEST_F(DailyTaskTest, TheCloudPairCarriesSlotsProgressAndTime) {
  Start();
  sys().DailyTaskEvent_ShopBuy.Invoke();
  sys().TryCompleteDailyTask("A");
  auto out = sys().GetSaveDataToFirestore();
  // The cloud form differs from the local save: time is written in a month-first 12-hour format,
  // the slot key is "id" instead of "dailyTaskId", and state and progress are JSON texts inside
  // the document, hence the second parse.
  EXPECT_EQ(out->Get("time")->s(), "3/14/2024 12:00:00 PM +00:00");
  auto state = nlohmann::json::parse(out->Get("state")->s());
  EXPECT_EQ(state["A"]["hasClaim"], true);
  EXPECT_EQ(state["A"]["id"], "f1");
  EXPECT_EQ(nlohmann::json::parse(out->Get("progress")->s())["ShopBuy"], 1);

  // Another device's day: slot B claimed there, two orders delivered; slot C stays as it is here.
  auto in = Json(R"({"time":"3/14/2024 9:30:00 AM +00:00",
                     "state":"{\"B\":{\"hasClaim\":\"True\",\"id\":\"r2\"},\"A\":{\"id\":\"f1\"}}",
                     "progress":"{\"TaskComplete\":\"2\",\"Dance\":\"4\",\"ShopBuy\":\"x\"}"})");
  std::string before = TaskOf("C");
  // Import works slot by slot and kind by kind. B and A are present and replaced, C is absent and
  // kept. Numbers and flags may arrive as text, such as "2" and "True"; an unknown kind is
  // skipped.
  sys().SetSaveDataFromFirestore(in);
  EXPECT_EQ(TaskOf("B"), "r2");
  EXPECT_TRUE(sys().dailyTaskLocationData.Find("B")->hasClaim);
  // A was claimed here a moment ago, but the incoming record has no hasClaim, which reads as false
  // and overwrites the local flag.
  EXPECT_FALSE(sys().dailyTaskLocationData.Find("A")->hasClaim);
  EXPECT_EQ(TaskOf("C"), before);
  EXPECT_EQ(sys().Progress(T::TaskComplete), 2);
  // "x" is not a number, so the local count of 1 stays instead of falling to 0.
  EXPECT_EQ(sys().Progress(T::ShopBuy), 1);
  EXPECT_EQ(sys().curSaveDateTime.UtcDateTime().Hour(), 9);
  auto saved = nlohmann::json::parse(SaveUtils::GetString("SaveKey_DailyTask", ""));
  EXPECT_EQ(saved["dailyTaskLocationData"]["B"]["dailyTaskId"], "r2");
  // A null document changes nothing, so the imported task in B remains.
  sys().SetSaveDataFromFirestore(nullptr);
  EXPECT_EQ(TaskOf("B"), "r2");
}

}  // namespace
}  // namespace kastel::test
