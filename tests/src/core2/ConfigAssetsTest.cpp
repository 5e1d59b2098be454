/*
 * Checks small configuration pieces and lookups that other code leans on. One test loads a data
 * asset through a catalogue written for it, one checks that the debug settings refuse every
 * configuration offered, and the last two cover a component found through its static accessor and
 * the script names that prefabs refer to. Only the first needs the assets folder.
 */
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "core/CoreComponents.h"
#include "core/CrossPromotionSystem.h"
#include "core/DebugSetting.h"
#include "core/ModuleConfig.h"
#include "core/PlayerMaxLevelSO.h"
#include "engine/GameObject.h"
#include "engine/assets/Assets.h"
#include "engine/prefab/Prefab.h"
#include "harness/Harness.h"

class ConfigAssetsTest : public kastel::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    std::ofstream(dir.path() + "/PlayerMaxLevelSO.json") << R"({"playeMaxLevel": 60})";
    std::ofstream(dir.path() + "/catalog.json")
        << R"({"entries": {"PlayerMaxLevelSO": {"type": "data", "path": "PlayerMaxLevelSO.json"}}})";
    // Both files are written before the loader is given the folder.
    engine::assets::Loader::SetAssetsFolder(dir.path());
  }
  kastel::test::TempDir dir;
};

TEST_F(ConfigAssetsTest, PlayerMaxLevelLoadsAsADataAsset) {
  auto m = engine::assets::Loader::LoadAssetAsync<PlayerMaxLevelSO>(PlayerMaxLevelSO::kAssetKey);
  ASSERT_NE(m.WaitForCompletion(), nullptr);
  EXPECT_EQ(m.Result()->playeMaxLevel, 60);
}

TEST(DebugSetting, NeverGivesADebugConfiguration) {
  // The flag is static, so it is reset first; finding it true afterwards shows that the call set
  // it.
  DebugSetting::IsInit = false;
  auto cfg = std::make_shared<SO_DebugConfig>();
  EXPECT_FALSE(DebugSetting::CanUseDebugConfig(cfg));
  // The pointer is passed by reference and emptied, so a caller that ignores the returned false
  // still has no configuration to use.
  EXPECT_EQ(cfg, nullptr);
  EXPECT_TRUE(DebugSetting::IsInit);
  auto map = std::make_shared<SO_DebugMap>();
  EXPECT_FALSE(DebugSetting::CanUseDebugMap(map));
  EXPECT_EQ(map, nullptr);
  EXPECT_EQ(SO_DebugConfig{}.DebugCurrentVersion, "0.1.0");
  EXPECT_TRUE(Torvel::ModuleConfig::Config::enable_account_manager);
  EXPECT_FALSE(TorvelCore::GlobleConfig::IsShowGameProtoTypeActionInitLog());
}

class NeighbourServicesTest : public kastel::test::EngineTest {};

TEST_F(NeighbourServicesTest, CrossPromotionLookupCreatesNothing) {
  // Both lookups run before the component exists, and the second shows that the first did not
  // create one.
  EXPECT_EQ(CrossPromotionSystem::Instance(), nullptr);
  EXPECT_EQ(engine::FindObjectOfType<CrossPromotionSystem>(), nullptr);
  auto* go = engine::GameObject::Create("promo");
  auto* promo = go->AddComponent<CrossPromotionSystem>();
  EXPECT_EQ(CrossPromotionSystem::Instance(), promo);
  EXPECT_FALSE(promo->IsShowingResumePromotion());
  promo->set_IsShowingResumePromotion(true);
  // Read back through Instance() to show that it reaches the same object's state.
  EXPECT_TRUE(CrossPromotionSystem::Instance()->IsShowingResumePromotion());
}

TEST_F(NeighbourServicesTest, LabelComponentsAreRegisteredForPrefabs) {
  // Find is asked only after registration, since the names are looked up in the registry.
  core::RegisterCoreComponents();
  for (const char* name : {"LanguageChangeFIx", "TMPFontDynamicSet", "AudioButtonComponent"})
    EXPECT_NE(engine::ScriptRegistry::Find(name), nullptr) << name;
  EXPECT_NE(engine::ScriptRegistry::Find("LanguageChangeFIx")->FindField("IsFixLine"), nullptr);
}
