/*
 * Runs the message queue without any panel, on JSON messages, one-second ticks and restarts. A
 * parsed message joins the wait list, a tick moves the front one into the current slot, and the
 * queue then asks its subclass to open it. Showing, buying, cleaning or the end of its lifetime
 * removes the current pack, and the next can move up. The list and the current pack are saved, so
 * a new queue on the same profile picks them up in InitSystem. Messages tied to an activity also
 * depend on that activity's state, which the tests set by hand.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../game/GameTestSupport.h"
#include "core/TimerSystem.h"
#include "engine/NativeBridge.h"
#include "events/ActivitySystem.h"
#include "events/Activity_CrossPromotion.h"
#include "events/Activity_CycleGift.h"
#include "promo/InAppMessageSystemBase.h"
#include "sdk/NuvaSdkListener.h"
#include "sdk/RemoteConfigSystem.h"
#include "sdk/SaveUtils.h"

namespace kastel::test {
namespace {

using Torvel::Activity::Activity_CrossPromotion;
using Torvel::Activity::Activity_CycleGift;

// A queue that opens nothing itself but counts its chances to.
struct Queue : InAppMessageSystemBase {
  // Compared before and after a step to tell whether the queue tried to open a pack in it.
  int asked = 0;
  bool TryShowPackUIAuto() override {
    ++asked;
    // Reports the pack as opened, though nothing is shown; the tests call SetPackShow themselves
    // when a pack should count as seen.
    return true;
  }
  // Ids from the front of the list to the back. A list that does not exist reads as empty, so
  // tests need not tell the two apart.
  std::vector<std::string> Waiting() const {
    std::vector<std::string> ids;
    if (PackDataWaitList())
      for (auto& p : *PackDataWaitList()) ids.push_back(p->id);
    return ids;
  }
  std::string Current() const { return CurrentPackData() ? CurrentPackData()->id : ""; }
};

// The defaults make a valid free pack without lt, which therefore ends as soon as it is shown.
// Tests that need it to stay pass their own lt.
std::string Offer(const std::string& id, const std::string& params = "type=free&rewards=gems:5",
                  const std::string& title = "T") {
  return nlohmann::json{{"id", id}, {"title", title}, {"action", "game://inappmessage?" + params}}.dump();
}

class InAppMessageQueueTest : public GameTest {
 protected:
  // The caller owns the queue. InitSystem also loads what an earlier queue saved in this profile,
  // so a second call after Restart continues from there.
  std::unique_ptr<Queue> StartQueue() {
    auto q = std::make_unique<Queue>();
    q->InitSystem();
    EXPECT_TRUE(q->isInitSuccess);
    return q;
  }
  // One second is enough for the queue's next step, such as taking up a waiting pack or asking an
  // activity again.
  void Tick() { Advance(1.0); }
};

TEST_F(InAppMessageQueueTest, TheWaitListHoldsFiveAndIgnoresKnownIds) {
  auto q = StartQueue();
  // "a" has to leave the list before the others arrive, or it would take one of the five places.
  q->ParsePackData(Offer("a"));
  Tick();  // "a" becomes current
  ASSERT_EQ(q->Current(), "a");
  // Six packs meet five places, so the oldest waiting one, "b", is pushed out and the newest
  // stays.
  for (const char* id : {"b", "c", "d", "e", "f", "g"}) q->ParsePackData(Offer(id));
  EXPECT_EQ(q->Waiting(), (std::vector<std::string>{"c", "d", "e", "f", "g"}));
  // The same ids with other content change nothing.
  q->ParsePackData(Offer("a", "type=gems&num=99", "other"));
  q->ParsePackData(Offer("e", "type=gems&num=99", "other"));
  EXPECT_EQ(q->Waiting(), (std::vector<std::string>{"c", "d", "e", "f", "g"}));
  // Index 2 of c, d, e, f, g is "e", which was sent again as a gems offer and must still be free.
  EXPECT_EQ(q->PackDataWaitList()->at(2)->packType, InAppMessagePackType::Free);
  EXPECT_EQ(q->CurrentPackData()->titleStr, "T");
  // Invalid packs and events never reach the list or the saved forms.
  std::string saved = SaveUtils::GetString(q->SaveKey_PackWaitList());
  // Only lt is given, so the pack has no kind and is invalid. Comparing the saved text as a whole
  // also catches a rewrite that leaves the ids alone.
  q->ParsePackData(Offer("h", "lt=5"));
  q->ParsePackData(nlohmann::json{{"id", "ev"}, {"action", "game://event?type=x&k=v"}}.dump());
  q->ParsePackData("not json");
  EXPECT_EQ(SaveUtils::GetString(q->SaveKey_PackWaitList()), saved);
}

TEST_F(InAppMessageQueueTest, AShownPackLivesForItsLifetimeThenTheNextTakesOverInTheSameTick) {
  auto q = StartQueue();
  q->ParsePackData(Offer("timed", "type=free&lt=3600&rewards=gems:5"));
  q->ParsePackData(Offer("next"));
  Tick();
  ASSERT_EQ(q->Current(), "timed");
  EXPECT_TRUE(q->CurrentPackData()->_hasAutoShowExecute);
  int asked = q->asked;
  Tick();
  EXPECT_EQ(q->asked, asked) << "the queue opens a pack by itself only once";
  // Read right before SetPackShow with no frame in between, so the end date can be compared
  // exactly.
  auto shownAt = Torvel::Timer::TimerSystem::ServerUtcNow();
  q->SetPackShow("timed");
  EXPECT_EQ(q->CurrentPackData()->ShowEndDate, shownAt.AddSeconds(3600));
  // 3590 seconds fall short of the 3600, and 15 more make 3605. The lifetime counts from
  // SetPackShow, not from the pack's arrival.
  Advance(3590);
  EXPECT_EQ(q->Current(), "timed");
  Advance(15);
  EXPECT_EQ(q->Current(), "next");
  EXPECT_TRUE(q->Waiting().empty());
  // An emptied list removes its key instead of saving an empty list.
  EXPECT_FALSE(SaveUtils::HasKey(q->SaveKey_PackWaitList()));
}

TEST_F(InAppMessageQueueTest, APackWithoutLifetimeEndsWhenShown) {
  auto q = StartQueue();
  q->ParsePackData(Offer("once"));
  Tick();
  ASSERT_EQ(q->Current(), "once");
  // Without lt the lifetime is -1, so there is no time to wait out and showing removes the pack at
  // once, without a tick.
  q->SetPackShow("once");
  EXPECT_EQ(q->Current(), "");
  EXPECT_FALSE(SaveUtils::HasKey(q->SaveKey_CurrentPack()));
}

TEST_F(InAppMessageQueueTest, AnUnshownPackSurvivesARestartAndAShownExpiredOneDoesNot) {
  {
    auto q = StartQueue();
    // The 60 seconds start only when the pack is shown, so it cannot run out unseen.
    q->ParsePackData(Offer("unseen", "type=free&lt=60&rewards=gems:5"));
    q->ParsePackData(Offer("later"));
    Tick();
    ASSERT_EQ(q->Current(), "unseen");
  }
  // The block above has already destroyed its queue, so the next one knows only what was saved.
  Restart();
  {
    auto q = StartQueue();
    EXPECT_EQ(q->Current(), "unseen") << "the player never saw it";
    EXPECT_EQ(q->Waiting(), (std::vector<std::string>{"later"}));
    q->SetPackShow("unseen");
  }
  Restart();
  // The lifetime ends while no queue exists, 120 seconds against 60, so InitSystem itself has to
  // drop the pack. The waiting one moves up only with the following tick.
  Advance(120);
  {
    auto q = StartQueue();
    EXPECT_EQ(q->Current(), "");
    EXPECT_FALSE(SaveUtils::HasKey(q->SaveKey_CurrentPack()));
    Tick();
    EXPECT_EQ(q->Current(), "later");
  }
}

// A paid pack granted by billing leaves the queue in the grant's frame, saved, also when the grant
// comes before the queue has started (a purchase re-delivered at the next start); the pack behind
// it goes on.
TEST_F(InAppMessageQueueTest, ABoughtPackLeavesTheQueueAndTheOneBehindItGoesOn) {
  for (bool running : {true, false}) {
    SCOPED_TRACE(running ? "bought while the queue runs" : "bought before the queue starts");
    {
      auto q = StartQueue();
      q->ParsePackData(Offer("paid", "type=iap&payid=65&lt=3600&rewards=gems:5"));
      q->ParsePackData(Offer("behind"));
      Tick();
      // Shown with an hour to live, the pack stays current, so only the purchase can remove it
      // below.
      q->SetPackShow("paid");
      ASSERT_EQ(q->Current(), "paid");
      if (running) {
        q->SetPackBought("paid", 0.99f);
        EXPECT_EQ(q->Current(), "behind");
        EXPECT_EQ(SaveUtils::GetString(q->SaveKey_CurrentPack()).find("\"paid\""), std::string::npos);
      }
    }
    Restart();
    // Built by hand instead of through StartQueue, because the purchase in the second round must
    // come before InitSystem.
    auto q = std::make_unique<Queue>();
    if (!running) {
      // The saved current pack is not loaded yet, so the purchase is kept under its own key until
      // InitSystem applies it and removes the key.
      q->SetPackBought("paid", 0.99f);
      EXPECT_TRUE(SaveUtils::HasKey(q->SaveKey_BoughtPacks())) << "saved with the grant";
    }
    q->InitSystem();
    EXPECT_NE(q->Current(), "paid");
    EXPECT_FALSE(SaveUtils::HasKey(q->SaveKey_BoughtPacks()));
    Tick();
    EXPECT_EQ(q->Current(), "behind");
    EXPECT_TRUE(q->Waiting().empty());
    // Both rounds share one profile; without this, "behind" would still be current when the second
    // round starts.
    q->CleanCurrentPack();
  }
}

// The stand-in hands each listed message over once per profile, after its delay.
TEST_F(InAppMessageQueueTest, TheStandInDeliversEachListedMessageOnce) {
  auto& held = Torvel::NuvaSdkListener::inAppMessageDisplayed_DelayDisplay();
  // The held messages are static and outlive a single queue, so leftovers would spoil the count.
  held.clear();
  native::StandIn::Current()->settings().inAppMessages =
      nlohmann::json::array({{{"delay_ms", 3000}, {"message", nlohmann::json::parse(Offer("listed"))}}});
  engine::NativeBridge::Call("onCreate", {});
  // The delay is 3000 ms: nothing has arrived after 2 seconds, and the message is there after 4.
  Advance(2);
  EXPECT_TRUE(held.empty());
  Advance(2);
  ASSERT_EQ(held.size(), 1u);
  EXPECT_NE(held.front().find("\"listed\""), std::string::npos);
  engine::NativeBridge::Call("onCreate", {});
  Advance(5);
  EXPECT_EQ(held.size(), 1u) << "delivered once";
  // The queue takes what arrived before it started.
  auto q = StartQueue();
  Tick();
  EXPECT_EQ(q->Current(), "listed");
}

TEST_F(InAppMessageQueueTest, ActivityPacksWaitForTheirActivity) {
  using Torvel::Activity::ActivitySystem;
  auto* framework = ActivitySystem::Instance();
  auto* chain = Activity_CycleGift::Instance();
  // While the activities are starting, the message becomes current but is not opened, which is why
  // asked stays 0 over two ticks.
  framework->InitState = ActivityModuleState::Initializing;
  chain->InitActivity("");
  auto& remote = Torvel::RemoteConfig::RemoteConfigSystem::remoteConfigCacheDict();
  // A configuration with a duration and a package loads; the one with duration 0 does not, and its
  // message is refused on arrival.
  remote["cycle_cfg"] = std::string(R"({"duration":600,"packages":[{"type":"free"}]})");
  remote["cycle_closed"] = std::string(R"({"duration":0})");
  auto gift = [](const std::string& id, const std::string& key) {
    return nlohmann::json{{"id", id}, {"action", "game://cyclegift?remote_key=" + key}}.dump();
  };
  auto q = StartQueue();
  q->ParsePackData(gift("gift", "cycle_cfg"));
  q->ParsePackData(Offer("behind"));
  Tick();
  Tick();
  EXPECT_EQ(q->Current(), "gift") << "an activity still starting is asked again a second later";
  EXPECT_EQ(q->asked, 0);
  framework->InitState = ActivityModuleState::Success;
  Tick();
  EXPECT_EQ(q->asked, 1);

  // Shown, the message starts its chain; a second chain message is dropped while that one runs.
  q->ParsePackData(gift("gift2", "cycle_cfg"));
  // The message has no lifetime, so showing it starts the chain and also ends the message, which
  // brings "behind" up in the same call.
  q->SetPackShow("gift");
  EXPECT_TRUE(chain->HasCycleGift());
  EXPECT_EQ(chain->ActivityData->remoteConfigKey, "cycle_cfg");
  EXPECT_EQ(q->Current(), "behind");
  q->CleanCurrentPack();
  EXPECT_EQ(q->Current(), "") << "gift2 comes up and goes at once";
  EXPECT_TRUE(q->Waiting().empty());

  // The game's own list registers no chain: its state reads None, and a waiting message would hold
  // back every message behind it, so it is dropped.
  chain->SetInitState(ActivityModuleState::None);
  q->ParsePackData(gift("gift3", "cycle_cfg"));
  q->ParsePackData(Offer("after"));
  // The first tick takes up gift3 and drops it, leaving the slot empty; the second takes up
  // "after".
  Tick();
  EXPECT_EQ(q->Current(), "");
  Tick();
  EXPECT_EQ(q->Current(), "after");
  EXPECT_TRUE(q->Waiting().empty());

  // A chain message whose configuration does not load is not queued at all.
  q->ParsePackData(gift("gift4", "cycle_closed"));
  EXPECT_TRUE(q->Waiting().empty());
}

TEST_F(InAppMessageQueueTest, CrossPromotionPacksNeedAPromotedAppAndNoRunningPromotion) {
  // Set by hand, since the packs would otherwise wait for the activity system instead of being
  // taken or dropped.
  Torvel::Activity::ActivitySystem::Instance()->InitState = ActivityModuleState::Success;
  auto* promotion = Activity_CrossPromotion::Instance();
  // One app with an id for each platform, so pkg=com.known and pkg=42 name the same promotion.
  promotion->InitActivity(R"({"duration":600,"app_info":[{"android":"com.known","ios":"42"}]})");
  ASSERT_EQ(promotion->InitState(), ActivityModuleState::Success);
  auto q = StartQueue();
  // Without a package the message is refused on arrival, while an unknown package is found out
  // only when its turn comes.
  q->ParsePackData(nlohmann::json{{"id", "nopkg"}, {"action", "game://crosspromotion"}}.dump());
  EXPECT_TRUE(q->Waiting().empty());
  q->ParsePackData(nlohmann::json{{"id", "unknown"}, {"action", "game://crosspromotion?pkg=com.unknown"}}.dump());
  q->ParsePackData(nlohmann::json{{"id", "known"}, {"action", "game://crosspromotion?pkg=com.known"}}.dump());
  q->ParsePackData(nlohmann::json{{"id", "again"}, {"action", "game://crosspromotion?pkg=42"}}.dump());
  Tick();
  EXPECT_EQ(q->Current(), "");  // an app the activity does not promote is dropped
  Tick();
  EXPECT_EQ(q->Current(), "known");
  EXPECT_EQ(q->asked, 1);

  // Shown, the message starts the promotion; another one for the same app goes while it runs.
  q->SetPackShow("known");
  EXPECT_TRUE(promotion->HasPromotion());
  EXPECT_EQ(promotion->PromotedPackageID(), "com.known");
  EXPECT_EQ(q->Current(), "") << "again comes up and goes at once";
  EXPECT_EQ(q->asked, 1);
}

}  // namespace
}  // namespace kastel::test
