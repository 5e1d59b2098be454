/*
 * Tests the discovery book, which holds a state per item in memory and as a JSON record under a
 * BookMap_ key. Records go in through SaveData, a first sighting, a cloud document or raw text,
 * and the tests compare the dictionary with the saved text. An item goes from unseen to Unlock,
 * when its reward can be claimed, and then to Discovered. The collection scripts must be
 * registered and installed before the book is used, and again after a restart.
 */
#include <gtest/gtest.h>

#include "game/BoardHooks.h"
#include "game/GameManager.h"
#include "progress/collection/BookSaveSystem.h"
#include "progress/collection/CollectionSetup.h"
#include "sdk/SaveUtils.h"
#include "src/progress/ProgressTestSupport.h"

namespace kastel::test {
namespace {

using S = MergeItemDiscoveryState;

class BookTest : public ProgressTest {
 protected:
  void SetUp() override {
    ProgressTest::SetUp();
    CollectionSetup::RegisterScripts();
    CollectionSetup::Install();
    // The item definition reads the book through the board's door, as at start-up.
  }
  // Fetched on each call, so after RestartAll a test reaches the current instance and not a
  // pointer from before it.
  BookSaveSystem& book() { return *BookSaveSystem::Instance(); }
  static std::string Record(const std::string& name) { return SaveUtils::GetString("BookMap_" + name, ""); }
};

TEST_F(BookTest, LoadReadsEachRecordByItsPrefabMemberAndSkipsBadOnes) {
  // The key is the item name the record is stored under, and loadsAs is the entry it should
  // produce: the record under Desserts_2 names Candy_1 and loads as Candy_1. A null error means
  // the log is not checked for that case.
  struct Case {
    const char* key;
    const char* text;
    const char* loadsAs;  // null: nothing loaded
    S state;
    const char* error;
  } cases[] = {
      {"Desserts_1", R"({"prefab":"Desserts_1","state":"unlock"})", "Desserts_1", S::Unlock, nullptr},
      {"Desserts_2", R"({"prefab":"Candy_1","state":"discovered"})", "Candy_1", S::Discovered, nullptr},
      {"Desserts_3", R"({"prefab":"Desserts_3","state":"undiscovered"})", "Desserts_3", S::Undiscovered, nullptr},
      {"Desserts_4", R"({"prefab":"Desserts_4","state":"seen"})", "Desserts_4", S::NONE, "无法解析seen"},
      {"Desserts_5", R"({"state":"unlock"})", nullptr, S::NONE, nullptr},
      {"Desserts_6", R"({"prefab":"","state":"unlock"})", nullptr, S::NONE, nullptr},
      {"Desserts_7", R"({"prefab":"Desserts_7"})", nullptr, S::NONE, nullptr},
      {"Desserts_8", "not json", nullptr, S::NONE, nullptr},
      {"Candy_2", "null", nullptr, S::NONE, nullptr},
  };
  for (auto& c : cases) SaveUtils::SetString(std::string("BookMap_") + c.key, c.text);
  ErrorLog errors;
  book().LoadData();
  size_t loaded = 0;
  for (auto& c : cases) {
    if (c.error) EXPECT_EQ(errors.Count(c.error), 1) << c.key;
    if (!c.loadsAs) {
      EXPECT_FALSE(book().prefabDataDict.ContainsKey(c.key)) << c.key;
      continue;
    }
    ++loaded;
    const BookSaveData* e = book().prefabDataDict.Find(c.loadsAs);
    ASSERT_NE(e, nullptr) << c.key;
    EXPECT_EQ(e->state, c.state) << c.key;
  }
  // Four cases load, so the size must be 4. This catches extra entries that the loop does not look
  // for, such as one under an empty name or under Desserts_2.
  EXPECT_EQ(book().prefabDataDict.size(), loaded);
  // The item read through its definition; NONE is what an unreadable state leaves.
  EXPECT_EQ(Def("Desserts_1")->m_discoveryState(), S::Unlock);
  EXPECT_EQ(Def("Fruit_1")->m_discoveryState(), S::Undiscovered);
}

// Both records name Candy_1. The one stored under Desserts_1 is read first, so its Unlock stays
// even though the later record says Discovered; the later one is only logged as an error.
TEST_F(BookTest, ARepeatedPrefabKeepsTheFirstRecordInTableOrder) {
  SaveUtils::SetString("BookMap_Desserts_1", R"({"prefab":"Candy_1","state":"unlock"})");
  SaveUtils::SetString("BookMap_Candy_1", R"({"prefab":"Candy_1","state":"discovered"})");
  ErrorLog errors;
  book().LoadData();
  EXPECT_EQ(book().StateOf("Candy_1"), S::Unlock);
  EXPECT_EQ(errors.Count("BookSaveSystem LoadData has sameCandy_1"), 1);
}

TEST_F(BookTest, AnEmptyCatalogueLeavesTheBookAsItWas) {
  book().SaveData("Desserts_1", S::Discovered);
  // LoadData needs the catalogue to know its items. With none it must stop before it drops the
  // entries already in memory.
  ClearCatalogue();
  ErrorLog errors;
  book().LoadData();
  EXPECT_EQ(errors.Count("MergeItemDefinition.TotalDefinitionsDict is empty"), 1);
  EXPECT_EQ(book().StateOf("Desserts_1"), S::Discovered);
}

TEST_F(BookTest, SaveWritesOnlySeenAndClaimedStatesAndSurvivesARestart) {
  for (S s : {S::NONE, S::Undiscovered}) {
    book().SaveData("Desserts_1", s);
    EXPECT_TRUE(book().prefabDataDict.empty());
    EXPECT_FALSE(SaveUtils::HasKey("BookMap_Desserts_1"));
  }
  book().SaveData("Desserts_1", S::Unlock);
  book().SaveData("Candy_3", S::Discovered);
  EXPECT_EQ(Record("Desserts_1"), R"({"prefab":"Desserts_1","state":"unlock"})");
  EXPECT_EQ(Record("Candy_3"), R"({"prefab":"Candy_3","state":"discovered"})");
  // The restart empties memory but keeps the saves, so the states checked below can only come from
  // the written records.
  RestartAll();
  CollectionSetup::RegisterScripts();
  CollectionSetup::Install();
  book().LoadData();
  EXPECT_EQ(book().StateOf("Desserts_1"), S::Unlock);
  EXPECT_EQ(book().StateOf("Candy_3"), S::Discovered);
}

TEST_F(BookTest, FirstAppearanceMakesAnItemClaimableOnce) {
  GameManager* gm = GameManager::Instance();
  EXPECT_TRUE(gm->TryNewDiscoveryItem("Fruit_2"));
  EXPECT_EQ(book().StateOf("Fruit_2"), S::Unlock);
  EXPECT_EQ(Record("Fruit_2"), R"({"prefab":"Fruit_2","state":"unlock"})");
  // Seen again, claimed, or not an item: nothing changes.
  EXPECT_FALSE(gm->TryNewDiscoveryItem("Fruit_2"));
  // A claimed item must not fall back to Unlock when seen again, or its reward could be claimed a
  // second time.
  book().SaveData("Fruit_3", S::Discovered);
  EXPECT_FALSE(gm->TryNewDiscoveryItem("Fruit_3"));
  EXPECT_EQ(book().StateOf("Fruit_3"), S::Discovered);
  EXPECT_FALSE(gm->TryNewDiscoveryItem("NoSuchItem"));
  EXPECT_FALSE(SaveUtils::HasKey("BookMap_NoSuchItem"));
  // An unreadable record counts as not seen.
  SaveUtils::SetString("BookMap_Fruit_4", R"({"prefab":"Fruit_4","state":"??"})");
  book().LoadData();
  EXPECT_TRUE(gm->TryNewDiscoveryItem("Fruit_4"));
}

TEST_F(BookTest, TheCloudPairCarriesTheBookAndReplacesIt) {
  book().SaveData("Desserts_1", S::Unlock);
  book().SaveData("Candy_1", S::Discovered);
  auto out = book().GetSaveDataToFirestore();
  ASSERT_TRUE(out && out->isDict());
  EXPECT_EQ(out->dict()->size(), 2u);
  EXPECT_EQ(out->Get("Desserts_1")->i(), 2);
  EXPECT_EQ(out->Get("Candy_1")->i(), 3);

  // Restore on another device's book: Desserts_1 is claimed there, Candy_1 unknown, Fruit_1 new.
  auto in = Json(R"({"Desserts_1":3,"Fruit_1":"2","Fruit_2":1,"NoSuchItem":3})");
  // Values may be numbers or numeric text: 3 moves Desserts_1 from Unlock to Discovered, and "2"
  // makes Fruit_1 claimable. The 1 for Fruit_2 creates no entry, and a name outside the catalogue
  // is ignored.
  book().SetSaveDataFromFirestore(in);
  EXPECT_EQ(book().StateOf("Desserts_1"), S::Discovered);
  EXPECT_EQ(Record("Desserts_1"), R"({"prefab":"Desserts_1","state":"discovered"})");
  EXPECT_EQ(book().StateOf("Fruit_1"), S::Unlock);
  // The document replaces the book instead of merging with it: Candy_1 was claimed here but is
  // absent there, so both its record and its state go.
  EXPECT_FALSE(SaveUtils::HasKey("BookMap_Candy_1"));
  EXPECT_EQ(book().StateOf("Candy_1"), S::Undiscovered);
  EXPECT_FALSE(book().prefabDataDict.ContainsKey("Fruit_2"));
  EXPECT_FALSE(SaveUtils::HasKey("BookMap_NoSuchItem"));
  // A missing document changes nothing.
  book().SetSaveDataFromFirestore(nullptr);
  EXPECT_EQ(book().StateOf("Fruit_1"), S::Unlock);
}

}  // namespace
}  // namespace kastel::test
