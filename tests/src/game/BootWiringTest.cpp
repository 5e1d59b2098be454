#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GameTestSupport.h"
#include "board/model/MergeLevelManager.h"
#include "board/model/RewardBoxManager.h"
#include "board/panels/BoardPanelLinks.h"
#include "core/StartupSteps.h"
#include "engine/Debug.h"
#include "game/GameLoader.h"
#include "game/GameManager.h"
#include "game/RewardKinds.h"
#include "progress/TaskGoalsDefinition.h"
#include "progress/TaskGoalsManager.h"
#include "shell/ShellNeighbours.h"
#include "startup/GameBoot.h"
#include "startup/SlotCatalogue.h"

namespace kastel::test {
namespace {

// The subsystems built so far. Whoever builds one adds it here and fills its slots at start-up.
// An owner named "x/part" is a piece of subsystem x that is built on its own.
const std::set<std::string> kBuilt = {"core",
                                      "sdk",
                                      "ui",
                                      "game",
                                      "board",
                                      "board/view",
                                      "board/play",
                                      "board/panels",
                                      "progress",
                                      "tutorial",
                                      "tutorial/guide",
                                      "shell/menu",
                                      "collection book",
                                      "cloud save",
                                      "progress/daily",
                                      "progress/dungeon",
                                      "shop/stock",
                                      "shop/billing",
                                      "shop/page",
                                      "progress/branch",
                                      "promo",
                                      "shop/ads",
                                      "social",
                                      "events/festival",
                                      "shop/offers",
                                      "events",
                                      "shell/settings"};

// Interfaces declared with KASTEL_SLOTS or KASTEL_STATIC_SLOTS anywhere in src/, by the name they
// declare.
std::set<std::string> DeclaredInterfaces() {
  std::set<std::string> names;
  const std::regex decl(R"(KASTEL_(?:STATIC_)?SLOTS\(([A-Za-z_:]+),)");
  for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(KASTEL_TESTS_DIR) + "/../src")) {
    if (entry.path().extension() != ".h" || entry.path().filename() == "Slots.h") continue;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    std::string body = text.str();
    for (std::sregex_iterator it(body.begin(), body.end(), decl), end; it != end; ++it) names.insert((*it)[1]);
  }
  return names;
}

class BootWiringTest : public GameTest {};

// After a full start-up on a fresh profile, a slot (and a named step) is filled exactly when its
// owner is built: an owner that forgot a slot, or a slot filled by someone who does not own it,
// fails here. The rows come from the interfaces' own slot lists.
TEST_F(BootWiringTest, EverySlotOfABuiltOwnerIsFilledAndOnlyThose) {
  GameBoot::Start();
  ASSERT_TRUE(RunUntil([] { return GameLoader::IsLoadingFinish; }, 60, 1.0 / 30.0));
  std::set<std::string> walked;
  size_t rows = 0;
  auto check = [&](const core::SlotView& s) {
    ++rows;
    walked.insert(s.interfaceName);
    bool built = kBuilt.count(s.owner) > 0;
    EXPECT_EQ(s.filled, built) << s.interfaceName << "." << s.name << " (owner " << s.owner
                               << (built ? ", built)" : ", not built yet)");
  };
  SlotCatalogue::ForEachSlot(check);
  // A declared step is run by name in its fixed place: one that nothing registers would be skipped
  // without a word, so every declared step must be registered whoever owns it.
  SlotCatalogue::ForEachStep([&](const core::SlotView& s) {
    ++rows;
    walked.insert(s.interfaceName);
    EXPECT_TRUE(s.filled) << "start-up step " << s.name << " (owner " << s.owner << ") is declared but not registered";
  });
  EXPECT_GT(rows, 200u);
  walked.erase("StartupSteps");
  EXPECT_EQ(walked, DeclaredInterfaces()) << "an interface declared with KASTEL_SLOTS is missing from SlotCatalogue";
  // Each reward kind is registered by its owner's install.
  std::map<std::string, std::string> kinds;
  for (auto& [kind, owner] : RewardKinds::Registered()) kinds[kind] = owner;
  for (auto [kind, owner] : {std::pair{"coins", "game"},
                             {"needle", "game"},
                             {"love", "progress/dungeon"},
                             {"subexp", "progress/branch"},
                             {"points", "progress/branch"},
                             {"mail_weeklycard", "shop/page"},
                             {"mail_battlepass", "shop/offers"},
                             {"mail_cyclegift3", "events"},
                             {"mail_cyclegift", "events"}})
    EXPECT_EQ(kinds[kind], owner) << kind;
}

