// The player document: its keys and their order, its dates, the round trip through the cloud, and
// reading that changes all or nothing.
#include "CloudTestSupport.h"
#include "board/model/RewardBoxManager.h"
#include "game/PlayerData.h"
#include "progress/collection/BookSaveSystem.h"

namespace kastel::test {
namespace {

using nlohmann::ordered_json;

// The format, as old readers know it, then the later additions.
const std::vector<std::string> kDocumentKeys = {
    "dataDate", "needDownload", "localid", "playerName", "profile", "app_version", "firebaseID", "push_token",
    "language", "first_session", "last_session", "total_active_days", "user_level", "total_full_ads",
    "total_rewards_ads", "total_app_open", "pay_orders", "pay_total", "currentPlayLevel", "currencies",
    "lastShopRefreshData", "Experience", "CurrentExpLevel", "IsEffectOn", "IsMusicOn", "IsHapticOn", "totalMapDataDict",
    "totalMapDataDict2", "rewardItemDic", "bookUnlockState", "storeDic", "Tutorial_KivGuide", "Tutorial_OpenBox",
    "Tutorial_KivTask", "Tutorial_KivGetReward", "Tutorial_KivBackPack", "Tutorial_KivEndLevel",
    "Tutorial_KivLevelReward1", "Tutorial_KivLevelReward2", "Tutorial_KivLevelChest1", "Tutorial_KivLevelChest2",
    "Tutorial_KivStarChest1", "Tutorial_GetEnergy", "Tutorial_KivStarChest2", "Tutorial_OpenDungeon",
    "Tutorial_OpenLeague", "mainLineTask", "branchTask", "dungeonSystem", "giftPackage", "SpinTime", "SpinWheelItemDic",
    "BuyEnergyCost", "BuyEnergyTime", "BuyDailyEnergyTime", "BuyMonthlyTime", "ReceiveMonthlyTime", "BuyADTime",
    "BuyLimitGift", "levelReward", "starReward", "battlePass", "shopSystem", "dailyTask", "festivalDic",
    "chooseSkinDic", "achievementDic", "cycleGift3",
    // later additions
    "totalMapDataDict3", "totalMapDataDict4", "Tutorial_KivEndLevel2", "SaveKey_Tutorial_ClearCD",
    "Tutorial_MergeOpenTopStore", "purchase_tokens"};

class CloudDocumentTest : public CloudTest {};

TEST_F(CloudDocumentTest, TheDocumentHasEveryKeyInOrderAndDatesInTheirForms) {
  ASSERT_TRUE(Boot());
  ordered_json doc = PlayerFirestoreData::LocalDocument();
  std::vector<std::string> keys;
  for (auto& [k, v] : doc.items()) keys.push_back(k);
  EXPECT_EQ(keys, kDocumentKeys);
  for (const char* never : {"lastShopRefreshData", "battlePass"}) EXPECT_TRUE(doc[never].is_null()) << never;
  // Never bought: the month card and the ad removal are "", the energy purchase the minimum date.
  const std::string minText = engine::DateTimeOffset::MinValue().ToString();
  for (const char* k : {"BuyMonthlyTime", "ReceiveMonthlyTime", "BuyADTime"}) EXPECT_EQ(doc[k], "") << k;
  for (const char* k : {"BuyEnergyTime", "BuyDailyEnergyTime", "SpinTime"}) EXPECT_EQ(doc[k], minText) << k;
  engine::DateTimeOffset parsed;
  EXPECT_TRUE(engine::DateTimeOffset::TryParse(doc["dataDate"].get<std::string>(), parsed)) << doc["dataDate"];
  EXPECT_EQ(PlayerFirestoreData::ParseDate(""), engine::DateTimeOffset::MinValue());
  // The first sign-in found no cloud copy and uploaded this one.
  EXPECT_EQ(CloudCopy().value("localid", ""), doc["localid"].get<std::string>());
}

TEST_F(CloudDocumentTest, ARoundTripRestoresWhatWasSavedAndAMissingKeyKeepsTheLocalValue) {
  ASSERT_TRUE(Boot());
  GameManager* gm = GameManager::Instance();
  gm->playerData->AddExperience(40);
  SaveUtils::SetBool("Tutorial_KivEndLevel2", true);
  SaveUtils::SetBool("Tutorial_KivTask", true);
  RewardBoxManager::Instance().rewardItemDic[MergeLevelType::mainLine] = {"Desserts_1"};
  BookSaveSystem::Instance()->SaveData("Desserts_3", MergeItemDiscoveryState::Discovered);
  const engine::DateTimeOffset monthly = engine::DateTimeOffset::UtcNow();
  PlayerData::BuyMonthlyCardTime() = monthly;
  ordered_json saved = PlayerFirestoreData::LocalDocument();
  ASSERT_EQ(saved["BuyMonthlyTime"], PlayerFirestoreData::DateText(monthly));
  saved["BuyMonthlyTime"] = "";  // as a device that never bought one writes it

  // Play on, then take the saved copy back.
  ASSERT_TRUE(Currencies::Spend(CurrencyID::Coins, 30, "test"));
  gm->playerData->AddExperience(100);
  SaveUtils::SetBool("Tutorial_KivEndLevel2", false);
  RewardBoxManager::Instance().rewardItemDic.clear();
  BookSaveSystem::Instance()->SaveData("Desserts_3", MergeItemDiscoveryState::Unlock);
  PlayerData::BuyEnergyTime() = engine::DateTimeOffset::UtcNow();
  std::string error;
  auto record = PlayerFirestoreData::Parse(saved.dump(), error);
  ASSERT_TRUE(record) << error;
  // Through the replace, which reloads every system from what was applied.
  CloudSystem::Instance()->TryChangeLocalDataFromFirestore(record);
  ASSERT_TRUE(RestoreDone());
  gm = GameManager::Instance();
  EXPECT_EQ(gm->playerData->Experience, 40);
  EXPECT_EQ(Currencies::Coins(), 100);
  EXPECT_TRUE(SaveUtils::GetBool("Tutorial_KivEndLevel2", false));
  EXPECT_EQ(RewardBoxManager::Instance().rewardItemDic[MergeLevelType::mainLine],
            std::vector<std::string>{"Desserts_1"});
  EXPECT_EQ(BookSaveSystem::Instance()->StateOf("Desserts_3"), MergeItemDiscoveryState::Discovered);
  EXPECT_EQ(PlayerFirestoreData::DateText(PlayerData::BuyMonthlyCardTime()), PlayerFirestoreData::DateText(monthly))
      << "\"\" keeps the local date";
  EXPECT_EQ(PlayerData::BuyEnergyTime(), engine::DateTimeOffset::MinValue()) << "the minimum date's text is a date";

  // A document without "Experience", without tutorial flags and without the wallet keeps them.
  gm->playerData->AddExperience(7);
  for (const char* k : {"Experience", "Tutorial_KivTask", "Tutorial_KivEndLevel2", "currencies", "playerName"})
    saved.erase(k);
  record = PlayerFirestoreData::Parse(saved.dump(), error);
  ASSERT_TRUE(record) << error;
  ASSERT_TRUE(Currencies::Spend(CurrencyID::Coins, 10, "test"));
  const std::string name = PlayerData::GetLocalPlayerName();
  CloudSystem::Instance()->TryChangeLocalDataFromFirestore(record);
  ASSERT_TRUE(RestoreDone());
  EXPECT_EQ(gm->playerData->Experience, 47);
  EXPECT_TRUE(SaveUtils::GetBool("Tutorial_KivTask", false));
  EXPECT_TRUE(SaveUtils::GetBool("Tutorial_KivEndLevel2", false));
  EXPECT_EQ(Currencies::Coins(), 90);
  EXPECT_EQ(PlayerData::GetLocalPlayerName(), name);

  // What was applied is what the next start finds.
  Restart();
  ASSERT_TRUE(Boot());
  EXPECT_EQ(GameManager::Instance()->playerData->Experience, 47);
  EXPECT_EQ(RewardBoxManager::Instance().rewardItemDic[MergeLevelType::mainLine],
            std::vector<std::string>{"Desserts_1"});
}

// Reading is all or nothing: a document with one value of the wrong kind is no document at all;
// values in their text forms are the same values.
TEST(CloudDocumentParseTest, ADocumentReadsWholeOrNotAtAll) {
  struct Case {
    const char* text;
    bool reads;
  };
  const Case cases[] = {
      {"", false},
      {"[1,2]", false},
      {R"({"Experience": 12)", false},
      {R"({"Experience": "twelve"})", false},
      {R"({"Experience": 1.5})", false},
      {R"({"needDownload": "maybe"})", false},
      {R"({"currencies": [1]})", false},
      {R"({"mainLineTask": "not json"})", false},
      {R"({"Experience": "12", "needDownload": "TRUE", "IsMusicOn": 0, "mainLineTask": "{\"level\":3}"})", true},
      {R"({"someLaterKey": [1], "Experience": 5})", true},
  };
  for (const Case& c : cases) {
    std::string error;
    auto r = PlayerFirestoreData::Parse(c.text, error);
    EXPECT_EQ(r != nullptr, c.reads) << c.text << ": " << error;
    if (!r) EXPECT_FALSE(error.empty()) << c.text;
  }
  std::string error;
  auto r = PlayerFirestoreData::Parse(cases[8].text, error);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Experience(), 12);
  EXPECT_TRUE(r->needDownload());
  EXPECT_EQ(r->fields["IsMusicOn"], false);
  EXPECT_EQ(r->fields["mainLineTask"]["level"], 3);
}

}  // namespace
}  // namespace kastel::test
