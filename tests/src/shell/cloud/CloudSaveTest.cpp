// Cloud save orchestration: the check's decisions, uploads that never overwrite more progress, the
// forced download with its kept local state, failures that are reported, and kills mid-replace.
#include "CloudTestSupport.h"
#include "game/PlayerData.h"
#include "progress/branch/FestivalLinks.h"
#include "progress/dungeon/DungeonSystem.h"
#include "sdk/SaveData/SaveUtils.h"
#include "shell/cloud/Black_Board.h"

namespace kastel::test {
namespace {

using nlohmann::ordered_json;
using D = CloudSystem::Decision;
Torvel::Firebase::FirebaseSystem& FB() {
  return Torvel::Firebase::FirebaseSystem::Instance();
}

TEST(CloudDecisionTest, TheCheckDecidesByProgressVersionAndStartUp) {
  struct Case {
    const char* doc;  // null: no cloud copy
    int32_t localExp, localLevel;
    bool autoSignInCheck, cloudNewer;
    D expected;
    bool unseen = false;  // another device saved the copy since this one last read or wrote it
  };
  const Case cases[] = {
      {nullptr, 0, 1, true, false, D::UploadLocal},
      {R"({"Experience":50,"user_level":1})", 0, 1, true, false, D::ReplaceAtOnce},
      {R"({"Experience":50,"user_level":1})", 10, 1, true, false, D::Prompt},
      {R"({"Experience":50,"user_level":1})", 0, 1, false, false, D::Prompt},
      {R"({"Experience":0,"user_level":3})", 0, 1, true, false, D::Prompt},
      {R"({"Experience":5,"user_level":1,"needDownload":true})", 900, 9, false, false, D::Prompt},
      {R"({"Experience":1200,"user_level":4})", 1200, 4, false, false, D::AllowUpload},
      {R"({"Experience":1200,"user_level":4})", 1200, 4, false, true, D::ForbidUpload},
      {R"({"Experience":10,"user_level":2})", 1200, 4, true, false, D::AllowUpload},
      {R"({"Experience":1200,"user_level":4})", 1200, 4, false, false, D::Prompt, true},
      // A newer version's copy is never offered: it is kept as it is and not written over.
      {R"({"Experience":1200,"user_level":4})", 1200, 4, false, true, D::ForbidUpload, true},
      {R"({"Experience":10,"user_level":2})", 1200, 4, false, false, D::Prompt, true},
      {R"({"Experience":50,"user_level":1})", 0, 1, true, false, D::ReplaceAtOnce, true},
      {nullptr, 0, 1, false, false, D::UploadLocal, true},
  };
  for (const Case& c : cases) {
    std::shared_ptr<PlayerFirestoreData> cloud;
    std::string error;
    if (c.doc) cloud = PlayerFirestoreData::Parse(c.doc, error);
    EXPECT_EQ(CloudSystem::Decide(cloud.get(), {c.localExp, c.localLevel}, c.autoSignInCheck, c.cloudNewer, c.unseen),
              c.expected)
        << (c.doc ? c.doc : "no copy") << " local " << c.localExp << "/" << c.localLevel;
  }
}

class CloudVersionTest : public ShellTest {};

TEST_F(CloudVersionTest, ALongerOrHigherCloudVersionIsNewer) {
  ASSERT_TRUE(Boot());
  ASSERT_EQ(Torvel::NuvaSdk::Instance()->GetConfig(9), "0.1.0");
  struct Case {
    const char* cloud;
    bool newer;
  };
  for (const Case& c : std::vector<Case>{{"0.1.0", false},
                                         {"0.1.0.0", true},
                                         {"0.1", false},
                                         {"0.2", true},
                                         {"0.0.9", false},
                                         {"0.1.x", false},
                                         {"1.x", true},
                                         {"0.10.0", true},
                                         {"", false}})
    EXPECT_EQ(CloudSystem::CloudIsLargerThanLocalVersion(c.cloud), c.newer) << c.cloud;
  EXPECT_EQ(CloudSystem::GetAppVersion("1.x.10"), (std::vector<int32_t>{1, 0, 10}));
}

class CloudSaveTest : public CloudTest {};

// Another device of the account moved the cloud copy on: an upload looks first and writes only over
// the copy it last saw. A moved copy is asked about, whatever its progress: equal progress says
// nothing of what the other device bought.
TEST_F(CloudSaveTest, AnUploadNeverOverwritesACloudCopyWithMoreProgress) {
  ASSERT_TRUE(Boot());
  ASSERT_TRUE(FB().CanUploadCloudData());
  struct Case {
    const char* name;
    ordered_json changes;
    bool overwritten;
  };
  // A later level is one the copy's main line has reached too.
  ordered_json laterMainLine = PlayerFirestoreData::LocalDocument()["mainLineTask"];
  laterMainLine["level"] = 9;
  const Case cases[] = {
      {"more experience", {{"Experience", 900}}, false},
      {"a later level", {{"user_level", 9}, {"mainLineTask", laterMainLine}}, false},
      {"marked for download", {{"needDownload", true}}, false},
      {"moved on, same progress", ordered_json::object(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FB().SetDownloadCloudDataFinish(true);
    ordered_json planted = Planted(c.changes);
    CloudSystem::Instance()->TryUploadToFirestoreData();
    ASSERT_TRUE(RunUntil([] { return !CloudSystem::Instance()->uploadInFlight; }, 5));
    RunFrames(5);
    nlohmann::json now = CloudCopy();
    EXPECT_EQ(now["dataDate"] != planted["dataDate"], c.overwritten) << now.dump().substr(0, 200);
    EXPECT_EQ(PanelOpen("UI_NewFiling"), !c.overwritten);
    EXPECT_EQ(FB().needDownloadCloudData(), !c.overwritten) << "uploads stop while the prompt waits";
    UISystem::Instance()->HideAllUI();
    RunFrames(30);
  }
  // The player keeps the local progress: that copy may then be written over, by the next save.
  FB().SetDownloadCloudDataFinish(true);
  ordered_json planted = Planted(ordered_json::object());
  CloudSystem::Instance()->TryUploadToFirestoreData();
  ASSERT_TRUE(RunUntil([] { return PanelOpen("UI_NewFiling"); }, 5));
  RunFrames(30);
  UIPanelBase* prompt = nullptr;
  ASSERT_TRUE(UISystem::Instance()->TryGetUIOnlyOpen("UI_NewFiling", prompt));
  TapOn(prompt->transform(), "btnCancel");
  ASSERT_TRUE(RunUntil([] { return !PanelOpen("UI_NewFiling"); }, 5));
  EXPECT_EQ(CloudCopy()["dataDate"], planted["dataDate"]) << "declining wrote at once";
  CloudSystem::Instance()->TryUploadToFirestoreData();
  ASSERT_TRUE(RunUntil([] { return !CloudSystem::Instance()->uploadInFlight; }, 5));
  RunFrames(5);
  EXPECT_NE(CloudCopy()["dataDate"], planted["dataDate"]) << "the kept progress was not saved after the player's say";
  EXPECT_FALSE(PanelOpen("UI_NewFiling"));
}

TEST_F(CloudSaveTest, AFailedUploadIsReportedAndTriedAgainAtTheNextSave) {
  ASSERT_TRUE(Boot());
  const std::string before = CloudCopy().value("dataDate", "");
  clock().Advance(180);
  native::StandIn::Current()->SetOnline(false);
  GameManager::Instance()->SavePlayerDataAndUploadCloud();
  ASSERT_TRUE(RunUntil([] { return !CloudSystem::Instance()->uploadInFlight; }, 5));
  EXPECT_NE(CloudSystem::Instance()->lastFailure, "");
  EXPECT_EQ(CloudCopy().value("dataDate", ""), before);
  native::StandIn::Current()->SetOnline(true);
  GameManager::Instance()->SavePlayerDataAndUploadCloud();
  ASSERT_TRUE(RunUntil([&] { return CloudCopy().value("dataDate", "") != before; }, 5));
  RunFrames(3);
  EXPECT_EQ(PlayerFirestoreData::ParseDate(CloudCopy()["dataDate"]), PlayerFirestoreData::FirestoreDataDate());
}

// A new player signing in on this device to an account whose cloud copy has progress gets it during
// start-up, with no prompt, and the loader does not sit out its ten seconds.
TEST_F(CloudSaveTest, AFirstStartTakesARicherCloudCopyAtOnce) {
  ASSERT_TRUE(Boot());
  Planted({{"Experience", 50}, {"currencies", {{"Coins", 321}}}});
  Torvel::SaveData::SaveUtils::DeleteKey(Torvel::Firebase::FirebaseSystem::kSaveFirebaseId);
  Restart();
  std::vector<std::string> lines;
  auto sub =
      engine::Debug::logMessageReceived().Add([&](engine::LogType, const std::string& m) { lines.push_back(m); });
  GameBoot::Start();
  ASSERT_TRUE(RunUntil([] { return GameLoader::IsLoadingFinish; }, 60, 1.0 / 30.0));
  EXPECT_EQ(GameManager::Instance()->playerData->Experience, 50);
  EXPECT_EQ(Currencies::Coins(), 321);
  EXPECT_TRUE(GameLoader::IsOldPlayerFirstEnter);
  EXPECT_FALSE(PanelOpen("UI_NewFiling"));
  bool finished = false;
  for (auto& l : lines) {
    EXPECT_EQ(l.find("gave up on the account check"), std::string::npos) << l;
    finished = finished || l.find("the account check finished") != std::string::npos;
  }
  EXPECT_TRUE(finished);
}

// The account switch or the server's message replaces the local state; the replaced state is kept in
// the profile and comes back with the offered restore.
TEST_F(CloudSaveTest, AForcedDownloadKeepsTheReplacedStateAndCanBringItBack) {
  ASSERT_TRUE(Boot());
  GameManager* gm = GameManager::Instance();
  gm->playerData->AddExperience(3);
  Planted({{"Experience", 500}, {"currencies", {{"Coins", 999}, {"Gems", 7}, {"Energy", 100}}}});
  FB().SetDownloadCloudDataFinish(false);
  CloudSystem::Instance()->ForceDownloadCloudData();
  ASSERT_TRUE(RunUntil([] { return CloudSystem::isStartResetData; }, 5));
  ASSERT_TRUE(RestoreDone());
  EXPECT_EQ(gm->playerData->Experience, 500);
  EXPECT_EQ(Currencies::Coins(), 999);
  EXPECT_FALSE(FB().needDownloadCloudData());
  EXPECT_FALSE(CloudCopy()["needDownload"].get<bool>());
  ASSERT_TRUE(CloudSystem::HasReplacedLocalData());
  std::string error;
  auto kept = PlayerFirestoreData::Parse(SaveUtils::GetString(CloudSystem::kBackupKey, ""), error);
  ASSERT_TRUE(kept) << error;
  EXPECT_EQ(kept->Experience(), 3);

  // The message box offers the kept state back.
  ASSERT_TRUE(RunUntil([] { return PanelOpen("UIPanel_LoginTip"); }, 3));
  auto* tip = OpenPanel<UIPanelBase>("UIPanel_LoginTip");
  Click(tip->transform(), "btn_OK");
  ASSERT_TRUE(RunUntil([] { return CloudSystem::isStartResetData; }, 5));
  ASSERT_TRUE(RestoreDone());
  EXPECT_EQ(GameManager::Instance()->playerData->Experience, 3);
  EXPECT_EQ(Currencies::Coins(), 100);
  // The next start keeps it, and offers the account's copy again as the copy with more progress.
  Restart();
  GameBoot::Start();
  ASSERT_TRUE(RunUntil([] { return GameLoader::IsLoadingFinish && PanelOpen("UI_NewFiling"); }, 60, 1.0 / 30.0));
  EXPECT_EQ(GameManager::Instance()->playerData->Experience, 3);
  EXPECT_EQ(Currencies::Coins(), 100);
}

TEST_F(CloudSaveTest, AFailedRestoreEndsWithAMessageAndChangesNothing) {
  ASSERT_TRUE(Boot());
  GameManager* gm = GameManager::Instance();
  struct Case {
    const char* name;
    bool activitiesFail;
    ordered_json changes;
  };
  const Case cases[] = {
      {"the activities' data does not download", true, {{"Experience", 500}}},
      // The wallet is applied before the boards; the broken board must take it back with it.
      {"a part does not apply",
       false,
       {{"Experience", 500},
        {"currencies", {{"Coins", 999}}},
        {"totalMapDataDict", {{"MergeMapConfig", {{"mapData", 5}}}}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CloudSystem::downloadActivityData() = [fail = c.activitiesFail](std::function<void(bool)> done) { done(!fail); };
    std::string error;
    auto record = PlayerFirestoreData::Parse(Planted(c.changes).dump(), error);
    ASSERT_TRUE(record) << error;
    FB().SetDownloadCloudDataFinish(false);
    CloudSystem::Instance()->TryChangeLocalDataFromFirestore(record);
    ASSERT_TRUE(RestoreDone());
    EXPECT_EQ(gm->playerData->Experience, 0);
    EXPECT_EQ(Currencies::Coins(), 100);
    EXPECT_TRUE(RunUntil([] { return PanelOpen("UIPanel_LoginTip"); }, 3));
    EXPECT_NE(CloudSystem::Instance()->lastFailure, "");
    EXPECT_FALSE(FB().needDownloadCloudData()) << "uploads are not silently off for the run";
    UISystem::Instance()->HideAllUI();
    RunFrames(30);
  }
  // The next save looks at the cloud copy, finds it ahead and asks again instead of overwriting it.
  CloudSystem::downloadActivityData() = nullptr;
  CloudSystem::Instance()->TryUploadToFirestoreData();
  ASSERT_TRUE(RunUntil([] { return PanelOpen("UI_NewFiling"); }, 5));
  EXPECT_EQ(CloudCopy()["Experience"], 500);
}

// After a replace the systems that show the data hear of it, on the data just applied: the dungeon
// page's completion and opening checks, the activities and the festivals. Under the start-up loading
// screen the opening check comes last.
TEST_F(CloudSaveTest, AReplaceRefreshesTheDungeonsActivitiesAndFestivalsOnTheNewData) {
  struct Case {
    const char* name;
    bool atStartUp;
    MergeLevelType dungeon;  // done in the cloud copy only
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"a first start's takeover",
       true,
       MergeLevelType::dungeon1,
       {"complete: done", "activities", "festivals", "open: done"}},
      {"a forced download",
       false,
       MergeLevelType::dungeon2,
       {"complete: done, loading", "open: done, loading", "activities", "festivals: no loading"}},
  };
  ASSERT_TRUE(Boot());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(DungeonSystem::Instance()->IsCompleted(c.dungeon));
    Planted({{"Experience", 60}, {"dungeonSystem", {{"completeDungeonList", {MergeLevelTypeName(c.dungeon)}}}}});
    if (c.atStartUp) {
      Torvel::SaveData::SaveUtils::DeleteKey(Torvel::Firebase::FirebaseSystem::kSaveFirebaseId);
      Restart();
    }
    std::vector<std::string> seen;
    auto loading = [&c] {
      if (c.atStartUp) return std::string();
      UIPanelBase* p = nullptr;
      const bool shown = UISystem::Instance()->TryGetUIOnlyOpen("UIPanel_Loading", p) && !p->IsHiding;
      return shown ? std::string(", loading") : std::string(": no loading");
    };
    auto done = [&c] { return DungeonSystem::Instance()->IsCompleted(c.dungeon) ? ": done" : ": not done"; };
    engine::Subscription byComplete = DungeonSystem::Instance()->CheckDungeonEventByComplete.Add(
        [&] { seen.push_back(std::string("complete") + done() + loading()); });
    engine::Subscription byOpen = DungeonSystem::Instance()->CheckDungeonEventByOpen.Add(
        [&] { seen.push_back(std::string("open") + done() + loading()); });
    // Only what follows the completion check is the replace's own (the game's load raises some too).
    auto listen = [&] {
      CloudSystem::reinitActivities() = [&] {
        if (!seen.empty()) seen.push_back("activities");
      };
      FestivalLinks::Get().refreshFestival = [&] {
        if (!seen.empty()) seen.push_back("festivals" + loading());
      };
    };
    listen();
    if (c.atStartUp) {
      GameBoot::Start();
      listen();  // over what the start-up installed
      ASSERT_TRUE(RunUntil([] { return GameLoader::IsLoadingFinish; }, 60, 1.0 / 30.0));
      ASSERT_TRUE(GameLoader::IsOldPlayerFirstEnter);
    } else {
      FB().SetDownloadCloudDataFinish(false);
      CloudSystem::Instance()->ForceDownloadCloudData();
      ASSERT_TRUE(RunUntil([] { return CloudSystem::isStartResetData; }, 5));
    }
    ASSERT_TRUE(RestoreDone());
    RunFrames(5);
    EXPECT_EQ(GameManager::Instance()->playerData->Experience, 60);
    EXPECT_EQ(seen, c.expected);
    byComplete = {};
    byOpen = {};
    CloudSystem::reinitActivities() = nullptr;
    FestivalLinks::Get().refreshFestival = nullptr;
    UISystem::Instance()->HideAllUI();
    RunFrames(30);
  }
}

// A kill leaves on disk what the last frame committed. Every frame of a replace must leave the whole
// old state or the whole new one, never a mix.
TEST_F(CloudSaveTest, AKillAtAnyFrameOfAReplaceLeavesOneWholeState) {
  ASSERT_TRUE(Boot());
  GameManager::Instance()->playerData->AddExperience(3);
  SaveUtils::SetBool("Tutorial_KivTask", false);
  RunFrames(2);
  const std::vector<std::string> keys = {"PlayerData_Exp", "Currency_Coins", "Tutorial_KivTask", "StoreUnlockByGem"};
  auto snapshot = [&] {
    auto disk = OnDisk();
    std::vector<std::string> v;
    for (auto& k : keys) v.push_back(disk.count(k) ? disk.at(k) : "-");
    return v;
  };
  const auto before = snapshot();
  Planted({{"Experience", 500},
           {"currencies", {{"Coins", 999}}},
           {"Tutorial_KivTask", true},
           {"storeDic", {{"count", 12}, {"index", 3}}}});
  FB().SetDownloadCloudDataFinish(false);
  CloudSystem::Instance()->ForceDownloadCloudData();
  std::vector<std::vector<std::string>> seen;
  for (int i = 0; i < 600 && (seen.empty() || CloudSystem::isStartResetData || seen.size() < 5); ++i) {
    RunFrames(1);
    seen.push_back(snapshot());
  }
  const auto after = seen.back();
  ASSERT_EQ(after, (std::vector<std::string>{"500", "999", "1", "3"}));
  for (size_t i = 0; i < seen.size(); ++i)
    EXPECT_TRUE(seen[i] == before || seen[i] == after)
        << "frame " << i << ": " << seen[i][0] << " " << seen[i][1] << " " << seen[i][2] << " " << seen[i][3];
}

TEST_F(CloudSaveTest, TheBlockIsLiftedOnlyByADocumentThatSaysSo) {
  ASSERT_TRUE(Boot());
  struct Case {
    const char* answer;  // null: the read failed
    bool all, local;
  };
  const Case cases[] = {
      {R"({"block": 1})", true, false},
      {nullptr, true, false},
      {"not json", true, false},
      {"[1]", true, false},
      {R"({"block": 0, "block_local": 1})", false, false},
      {R"({"block_local": 1})", false, true},
      {nullptr, false, true},
      {R"({"block": "1"})", true, false},
      {"", false, false},
  };
  auto& bb = Black_Board::Instance();
  for (const Case& c : cases) {
    if (c.answer)
      bb.OnReadFirestoreSuccess(c.answer);
    else
      bb.OnReadFirestoreFail("unavailable");
    EXPECT_EQ(Black_Board::IsBlockAccount_All, c.all) << (c.answer ? c.answer : "failed read");
    EXPECT_EQ(Black_Board::IsBlockAccount_CanPlayLocal, c.local) << (c.answer ? c.answer : "failed read");
    RunFrames(20);
    EXPECT_EQ(PanelOpen("UIPanel_BlackBoard"), c.all) << (c.answer ? c.answer : "failed read");
  }
  // A cloud-only block stops uploads; the saved flags hold at the next start.
  bb.BlockAccount(true);
  const std::string before = CloudCopy().value("dataDate", "");
  clock().Advance(180);
  CloudSystem::Instance()->TryUploadToFirestoreData();
  RunFrames(10);
  EXPECT_EQ(CloudCopy().value("dataDate", ""), before);
  bb.BlockAccount(false);
  Restart();
  ASSERT_FALSE(Black_Board::IsBlockAccount_All);
  GameBoot::Start();
  ASSERT_TRUE(RunUntil([] { return GameLoader::IsLoadingFinish; }, 60, 1.0 / 30.0));
  EXPECT_TRUE(Black_Board::IsBlockAccount_All) << "the saved block covers the game before the document is read";
}

}  // namespace
}  // namespace kastel::test
