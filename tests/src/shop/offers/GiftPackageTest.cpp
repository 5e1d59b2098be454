// The gift pack queue and its popups on the booted game, with a small gift table of the test's own
// and the virtual clock: which gift is offered when, what a popup shows, and what a purchase, a
// failed payment and a time-out leave in the queue and in the store.

// Sections:
//   queue - the test's gifts and the queue they make
//   popups - what a popup shows and what buying or a time-out does
//   starter, pushed and advert removal - the popups with their own rules
//   play page and pay packs - the play page entry and unreadable rewards

#include <nlohmann/json.hpp>

#include "core/CustomJSON.h"
#include "core/GameTerms.h"
#include "core/StartupSteps.h"
#include "engine/Clock.h"
#include "engine/Debug.h"
#include "engine/ui/Selectable.h"
#include "game/MyTimer.h"
#include "game/PlayerData.h"
#include "game/TimeManager.h"
#include "game/TutorialHooks.h"
#include "native/Billing.h"
#include "native/Settings.h"
#include "native/StandIn.h"
#include "progress/ProgressLinks.h"
#include "sdk/NuvaSdk.h"
#include "sdk/RemoteConfigSystem.h"
#include "shell/Page_Play.h"
#include "shell/UIPanel_TopBanner.h"
#include "shell/UI_MainMenu.h"
#include "shop/Billing.h"
#include "shop/GiftPackageDefinition.h"
#include "shop/PayPackDefinition.h"
#include "shop/offers/GiftPackageManager.h"
#include "shop/offers/GiftPackagePanels.h"
#include "shop/offers/UIPanel_ADGift.h"
#include "src/shell/ShellTestSupport.h"
#include "ui/TextTipSystem.h"
#include "ui/UI_TextTip.h"

namespace kastel::test {
namespace {

using engine::DateTime;
using engine::DateTimeKind;
using engine::DateTimeOffset;

// --- queue ---------------------------------------------------------------------------------------

// Gifts on levels 2 (two of them), 3 (a window of 0 s), 4 (a kind without a popup) and 5.
const char* kGiftTable = R"({"MergeGiftBagConfig":{
 "1":{"ID":"1001","BagType":"novice","PagName":"Obj/GiftBag/Novice/Title","Unlock":"2","Save ID":"t_novice",
      "Unity ID":"13","Reward1":"gems,50;coins,100","Reward2":"Desserts_2,1","Reward3":"Candy_2,1;Flower_2,1",
      "OriginalPrice":"9.99","Cost":"1.99","Continued":"60"},
 "2":{"ID":"2001","BagType":"general_4","PagName":"Obj/GiftBag/general4/Title","Unlock":"2","Save ID":"t_general4",
      "Unity ID":"11","Reward1":"gems,70","Reward2":"Desserts_2,1","Reward3":"Candy_2,1","Reward4":"Flower_2,1",
      "Reward5":"Fruit_2,1","Reward6":"GardenTool_2,1","OriginalPrice":"9.99","Cost":"4.99","Continued":"120"},
 "3":{"ID":"2002","BagType":"general_1","PagName":"Obj/GiftBag/general1/Title","Unlock":"3","Save ID":"t_general1",
      "Unity ID":"8","Reward1":"coins,300","Reward2":"Desserts_3,1","Reward3":"Candy_3,1","Reward4":"energy,20",
      "OriginalPrice":"4.99","Cost":"1.99","Continued":"0"},
 "4":{"ID":"2003","BagType":"weeklyCard","PagName":"x","Unlock":"4","Save ID":"t_weekly","Unity ID":"12",
      "Cost":"0.99","Continued":"30"},
 "5":{"ID":"2004","BagType":"push1","PagName":"Obj/GiftBag/push/Title1","Unlock":"5","Save ID":"t_push",
      "Unity ID":"43","Reward1":"gems,20","Reward2":"Desserts_2,1","Reward3":"Candy_2,1","Reward4":"Flower_2,1",
      "OriginalPrice":"5.99","Cost":"2.99","Continued":"3600"}
}})";

class GiftPackageTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    clock().SetUtcNow(DateTime(2026, 3, 14, 12, 0, 0, DateTimeKind::Utc));
    ASSERT_TRUE(Boot());
    EndTutorials();
    UseFixtureTable();
  }
  // A player past the first guides: the running one ends and none starts again.
  void EndTutorials() {
    for (const char* key : {"Tutorial_KivGuide", "Tutorial_KivTask", "Tutorial_KivGetReward", "Tutorial_KivBackPack",
                            "Tutorial_KivEndLevel", "Tutorial_KivEndLevel2", "Tutorial_KivLevelReward1",
                            "Tutorial_KivLevelChest1", "Tutorial_KivStarChest1", "Tutorial_GetEnergy"})
      SaveUtils::SetBool(key, true);
    core::StartupSteps::Step("UI_TutorManager.CloseTutor");
    RunFrames(5);
    ASSERT_FALSE(TutorialHooks::Get().isTutoring());
  }
  void UseFixtureTable() {
    GiftPackageDefinition::Init(Sorvex::Utils::CustomJSON::Deserialize(kGiftTable, false));
    Queue() = GiftPackageManager{};
    SaveUtils::DeleteKey(GiftPackageManager::kSaveKey);
  }
  static GiftPackageManager& Queue() { return GiftPackageManager::Instance(); }
  static DateTimeOffset Now() { return TimeManager::UtcNow(); }
  // The saved queue as the store holds it, or null when nothing was written.
  static nlohmann::json Saved() {
    if (!SaveUtils::HasKey(GiftPackageManager::kSaveKey)) return nullptr;
    return nlohmann::json::parse(SaveUtils::GetString(GiftPackageManager::kSaveKey));
  }
  // The main menu, shown again, asks the queue and opens the head's popup (once per return).
  template <class P>
  P* OpenHead(const std::string& name) {
    UI_MainMenu::Instance()->isCheck = false;
    UI_MainMenu::Instance()->CheckActivityOpen();
    P* p = nullptr;
    RunUntil([&] { return (p = OpenPanel<P>(name)) && p->gameObject()->activeInHierarchy(); }, 5);
    RunFrames(30);
    return p;
  }
  bool WaitClosed(const std::string& name, double seconds) {
    return RunUntil(
        [&] {
          return OpenPanel<UIPanelBase>(name) == nullptr ||
                 !OpenPanel<UIPanelBase>(name)->gameObject()->activeInHierarchy();
        },
        seconds);
  }
  int32_t Gems() { return Currencies::Gems(); }
  // The level-completion step's call.
  static void ProgressLinksComplete(int32_t level) { ProgressLinks::Get().completeTaskGift(level); }
  void Outcome(const std::string& o) { native::StandIn::Current()->settings().billingOutcome = o; }
  static bool AnyGiftPopup() {
    for (const char* n : {"UIPanel_General1Package", "UIPanel_General2Package", "UIPanel_General3Package",
                          "UIPanel_General4Package", "UIPanel_DressUpPackage", "UIPanel_GourmetPackage",
                          "UIPanel_NovicePackage", "UIPanel_NovicePackage2", "UIPanel_push1Package"})
      if (OpenPanel<UIPanelBase>(n)) return true;
    return false;
  }
  // The store's price text once its answer came, else the table's "$" price.
  static std::string StorePrice(int32_t payId, const std::string& tablePrice) {
    auto cached = Billing::Instance().tryGetPriceText(payId);
    return cached && !cached->empty() ? *cached : tablePrice;
  }
  static std::string TipText() {
    auto* s = TextTipSystem::Instance();
    if (!s || !s->goTextTip) return "";
    auto* tip = s->goTextTip->GetComponent<UI_TextTip>();
    return tip && tip->t_Tip ? tip->t_Tip->text : "";
  }
};

