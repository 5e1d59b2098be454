#include <map>
#include <string>

#include <gtest/gtest.h>

#include "GameTestSupport.h"
#include "engine/prefab/Prefab.h"
#include "startup/GameBoot.h"
#include "tutorial/TutorialSetup.h"
#include "tutorial/actions/GameActionManager.h"
#include "ui/UIPanelBase.h"
#include "ui/UI_Base.h"

namespace kastel::test {
namespace {

using TorvelCore::GameActionManager;
using TorvelCore::UI_Base;

// Panels that show and leave without a sequence of the list, and why.
const std::map<std::string, std::string> kNoSequence = {
    {"UIPanel_Loading", "the game's first picture, shown whole at once"},
    {"UIPanel_TopNoticeBar", "slides itself in and out in code"},
    {"UI_PagePlay_Slider", "a bar of the play page that slides in code"},
    {"UI_TextTip", "floats up and fades in code"},
    {"UI_TopResource", "the resident top bar, never opened or closed"},
    {"UIPanel_TestMap", "the map editor"},
    {"UIPanel_Test", "a fixture of the panel tests"},
    {"UIPanel_TestBase", "a fixture of the panel tests"},
    {"UIPanel_TestTip", "a fixture of the panel tests"},
};

// Main-menu pages move with the pager, and the shop page's sections and cells are parts of it.
bool PartOfAPage(const std::string& key) {
  return key.rfind("Page_", 0) == 0 || key.rfind("UI_Shop_", 0) == 0;
}

std::string PathOf(const engine::GameObject* go, const engine::GameObject* root) {
  std::string path;
  for (const engine::Transform* t = go->transform(); t && t->gameObject() != root; t = t->parent())
    path = t->gameObject()->name() + (path.empty() ? "" : "/" + path);
  return path.empty() ? "(root)" : path;
}

class PanelActionsWalkTest : public GameTest {};

// Every description a prefab names is in the shipped action list and can act on its element
// (a fade needs a CanvasGroup there), and every panel prefab names an enter and an out sequence.
TEST_F(PanelActionsWalkTest, EveryPanelNamesSequencesTheListHolds) {
  TutorialSetup::Install();
  GameActionManager::InitWhenEngineStart();
  GameActionManager* registry = GameActionManager::Instance();
  ASSERT_FALSE(registry->GetAllActionsDescription().empty()) << "the action list did not load";
  GameBoot::RegisterScripts();
  engine::PrefabLoader::ClearCache();
  for (const std::string& key : engine::PrefabLoader::AllKeys()) {
    std::string error;
    engine::GameObject* go = engine::PrefabLoader::Instantiate(key, nullptr, &error);
    if (!go) {
      ADD_FAILURE() << key << ": " << error;  // a prefab that does not build escapes the walk
      continue;
    }
    bool enters = false, leaves = false;
    for (UI_Base* ui : go->GetComponentsInChildren<UI_Base>(true)) {
      for (const std::string* d : {&ui->enterActionDescription_, &ui->outActionDescription_}) {
        if (d->empty()) continue;
        TorvelCore::GameAction* action = registry->GetActionByDescription(*d);
        EXPECT_NE(action, nullptr) << key << " " << PathOf(ui->gameObject(), go) << ": \"" << *d
                                   << "\" is not in the action list";
        if (action && action->m_Action)
          EXPECT_TRUE(action->m_Action->IsApplyToCreate(ui->gameObject()))
              << key << " " << PathOf(ui->gameObject(), go) << ": \"" << *d
              << "\" cannot act there (a fade needs a CanvasGroup)";
      }
      enters |= !ui->enterActionDescription_.empty();
      leaves |= !ui->outActionDescription_.empty();
    }
    if (go->GetComponent<UIPanelBase>() && !kNoSequence.count(key) && !PartOfAPage(key)) {
      EXPECT_TRUE(enters) << key << ": a panel without an enter sequence (see assets/data/GameActions.md)";
      EXPECT_TRUE(leaves) << key << ": a panel without an out sequence (see assets/data/GameActions.md)";
    }
    engine::Object::DestroyImmediate(go);
  }
}

}  // namespace
}  // namespace kastel::test
