#include "BoardTestSupport.h"
#include "board/model/BoardModelSetup.h"
#include "game/BoardHooks.h"
#include "game/GameConfig.h"

namespace kastel::test {
namespace {

class SetupTest : public BoardTest {};

// The start-up load of the game core fills the board from the shipped configuration asset.
TEST_F(SetupTest, TheConfigurationLoadBuildsTheBoards) {
  BoardModelSetup::Install();
  InstallServices();  // the test's own battle pass, tutorial and order level again
  auto* host = engine::GameObject::Create("load-host")->AddComponent<engine::MonoBehaviour>();
  engine::Coroutine c = host->StartCoroutine(GameConfig::LoadAllConfig());
  ASSERT_TRUE(RunUntil([&] { return !c.running(); }, 30.0));
  EXPECT_GT(MergeItemDefinition::TotalDefinitionsDict().size(), 50u);
  EXPECT_EQ(MergeLevelManager::Instance().totalMapDataDict.size(), 25u);
  EXPECT_FALSE(LootTable::LootTableDic().empty());
  EXPECT_EQ(StorageDefinition::MaxGridNum(), 40);
  ASSERT_TRUE(MergeLevelManager::Instance().ChangeMergeLevelByDungeonType(MergeLevelType::mainLine));
  EXPECT_TRUE(BoardHooks::Get().saveCurrentMap());
  EXPECT_FALSE(BoardHooks::Get().savedMainBoard().empty());
}

}  // namespace
}  // namespace kastel::test