// The queue through level completions, the menu's question and the moves on, step by step.
TEST_F(GiftPackageTest, GiftsQueueByLevelAndEachGetsItsOwnWindow) {
  struct Step {
    double advance;  // seconds before the step
    const char* op;  // "complete N", "pop", "next"
    int32_t level;
    bool pop;  // the answer of "pop"
    std::vector<int32_t> queue;
    int endIn;   // the window's end in seconds from now; -1: no window
    bool saved;  // a value is in the store after the step
  } steps[] = {
      {0, "complete", 1, false, {}, -1, false},             // unlocks nothing, writes nothing
      {0, "complete", 2, false, {1001, 2001}, 60, true},    // two gifts of one level, in sheet order
      {10, "complete", 2, false, {1001, 2001}, 50, true},   // queued once; the running window stays
      {100, "complete", 9, false, {1001, 2001}, 60, true},  // an ended window is renewed by a level
      {100, "pop", 0, true, {2001}, 120, true},             // drops the head only; the next gets all its time
      {1000, "pop", 0, false, {}, -1, true},
      {0, "complete", 3, false, {2002}, 0, true},  // a window of 0 s ends as it starts
      {0, "pop", 0, true, {2002}, 0, true},
      {0.001, "pop", 0, false, {}, -1, true},
      {0, "complete", 4, false, {2003}, 30, true},  // a kind without a popup is still offered
      {0, "pop", 0, true, {2003}, 30, true},
      {0, "next", 0, false, {}, -1, true},
  };
  for (auto& s : steps) {
    SCOPED_TRACE(std::string(s.op) + " " + std::to_string(s.level) + " after " + std::to_string(s.advance) + " s");
    clock().Advance(s.advance);
    std::string op = s.op;
    if (op == "complete") ProgressLinksComplete(s.level);
    if (op == "pop") EXPECT_EQ(s.pop, ShellNeighbours::giftGetIsPop());
    if (op == "next") Queue().PushNextGiftPackage();
    EXPECT_EQ(s.queue, Queue().GiftIndexList);
    if (s.endIn < 0)
      EXPECT_EQ(DateTimeOffset::MinValue(), Queue().PushGiftEndTime);
    else
      EXPECT_EQ(Now().AddSeconds(s.endIn), Queue().PushGiftEndTime);
    nlohmann::json saved = Saved();
    ASSERT_EQ(s.saved, !saved.is_null());
    if (!saved.is_null()) {
      EXPECT_EQ(nlohmann::json(s.queue), saved["GiftIndexList"]);
      EXPECT_EQ(Queue().PushGiftEndTime.ToString(), saved["PushGiftEndTime"].get<std::string>());
    }
  }
  // The weekly card heads nothing now; with it queued again the menu's opener shows no panel.
  ProgressLinksComplete(4);
  ShellNeighbours::openGiftPackageView();
  RunFrames(5);
  EXPECT_FALSE(AnyGiftPopup());
}

// A queue that names a gift the table does not hold drops it (with a line in the log) instead of
// offering nothing under it; the opener does nothing on an empty queue.
TEST_F(GiftPackageTest, AQueuedGiftTheTableDoesNotHoldIsDropped) {
  SaveUtils::SetString(GiftPackageManager::kSaveKey,
                       R"({"GiftIndexList":[9999,2001],"PushGiftEndTime":")" + Now().AddSeconds(30).ToString() + "\"}");
  Queue().LoadData();
  EXPECT_EQ(std::vector<int32_t>{2001}, Queue().GiftIndexList);
  EXPECT_TRUE(Logged("gift 9999 is not in MergeGiftBagConfig"));
  Queue().PushNextGiftPackage();
  Queue().OpenGiftPackageView();
  RunFrames(5);
  EXPECT_FALSE(AnyGiftPopup());
}

// The cloud pair: what a restore applies is saved, an empty queue too, so the old local queue does
// not come back at the next start.
TEST_F(GiftPackageTest, ACloudRestoreOfAnEmptyQueueLastsAcrossARestart) {
  GiftPackageDefinition::Init();  // the shipped table: it is what the next start reads
  ProgressLinksComplete(3);
  ASSERT_EQ(std::vector<int32_t>{1001}, Queue().GiftIndexList);
  nlohmann::json exported = Queue().GetSaveDataToFirestore();
  EXPECT_EQ("[1001]", exported["indexList"].get<std::string>());
  EXPECT_EQ(Queue().PushGiftEndTime.ToString(), exported["endTime"].get<std::string>());

  nlohmann::json empty = {{"indexList", "[]"}, {"endTime", DateTimeOffset::MinValue().ToString()}};
  Queue().SetSaveDataFromFirestore(&empty);
  EXPECT_TRUE(Queue().GiftIndexList.empty());
  Restart();
  clock().SetUtcNow(DateTime(2026, 3, 14, 12, 5, 0, DateTimeKind::Utc));
  ASSERT_TRUE(Boot());
  EndTutorials();
  EXPECT_TRUE(GiftPackageManager::Instance().GiftIndexList.empty());

  // A dictionary without a key keeps that field; an unreadable end keeps the end.
  ProgressLinksComplete(3);
  DateTimeOffset end = GiftPackageManager::Instance().PushGiftEndTime;
  nlohmann::json partial = {{"endTime", "not a date"}};
  GiftPackageManager::Instance().SetSaveDataFromFirestore(&partial);
  EXPECT_EQ(std::vector<int32_t>{1001}, GiftPackageManager::Instance().GiftIndexList);
  EXPECT_EQ(end, GiftPackageManager::Instance().PushGiftEndTime);
}

// --- popups --------------------------------------------------------------------------------------