// A slot called while unset answers its neutral value and says so once, by name.
TEST_F(BootWiringTest, AnUnsetSlotLogsItsNameOnceAndAnswersNeutral) {
  std::vector<std::string> lines;
  auto sub =
      engine::Debug::logMessageReceived().Add([&](engine::LogType, const std::string& m) { lines.push_back(m); });
  ShellNeighbours links;
  EXPECT_EQ(links.curLevelIndex(), 1);
  EXPECT_EQ(links.curLevelIndex(), 1);
  size_t said = 0;
  for (auto& l : lines) said += l.find("ShellNeighbours.curLevelIndex is not filled") != std::string::npos;
  EXPECT_EQ(said, 1u);
  links.curLevelIndex = [] { return 4; };
  EXPECT_EQ(links.curLevelIndex(), 4);
}

// The loader says what it waits for: on a fresh profile the sign-in answers "NeedCheckCloudData" and
// the account check waits for the step that answer hands it to.
TEST_F(BootWiringTest, TheLoaderLogsWhatItWaitsFor) {
  std::vector<std::string> lines;
  auto sub =
      engine::Debug::logMessageReceived().Add([&](engine::LogType, const std::string& m) { lines.push_back(m); });
  GameBoot::Start();
  ASSERT_TRUE(RunUntil([] { return GameLoader::IsLoadingFinish; }, 60, 1.0 / 30.0));
  auto said = [&](const std::string& part) {
    for (auto& l : lines)
      if (l.find(part) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(said("[GameLoader] waiting for the asset catalogue"));
  EXPECT_TRUE(said("[GameLoader] waiting for the account check"));
}

// A granted board item reaches its board's reward box: item kinds are reward keys.
TEST_F(BootWiringTest, AGrantedBoardItemReachesTheRewardBox) {
  GameBoot::Start();
  ASSERT_TRUE(RunUntil([] { return GameLoader::IsLoadingFinish; }, 60, 1.0 / 30.0));
  GameManager::Instance()->GiveRewardItemNoAni({{"Desserts_1", 2}, {"NoSuchThing", 1}}, "mail", GameManager::kMainLine);
  EXPECT_EQ(RewardBoxManager::Instance().rewardItemDic[MergeLevelType::mainLine],
            (std::vector<std::string>{"Desserts_1", "Desserts_1"}));
}

// The board's finish button pays what the order's card shows, and only for an open order: a second
// filler of the same slot once replaced this with the raw table row, random rewards unpicked.
TEST_F(BootWiringTest, TheBoardsFinishButtonReadsOpenOrdersAsTheirCardsShowThem) {
  GameBoot::Start();
  ASSERT_TRUE(RunUntil([] { return GameLoader::IsLoadingFinish; }, 60, 1.0 / 30.0));
  const auto open = TaskGoalsManager::Instance()->leftTaskIdList;
  ASSERT_FALSE(open.empty());
  auto& links = BoardPanelLinks::Get();
  for (const auto& id : open) {
    PanelTaskDefinition def;
    ASSERT_TRUE(links.taskDefinition(id, def)) << id;
    auto shown = TaskGoalsDefinition::Find(id)->GetMyReward();
    ASSERT_EQ(def.rewardItemList.size(), shown.size()) << id;
    for (size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(def.rewardItemList[i].name, shown[i].name) << id;
  }
  // "3_2" pays a random reward ("Con_3") and is not open on a fresh profile.
  ASSERT_TRUE(TaskGoalsDefinition::Find("3_2"));
  EXPECT_TRUE(TaskGoalsDefinition::Find("3_2")->HasRandomReward());
  PanelTaskDefinition closed;
  EXPECT_FALSE(links.taskDefinition("3_2", closed));
}

}  // namespace
}  // namespace kastel::test
