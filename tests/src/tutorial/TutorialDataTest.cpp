// The shipped tutorials: what each step points at is there on a fresh profile: panels and their
// controls, board cells and their items, texts and pictures.
#include <fstream>
#include <map>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "board/model/MergeItemData.h"
#include "board/model/MergeLevelManager.h"
#include "board/model/MergeMapData.h"
#include "core/AssetSystem.h"
#include "core/GameTerms.h"
#include "engine/Transform.h"
#include "src/game/GameTestSupport.h"
#include "tutorial/UI_TutorData.h"
#include "tutorial/actions/GameActionManager.h"

namespace kastel::test {
namespace {

using namespace TorvelCore;
using nlohmann::json;

// Parses the guide file straight from the default assets, so a missing or malformed file makes
// json::parse throw and fails the test. Init() runs on the parsed data before any step is read, as
// the fixture tutorials in TutorialRunTest do it.
std::shared_ptr<UI_TutorData> Shipped() {
  std::ifstream f(std::string(KASTEL_DEFAULT_ASSETS) + "/data/UI_TutorData.json");
  auto data = UI_TutorData::FromJson(json::parse(f));
  data->Init();
  return data;
}

class TutorialDataTest : public BootedGameTest {
 protected:
  // Set in the constructor because BootGame() runs later, in the test body: the game must boot as
  // for a player who has seen no tutorial.
  TutorialDataTest() { tutorialsSeen_ = false; }
};

// Each step's target exists where the step looks for it, with the shipped prefabs and a fresh board.
TEST_F(TutorialDataTest, EveryStepFindsWhatItPointsAt) {
  ASSERT_TRUE(BootGame());
  auto data = Shipped();
  engine::GameObject* holder = engine::GameObject::Create("holder", true);
  std::map<std::string, engine::Transform*> panels;
  // Instantiates each panel once and keeps its transform for later steps. A failed load is kept as
  // null too, so it isn't retried and every step naming that panel reports it.
  auto panel = [&](const std::string& name) -> engine::Transform* {
    if (!panels.count(name)) {
      engine::GameObject* go = AssetSystem::Instance()->Instantiate(name, holder->transform());
      panels[name] = go ? go->transform() : nullptr;
    }
    return panels[name];
  };
  // The first board's cells on a fresh profile, by what the guide asks of them.
  MergeMapData* map = MergeLevelManager::Instance().CurrentMapData;
  // Stops here because the item lookup below dereferences the map unchecked.
  ASSERT_NE(map, nullptr);
  // An absent cell and a null item both give an empty string. Two empty cells therefore compare
  // equal, which is why the drag check first wants its start cell filled.
  auto item = [&](Vector2Int c) {
    auto it = map->itemDataDict.find(c);
    return it == map->itemDataDict.end() || !it->second ? std::string() : it->second->PrefabName;
  };
  // A step without a dialog passes. A term that comes back as its own key counts as missing text.
  // The ASSERT leaves only this lambda, so the remaining checks of the step still run.
  auto dialog = [&](const std::shared_ptr<UI_TutorDialog>& d, const std::string& where) {
    if (!d) return;
    ASSERT_TRUE(d->UseTranslate) << where;
    EXPECT_NE(GameTerms::Get(d->StrLanguageKey), d->StrLanguageKey) << where << ": no English text";
  };
  // An empty prefab name means the step shows no pointer, which is allowed.
  auto pointer = [&](const std::string& prefab, const std::string& where) {
    if (prefab.empty()) return;
    engine::GameObject* go = AssetSystem::Instance()->Instantiate(prefab, holder->transform());
    EXPECT_NE(go, nullptr) << where << ": pointer " << prefab;
  };
  auto action = [&](const std::string& description, const std::string& where) {
    if (description.empty()) return;
    EXPECT_NE(GameActionManager::Instance()->GetActionByDescription(description), nullptr)
        << where << ": " << description;
  };
  for (const auto& t : data->dataList_) {
    for (int32_t i = 0; i < t->GetDataCount(); ++i) {
      const std::string where = t->Name + " step " + std::to_string(i);
      UI_TutorAtomBaseData* s = t->GetDataByIndex(i);
      // The kind of step decides the checks. A kind not named in this chain, such as a start or
      // end step, matches no branch and passes unchecked, as would a null step.
      if (auto* touch = dynamic_cast<UI_TutorTouchUIObjet*>(s)) {
        engine::Transform* root = panel(touch->WindowName_);
        ASSERT_NE(root, nullptr) << where << ": panel " << touch->WindowName_;
        // With ePath the control is looked up by its path from the panel root, otherwise by name
        // at any depth. The failure message prints both fields, since either may be the one in
        // use.
        engine::Transform* control = touch->mControlFindType_ == ControlFindType::ePath
                                         ? TutorGeometry::FindPath(root, touch->ControlPath_)
                                         : TutorGeometry::FindDeep(root, touch->ControlName_);
        EXPECT_NE(control, nullptr) << where << ": " << touch->ControlName_ << touch->ControlPath_;
        dialog(touch->DialogInfo, where);
        pointer(touch->prefabShowObject_, where);
        action(touch->MaskImageEnterAction_, where);
        action(touch->MaskImageOutAction_, where);
      } else if (auto* menu = dynamic_cast<UI_TutorTouchMenuBtnObjet*>(s)) {
        engine::Transform* root = panel("UI_MainMenu");
        ASSERT_NE(root, nullptr);
        EXPECT_NE(TutorGeometry::FindPath(root, menu->ControlPath_), nullptr) << where << ": " << menu->ControlPath_;
        // Valid indices are 0 to 4, so 5 already fails.
        EXPECT_TRUE(menu->MenuIndex_ >= 0 && menu->MenuIndex_ < 5) << where;
        dialog(menu->DialogInfo, where);
        pointer(menu->prefabShowObject_, where);
      } else if (auto* drag = dynamic_cast<UI_TutorMergeDrag*>(s)) {
        EXPECT_FALSE(item(drag->DragStartPos).empty()) << where;
        // A merge needs the same item on both cells, as with Desserts_1 at (2, 7) and (3, 7). A
        // drag to the bag has no second item to compare.
        if (!drag->DragToBag) EXPECT_EQ(item(drag->DragStartPos), item(drag->DragEndPos)) << where << ": a merge";
        dialog(drag->DialogInfo, where);
        pointer(drag->prefabShowObject_, where);
      } else if (auto* tap = dynamic_cast<UI_TutorMergeClick*>(s)) {
        // The guide's producer: the one the board scripts during a tutorial.
        EXPECT_EQ(item(tap->ClickMapPos), "Blender_4") << where;
        dialog(tap->DialogInfo, where);
        pointer(tap->prefabShowObject_, where);
      } else if (auto* delay = dynamic_cast<UI_TutorDelayTime*>(s)) {
        dialog(delay->DialogInfo, where);
      }
    }
  }
}

}  // namespace
}  // namespace kastel::test