// Each popup that the queue opens shows its gift: title, price, discount, gems, one cell per item
// reward with the item's level, the original price in the fourth general popup only.
TEST_F(GiftPackageTest, APopupShowsItsGiftAndItsCellsFollowTheRewards) {
  ProgressLinksComplete(2);
  Queue().PushNextGiftPackage();  // 2001 (general_4) heads
  auto* p = OpenHead<UIPanel_General4Package>("UIPanel_General4Package");
  ASSERT_NE(p, nullptr);
  engine::Transform* root = p->transform();
  EXPECT_EQ(StorePrice(11, "$4.99"), TextOf(root, "text_price"));
  EXPECT_EQ("$9.99", TextOf(root, "text_originalPrice"));
  EXPECT_EQ("+70", TextOf(root, "text_gemNum"));
  EXPECT_EQ(GameTerms::Get("Obj/GiftBag/general4/Title"), TextOf(root, "text_title"));
  EXPECT_EQ(GameManager::GetDiscountTxt(4.99 / 9.99), TextOf(root, "text_discount"));
  EXPECT_EQ(Queue().PushGiftEndTime, p->timeOffset);
  EXPECT_FALSE(TextOf(root, "text_countDown").empty());
  ASSERT_EQ(5u, p->uINovicePackageItems.size());
  for (auto* cell : p->uINovicePackageItems) {
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(cell->gameObject()->activeInHierarchy());
    EXPECT_EQ(GameTerms::Format("Obj/Item/Info/Level", "2"), cell->text_count->text);
  }
  ASSERT_NE(p->m_PayDefinition, nullptr);
  EXPECT_EQ("t_general4", p->m_PayDefinition->SaveID);
  EXPECT_EQ(6u, p->m_PayDefinition->RewardItems.size());

  // The same popup object showing a gift of three rewards keeps two cells hidden; the cells that
  // showed items before show a currency's count, with no caption or item tip left from the item.
  p->HideUI();
  ASSERT_TRUE(WaitClosed("UIPanel_General4Package", 3));
  auto* def = GiftPackageDefinition::Find(2001);
  def->ItemRewardList.resize(3);
  def->ItemRewardList[0] = MergeRewardItem("energy", 5);
  def->ItemRewardList[1] = MergeRewardItem("needle", 3);
  std::vector<std::string> errors;
  auto sub = engine::Debug::logMessageReceived().Add([&](engine::LogType type, const std::string& line) {
    if (type == engine::LogType::Error) errors.push_back(line);
  });
  auto* again = OpenHead<UIPanel_General4Package>("UIPanel_General4Package");
  ASSERT_NE(again, nullptr);
  size_t shown = 0;
  for (auto* cell : again->uINovicePackageItems) shown += cell->gameObject()->activeSelf() ? 1 : 0;
  EXPECT_EQ(3u, shown);
  for (size_t i = 0; i < 2; ++i) {
    auto* cell = again->uINovicePackageItems[i];
    EXPECT_EQ(i == 0 ? "x5" : "x3", cell->text_count->text);
    EXPECT_EQ("", cell->text_kind->text);
    EXPECT_FALSE(cell->btn_InfoTips->gameObject()->activeSelf()) << "no item tip for a currency";
  }
  EXPECT_EQ(GameTerms::Format("Obj/Item/Info/Level", "2"), again->uINovicePackageItems[2]->text_count->text);
  EXPECT_TRUE(errors.empty()) << errors.front();

  // A popup without an original price has none in its layout.
  again->HideUI();
  ASSERT_TRUE(WaitClosed("UIPanel_General4Package", 3));
  Queue().PushNextGiftPackage();
  ProgressLinksComplete(3);
  clock().Advance(-1);  // the 0 s window still runs
  auto* g1 = OpenHead<UIPanel_General1Package>("UIPanel_General1Package");
  ASSERT_NE(g1, nullptr);
  EXPECT_EQ(nullptr, Find(g1->transform(), "text_originalPrice"));
  EXPECT_EQ(StorePrice(8, "$1.99"), TextOf(g1->transform(), "text_price"));
}

