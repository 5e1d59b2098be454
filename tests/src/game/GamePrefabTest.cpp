#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include "GameTestSupport.h"
#include "engine/prefab/Prefab.h"
#include "startup/GameBoot.h"

namespace kastel::test {
namespace {

class GamePrefabTest : public GameTest {};

// Every shipped prefab builds with the game's scripts: each script class is registered and each
// widget field finds its child (a missing one is an error naming the field).
TEST_F(GamePrefabTest, EveryShippedPrefabBuildsWithItsScripts) {
  GameBoot::RegisterScripts();
  engine::PrefabLoader::ClearCache();
  std::vector<std::string> keys = engine::PrefabLoader::AllKeys();
  ASSERT_FALSE(keys.empty());
  for (const std::string& key : keys) {
    std::string error;
    const engine::GameObject* tpl = engine::PrefabLoader::Load(key, &error);
    EXPECT_TRUE(tpl) << key << ": " << error;
    if (!tpl) continue;
    engine::GameObject* go = engine::PrefabLoader::Instantiate(key, nullptr, &error);
    EXPECT_TRUE(go) << key << ": " << error;
    if (go) engine::Object::DestroyImmediate(go);
  }
}

// Script classes are registered in one list before anything installs: an install that registers
// its own again (or in place of the list) shows here by name. The fixture registers nothing first,
// since most classes register once per process.
class ScriptListTest : public EngineTest {};

TEST_F(ScriptListTest, InstallsRegisterNoScripts) {
  // In a child process, so that the tests after this one in the same process find the registry whole.
  EXPECT_EXIT(
      {
        engine::ScriptRegistry::Clear();
        GameBoot::InstallSubsystems();
        for (const std::string& name : engine::ScriptRegistry::Names())
          std::fprintf(stderr, "registered by an install: %s\n", name.c_str());
        std::_Exit(engine::ScriptRegistry::Names().empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace kastel::test
