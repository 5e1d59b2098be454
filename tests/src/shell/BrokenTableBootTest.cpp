// The whole game booted over a shipped table cut short, as a broken download or a slip of the
// pen leaves it: the log names the table once instead of burying it under what follows from it.
#include "ShellTestSupport.h"
#include "engine/assets/Assets.h"
#include "game/GameConfig.h"

namespace kastel::test {
namespace {

class BrokenTableBootTest : public ShellTest {};

TEST_F(BrokenTableBootTest, ACutItemTableIsNamedOnceAndNotFollowedByAFlood) {
  auto h = engine::assets::Loader::LoadAssetAsync<ConfigSO>(GameConfig::kAssetKey);
  h.WaitForCompletion();
  ASSERT_TRUE(h.SharedResult());
  auto so = std::make_shared<ConfigSO>(*h.SharedResult());
  std::string& items = so->configDict["MergeObjectConfig"];
  ASSERT_GT(items.size(), 1000u);
  items.resize(items.size() / 2);
  GameConfig::configSO() = so;
  GameBoot::Start();
  RunUntil([] { return GameLoader::IsLoadingFinish; }, 60, 1.0 / 30.0);
  RunFrames(60);
  const auto errors = RealErrors();
  int naming = 0;
  for (const auto& e : errors)
    if (e.find("table MergeObjectConfig is not valid JSON") != std::string::npos) ++naming;
  EXPECT_EQ(naming, 1);
  EXPECT_LE(errors.size(), 3u) << [&] {
    std::string all;
    for (size_t i = 0; i < errors.size() && i < 40; ++i) all += errors[i].substr(0, 160) + "\n";
    return std::to_string(errors.size()) + " errors, the first:\n" + all;
  }();
}

TEST_F(BrokenTableBootTest, ATableSavedWithAByteOrderMarkReadsAsWithout) {
  auto h = engine::assets::Loader::LoadAssetAsync<ConfigSO>(GameConfig::kAssetKey);
  h.WaitForCompletion();
  ASSERT_TRUE(h.SharedResult());
  auto so = std::make_shared<ConfigSO>(*h.SharedResult());
  for (const char* table : {"MergeObjectConfig", "MergeShopNormal"}) so->configDict[table].insert(0, "\xEF\xBB\xBF");
  GameConfig::configSO() = so;
  GameBoot::Start();
  ASSERT_TRUE(RunUntil([] { return GameLoader::IsLoadingFinish; }, 60, 1.0 / 30.0));
  RunFrames(30);
  const auto errors = RealErrors();
  EXPECT_TRUE(errors.empty()) << errors.front();
  EXPECT_FALSE(GameConfig::GetConfig("MergeObjectConfig") == nullptr);
}

}  // namespace
}  // namespace kastel::test