// The buy button through the stand-in's store: a purchase credits the gift and moves the queue on in
// the same frame, the end step runs once and the popup closes 1.5 s later; a failed or cancelled
// payment leaves gift, queue and wallet as they were and tells the player.
TEST_F(GiftPackageTest, BuyingMovesTheQueueOnOnceAndAFailedPaymentSaysSo) {
  struct Case {
    const char* outcome;
    bool bought;
  } cases[] = {{"failure", false}, {"cancel", false}, {"success", true}};
  ProgressLinksComplete(2);
  Queue().PushNextGiftPackage();  // 2001 heads; nothing waits behind it
  ProgressLinksComplete(5);       // 2004 waits behind it
  for (auto& c : cases) {
    SCOPED_TRACE(c.outcome);
    Outcome(c.outcome);
    auto* p = OpenHead<UIPanel_General4Package>("UIPanel_General4Package");
    ASSERT_NE(p, nullptr);
    int32_t gems = Gems();
    TapOn(p->transform(), "btn_Buy");
    RunUntil([&] { return Gems() != gems; }, 2);
    if (!c.bought) {
      EXPECT_EQ(gems, Gems());
      EXPECT_EQ((std::vector<int32_t>{2001, 2004}), Queue().GiftIndexList);
      EXPECT_FALSE(p->EndStepRan());
      EXPECT_EQ(GameTerms::Get("Obj/Shop/PayFailed"), TipText());
      EXPECT_NE(nullptr, OpenPanel<UIPanelBase>("UIPanel_General4Package"));
      p->HideUI();
      ASSERT_TRUE(WaitClosed("UIPanel_General4Package", 3));
      continue;
    }
    EXPECT_EQ(gems + 70, Gems());
    EXPECT_EQ(std::to_string(gems + 70), std::to_string(SaveUtils::GetInt("Currency_Gems", 0)));
    EXPECT_EQ(std::vector<int32_t>{2004}, Queue().GiftIndexList);
    EXPECT_EQ(nlohmann::json({2004}), Saved()["GiftIndexList"]);
    EXPECT_EQ(Now().AddSeconds(3600).ToUnixTimeSeconds(), Queue().PushGiftEndTime.ToUnixTimeSeconds());
    EXPECT_TRUE(p->EndStepRan());
    Advance(1.0);
    EXPECT_NE(nullptr, OpenPanel<UIPanelBase>("UIPanel_General4Package")) << "still open before 1.5 s";
    EXPECT_TRUE(WaitClosed("UIPanel_General4Package", 1.0));
    EXPECT_EQ(std::vector<int32_t>{2004}, Queue().GiftIndexList) << "the waiting gift is not touched";
  }
}

// A purchase of the shown gift granted while its popup is open, without the popup having asked for
// it (the store re-delivering a purchase answered late): the popup ends at the grant and a tap on its
// buy button before it closes sells nothing.
TEST_F(GiftPackageTest, AGiftGrantedWhileItsPopupIsOpenIsNotSoldAgain) {
  ProgressLinksComplete(2);
  Queue().PushNextGiftPackage();  // 2001 heads; 2004 waits behind it
  ProgressLinksComplete(5);
  auto* p = OpenHead<UIPanel_General4Package>("UIPanel_General4Package");
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(p->m_PayDefinition);
  auto* standIn = native::StandIn::Current();
  // Paid in the store; its answer only comes with the store's query.
  Outcome("no_answer");
  Torvel::NuvaSdk::Instance()->PayWithPayload2(p->m_PayDefinition->PayID, p->m_PayDefinition->SaveID,
                                               Billing::WritePayload(*p->m_PayDefinition));
  RunFrames(5);
  ASSERT_EQ(1u, standIn->billing().Unconsumed().size());
  const int32_t gems = Gems();
  Outcome("success");
  Billing::Instance().QueryOrder();
  ASSERT_TRUE(RunUntil([&] { return Gems() == gems + 70; }, 2));
  EXPECT_EQ(std::vector<int32_t>{2004}, Queue().GiftIndexList);
  EXPECT_TRUE(p->EndStepRan()) << "the popup ends with the grant";
  TapOn(p->transform(), "btn_Buy");
  RunFrames(30);
  EXPECT_EQ(gems + 70, Gems());
  EXPECT_TRUE(standIn->billing().Unconsumed().empty()) << "a second purchase went to the store";
  EXPECT_TRUE(WaitClosed("UIPanel_General4Package", 2));
  EXPECT_EQ(std::vector<int32_t>{2004}, Queue().GiftIndexList) << "the waiting gift is not touched";
}

// The countdown reaching zero while the popup is open takes the gift out once and closes the popup
// 1.5 s later; a purchase completing in that last second does not move the queue a second time.
TEST_F(GiftPackageTest, ATimeOutAndALastSecondPurchaseMoveTheQueueOnOnce) {
  for (bool buyInLastSecond : {false, true}) {
    SCOPED_TRACE(buyInLastSecond ? "bought in the last second" : "time-out");
    UseFixtureTable();
    ProgressLinksComplete(2);  // 1001, then 2001
    ProgressLinksComplete(5);  // then 2004
    Queue().PushNextGiftPackage();
    Queue().PushGiftEndTime = Now().AddSeconds(3);  // 2001's window ends in 3 s
    auto* p = OpenHead<UIPanel_General4Package>("UIPanel_General4Package");
    ASSERT_NE(p, nullptr);
    if (buyInLastSecond) {
      Outcome("success");
      RunUntil([&] { return Queue().PushGiftEndTime - Now() < engine::TimeSpan::FromSeconds(0.5); }, 5);
      TapOn(p->transform(), "btn_Buy");
    }
    RunUntil([&] { return p->EndStepRan(); }, 5);
    EXPECT_TRUE(p->EndStepRan());
    Advance(2.0);
    EXPECT_EQ(std::vector<int32_t>{2004}, Queue().GiftIndexList);
    EXPECT_TRUE(WaitClosed("UIPanel_General4Package", 1.0));
    EXPECT_EQ(std::vector<int32_t>{2004}, Queue().GiftIndexList);
  }
}

// --- starter, pushed and advert removal ----------------------------------------------------------

// The remote value "starter_package" on the starter popup the queue opens: the pay id, the rewards
// (gems to the gem text, the rest to cells), an empty list, more items than cells (still sold), and
// a value that is no JSON object (logged; the sheet's gift kept).
TEST_F(GiftPackageTest, TheStarterValueReplacesPayIdAndRewards) {
  struct Case {
    const char* remote;
    const char* payId;
    size_t shownCells;
    std::vector<MergeRewardItem> packRewards;
    const char* gemText;
    const char* logged;
  } cases[] = {
      {R"({"items":[]})", "13", 0, {}, "", nullptr},  // first: the gem text is the layout's own
      {R"({"payid":77})",
       "77",
       3,
       {{"gems", 50}, {"coins", 100}, {"Desserts_2", 1}, {"Candy_2", 1}, {"Flower_2", 1}},
       "+50",
       nullptr},
      {R"({"payid":"78","items":["gems,300","Candy_3,2","bad","x,)"
       R"(y"]})",
       "78",
       1,
       {{"gems", 300}, {"Candy_3", 2}},
       "+300",
       nullptr},
      {R"({"items":["Desserts_1,1","Desserts_2,1","Desserts_3,1","Candy_1,1","Candy_2,1","Candy_3,1","Flower_1,)"
       R"(1"]})",
       "13",
       6,
       {{"Desserts_1", 1},
        {"Desserts_2", 1},
        {"Desserts_3", 1},
        {"Candy_1", 1},
        {"Candy_2", 1},
        {"Candy_3", 1},
        {"Flower_1", 1}},
       nullptr,
       nullptr},
      {R"(["payid", 5])",
       "13",
       3,
       {{"gems", 50}, {"coins", 100}, {"Desserts_2", 1}, {"Candy_2", 1}, {"Flower_2", 1}},
       "+50",
       "the remote value is not a JSON object"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.remote);
    UseFixtureTable();
    Torvel::RemoteConfig::RemoteConfigSystem::remoteConfigCacheDict()["starter_package"] = std::string(c.remote);
    ProgressLinksComplete(2);  // 1001 heads
    auto* p = OpenHead<UIPanel_NovicePackage2>("UIPanel_NovicePackage2");
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->m_PayDefinition, nullptr);
    EXPECT_EQ(c.payId, p->m_PayDefinition->UnityID);
    EXPECT_EQ(c.packRewards, p->m_PayDefinition->RewardItems);
    size_t shown = 0;
    for (auto* cell : p->uINovicePackageItems) shown += cell && cell->gameObject()->activeSelf() ? 1 : 0;
    EXPECT_EQ(c.shownCells, shown);
    if (c.gemText) EXPECT_EQ(c.gemText, TextOf(p->transform(), "text_gemNum"));
    if (c.logged) EXPECT_TRUE(Logged(c.logged));
    EXPECT_EQ("t_novice", p->m_PayDefinition->SaveID) << "the sheet's save id stays";
    p->HideUI();
    ASSERT_TRUE(WaitClosed("UIPanel_NovicePackage2", 3));
  }
}

// The starter popup's end step tells the banner before the gift leaves the queue.
TEST_F(GiftPackageTest, TheStarterEndStepRefreshesTheBannerWhileTheGiftIsQueued) {
  Torvel::RemoteConfig::RemoteConfigSystem::remoteConfigCacheDict()["starter_package"] = std::string("");
  ProgressLinksComplete(2);
  std::vector<std::vector<int32_t>> seen;
  auto sub = UIPanel_TopBanner::refreshBanner().Add([&] { seen.push_back(Queue().GiftIndexList); });
  Queue().PushGiftEndTime = Now().AddSeconds(2);
  // The banner's starter slot opens this one by name.
  UISystem::Instance()->ShowUI(std::make_shared<UIPanelDataBase>("UIPanel_NovicePackage", UIShowLayer::Popup));
  UIPanel_NovicePackage* p = nullptr;
  RunUntil([&] { return (p = OpenPanel<UIPanel_NovicePackage>("UIPanel_NovicePackage")) != nullptr; }, 5);
  ASSERT_NE(p, nullptr);
  RunFrames(5);
  EXPECT_EQ("$9.99", TextOf(p->transform(), "text_originalPrice"));
  seen.clear();
  RunUntil([&] { return p->EndStepRan(); }, 5);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ((std::vector<int32_t>{1001, 2001}), seen.front());
  EXPECT_EQ(std::vector<int32_t>{2001}, Queue().GiftIndexList);
}

// The pushed gift shows its rewards in the layout's six slots: slots beyond the rewards hide, every
// reward is sold even beyond the slots, and an icon of an earlier showing does not stay.
TEST_F(GiftPackageTest, ThePushedGiftFillsItsSlotsAndSellsEveryReward) {
  ProgressLinksComplete(5);  // 2004 (push1) heads: gems and three items
  for (size_t items : {3u, 8u, 1u}) {
    SCOPED_TRACE(items);
    auto* def = GiftPackageDefinition::Find(2004);
    def->ItemRewardList.assign(items, MergeRewardItem("Desserts_2", 1));
    UISystem::Instance()->ShowUI(std::make_shared<UIPanelDataBase>("UIPanel_push1Package", UIShowLayer::Popup));
    UIPanel_push1Package* p = nullptr;
    RunUntil(
        [&] {
          return (p = OpenPanel<UIPanel_push1Package>("UIPanel_push1Package")) && p->gameObject()->activeInHierarchy();
        },
        5);
    ASSERT_NE(p, nullptr);
    RunFrames(10);
    ASSERT_EQ(6u, p->itemLists.size());
    size_t rewards = items + 1;
    for (size_t i = 0; i < p->itemLists.size(); ++i) {
      engine::GameObject* slot = p->itemLists[i];
      EXPECT_EQ(i < rewards, slot->activeSelf()) << "slot " << i;
      engine::Transform* root = Find(slot->transform(), "IconRoot");
      ASSERT_NE(root, nullptr);
      EXPECT_EQ(i < rewards ? 1u : 0u, root->childCount()) << "slot " << i;
    }
    EXPECT_EQ("X20", TextOf(p->itemLists[0]->transform(), "text_Num"));
    ASSERT_NE(p->m_PayDefinition, nullptr);
    EXPECT_EQ(rewards, p->m_PayDefinition->RewardItems.size());
    p->HideUI();
    ASSERT_TRUE(WaitClosed("UIPanel_push1Package", 3));
  }
}

// The advert removal popup: bought 29 days ago it hides its buy button; 30 days after the purchase
// it offers it again with a price.
TEST_F(GiftPackageTest, TheAdvertRemovalPopupFollowsTheThirtyDays) {
  struct Case {
    double daysAgo;
    bool buyShown;
  } cases[] = {{29, false}, {29.999, false}, {30, true}, {-1, true}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.daysAgo);
    SaveUtils::SetString("BuyADTime",
                         c.daysAgo < 0 ? DateTimeOffset::MinValue().ToString() : Now().AddDays(-c.daysAgo).ToString());
    if (c.daysAgo < 0) PlayerData::buyADTime() = DateTimeOffset::MinValue();
    UISystem::Instance()->ShowUI(std::make_shared<UIPanelDataBase>("UIPanel_ADGift", UIShowLayer::Popup));
    UIPanel_ADGift* p = nullptr;
    RunUntil([&] { return (p = OpenPanel<UIPanel_ADGift>("UIPanel_ADGift")) && p->gameObject()->activeInHierarchy(); },
             5);
    ASSERT_NE(p, nullptr);
    RunFrames(30);
    EXPECT_EQ(c.buyShown, Shown(p->transform(), "btn_buyAD"));
    EXPECT_EQ(GameTerms::Get("Obj/Shop/SkipAD"), TextOf(p->transform(), "text_des"));
    EXPECT_EQ(GameTerms::Get("Obj/Chain/SpinWheel_Describe3"), TextOf(p->transform(), "text_free"));
    if (c.buyShown) EXPECT_EQ(StorePrice(46, "???"), TextOf(p->transform(), "text_price"));
    ASSERT_TRUE(OpenPanel<UIPanelBase>("UIPanel_ADGift"));
    UISystem::Instance()->HideUI(p);
    ASSERT_TRUE(WaitClosed("UIPanel_ADGift", 3));
  }
  // Bought through the popup: the purchase time is booked and the popup closes.
  Outcome("success");
  UISystem::Instance()->ShowUI(std::make_shared<UIPanelDataBase>("UIPanel_ADGift", UIShowLayer::Popup));
  UIPanel_ADGift* p = nullptr;
  RunUntil([&] { return (p = OpenPanel<UIPanel_ADGift>("UIPanel_ADGift")) && p->gameObject()->activeInHierarchy(); },
           5);
  ASSERT_NE(p, nullptr);
  RunFrames(30);
  TapOn(p->transform(), "btn_buyAD");
  EXPECT_TRUE(WaitClosed("UIPanel_ADGift", 3));
  EXPECT_TRUE(UIPanel_ADGift::IsBought(PlayerData::buyADTime(), Now()));
}

// --- play page and pay packs ---------------------------------------------------------------------

// The play page's gift entry follows the head's kind with its countdown, and a tap on it opens the
// head's popup; a head of another kind shows no entry.
TEST_F(GiftPackageTest, ThePlayPageEntryShowsTheHeadGiftAndOpensIt) {
  Page_Play* play = UI_MainMenu::Instance()->pagePlay.get();
  ASSERT_NE(play, nullptr);
  auto entry = [](engine::Button* b) { return b && b->transform()->parent()->gameObject()->activeInHierarchy(); };
  ProgressLinksComplete(2);  // 1001 (novice) heads, 2001 (general_4) behind it
  RunFrames(70);
  EXPECT_TRUE(entry(play->Btn_Novice));
  EXPECT_FALSE(entry(play->Btn_DressUp));
  // Set at the last once-a-second tick: the time left now, or a second more.
  engine::TimeSpan left = Queue().PushGiftEndTime - Now();
  EXPECT_TRUE(play->t_NoviceTime->text == MyTimer::ReturnTextUntilSecond_MaxShowTwo(left) ||
              play->t_NoviceTime->text ==
                  MyTimer::ReturnTextUntilSecond_MaxShowTwo(left + engine::TimeSpan::FromSeconds(1)))
      << play->t_NoviceTime->text;
  UI_MainMenu::Instance()->isCheck = true;  // the menu already offered one this time
  TapOn(play->Btn_Novice->transform());
  UIPanel_NovicePackage2* p = nullptr;
  EXPECT_TRUE(
      RunUntil([&] { return (p = OpenPanel<UIPanel_NovicePackage2>("UIPanel_NovicePackage2")) != nullptr; }, 3));
  if (p) {
    RunFrames(30);
    p->HideUI();
    ASSERT_TRUE(WaitClosed("UIPanel_NovicePackage2", 3));
  }
  Queue().PushNextGiftPackage();  // general_4 has no entry of its own
  RunFrames(70);
  EXPECT_FALSE(entry(play->Btn_Novice));
  EXPECT_FALSE(entry(play->Btn_DressUp));
  EXPECT_FALSE(entry(play->Btn_Gourmet));
}

// A bad reward item of a shop pay pack is named with its pack and left out; its good ones stay.
TEST_F(GiftPackageTest, APayPackRewardCellThatCannotBeReadIsNamed) {
  PayPackDefinition::Init(Sorvex::Utils::CustomJSON::Deserialize(R"({"MergeShopPayConfig":{
    "1":{"Save ID":"t_pack","Unity ID":"60","AppleID":"a","Default Reward":"gems,10;coins,abc;energy;;stars,)"
                                                                 R"(0;Desserts_2,1;"}}})",
                                                                 false));
  auto pack = PayPackDefinition::Find("t_pack");
  ASSERT_NE(pack, nullptr);
  EXPECT_EQ((std::vector<MergeRewardItem>{{"gems", 10}, {"Desserts_2", 1}}), pack->RewardItems);
  for (const char* bad : {"\"coins,abc\" has a count that is not a whole number", "\"energy\" is not \"name,count\"",
                          "\"stars,0\" has a count that is not above 0"})
    EXPECT_TRUE(Logged(std::string("pack t_pack: Default Reward ") + bad)) << bad;
}

}  // namespace
}  // namespace kastel::test
