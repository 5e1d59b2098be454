/*
 * Runs tutorial actions described in JSON and checks what they do to live objects. A tree is
 * parsed into an action sequence, Run builds a tween from it for a target, and the tests step time
 * forward to sample position, scale, alpha, log lines and scene loads. Later tests load whole
 * action lists into the GameActionManager singleton, look them up by name or description, and
 * finally play them through a UI_Base panel. The manager, the UIActionRegistry hooks and the
 * assets folder are shared beyond a single test, so a list must be in place before the manager is
 * initialised, and the fixture resets the hooks and folder afterwards.
 */
#include <cmath>
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "engine/Transform.h"
#include "engine/assets/Assets.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "harness/Harness.h"
#include "tutorial/TutorialSetup.h"
#include "tutorial/actions/ActionKinds.h"
#include "tutorial/actions/GameActionManager.h"
#include "ui/UINeighbours.h"
#include "ui/UI_Base.h"

namespace kastel::test {
namespace {

using namespace TorvelCore;
using nlohmann::json;

// Parses a tree whose root must be a sequence and returns it under its concrete type. A root of
// another kind fails the expectation and yields null.
std::unique_ptr<ActionSequence> Seq(const json& j) {
  std::unique_ptr<ActionBase> a = GameActions::ActionFromJson(j);
  auto* s = dynamic_cast<ActionSequence*>(a.get());
  EXPECT_NE(s, nullptr);
  // Ownership moves from a to the returned pointer; without the release both would delete the same
  // object.
  a.release();
  return std::unique_ptr<ActionSequence>(s);
}

class ActionSequenceTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    go = engine::GameObject::Create("Target");
  }
  // The hooks and the loader's folder are static and would carry over into the next test.
  // RegistryTest points the loader at its own temporary folder, so the default has to be put back
  // here.
  void TearDown() override {
    UIActionRegistry::getActionSequence = nullptr;
    UIActionRegistry::getAllActionsDescription = nullptr;
    engine::assets::Loader::SetAssetsFolder(KASTEL_DEFAULT_ASSETS);
    EngineTest::TearDown();
  }
  engine::GameObject* go = nullptr;
};

// A sequence tree becomes one tween; each row samples the target at chosen times.
TEST_F(ActionSequenceTest, TreesBuildIntoOneTimeline) {
  // No duration is given, so the default of one second applies; that is why two appended children
  // make a cycle of 2.
  const json moveUp = {{"type", "Action_Transform_Move"}, {"position_", {0, 100, 0}}, {"easeType_", "Linear"}};
  const json grow = {{"type", "ActionScale"}, {"scale_", {2, 2, 1}}, {"relative_", false}, {"easeType_", "Linear"}};
  json growParallel = grow;
  growParallel["isParallel_"] = true;
  // Time 0 places the growth at the start of the sequence, beside the move. Both share one second,
  // so at 0.5 s y is 50 and the scale 1.5.
  growParallel["parallelTime_"] = 0;
  // A delay on a nested sequence counts towards its parent: 2 s of waiting plus 1 s of moving
  // gives a cycle of 3.
  json nestedDelayed = {{"type", "ActionSequence"}, {"delayTime_", 2}, {"tweenList_", {moveUp}}};
  struct Sample {
    double at;
    float y, scale;
  };
  struct Case {
    const char* what;
    json tree;
    float cycle;  // one cycle's length
    // Times count from the start of the run and must ascend, since the loop advances by the
    // difference between neighbours.
    std::vector<Sample> samples;
  };
  // In the loop row, 2.5 s is halfway through the third pass, so y is 50, and by 3.5 s the passes
  // are over and y stays at 100. The nested delay still holds y at 0 at 1.5 s, whereas the
  // top-level delay is ignored and y is already 50 at 0.5 s. An empty sequence still lasts 0.1 s.
  const Case cases[] = {
      {"append",
       {{"type", "ActionSequence"}, {"tweenList_", {moveUp, grow}}},
       2,
       {{0.5, 50, 1}, {1.5, 100, 1.5f}, {2.5, 100, 2}}},
      {"insert at a parallel time",
       {{"type", "ActionSequence"}, {"tweenList_", {moveUp, growParallel}}},
       1,
       {{0.5, 50, 1.5f}, {1.2, 100, 2}}},
      {"loops restart",
       {{"type", "ActionSequence"}, {"loopTime_", 3}, {"tweenList_", {moveUp}}},
       1,
       {{1.5, 50, 1}, {2.5, 50, 1}, {3.5, 100, 1}}},
      {"nested delay", {{"type", "ActionSequence"}, {"tweenList_", {nestedDelayed}}}, 3, {{1.5, 0, 1}, {2.5, 50, 1}}},
      {"top-level delay is not applied",
       {{"type", "ActionSequence"}, {"delayTime_", 2}, {"tweenList_", {moveUp}}},
       1,
       {{0.5, 50, 1}}},
      {"empty", {{"type", "ActionSequence"}}, 0.1f, {{0.05, 0, 1}}},
  };
  for (const auto& c : cases) {
    // The rows share one target, so it goes back to its rest state before the next tree is built
    // from it.
    go->transform()->set_localPosition({0, 0, 0});
    go->transform()->set_localScale({1, 1, 1});
    auto seq = Seq(c.tree);
    engine::tween::Tween t = seq->Run(go, nullptr);
    ASSERT_TRUE(t) << c.what;
    // Passing false leaves loops out: the row with three loops plays for 3 s but reports 1.
    EXPECT_NEAR(t.Duration(false), c.cycle, 1e-3) << c.what;
    double now = 0;
    for (const auto& s : c.samples) {
      // The append row advances by 0.5, 1 and 1 s. The tolerances leave room for one 0.01 s step,
      // in which a linear move covers 1 unit and the growth 0.01.
      Advance(s.at - now, 0.01);
      now = s.at;
      EXPECT_NEAR(go->transform()->localPosition().y, s.y, 1.5) << c.what << " at " << s.at;
      EXPECT_NEAR(go->transform()->localScale().x, s.scale, 0.03) << c.what << " at " << s.at;
    }
    // Some rows stop before their tween ends, such as the nested delay at 2.5 of 3 s. Left alive,
    // that tween would go on moving the target during the next row.
    engine::tween::KillAll();
  }
}

TEST_F(ActionSequenceTest, AppendedTweenStartsAfterTheLongestChild) {
  // Inserted at 0.5 s and lasting 2 s, this child ends at 2.5 s, well after the 1 s pause listed
  // before it.
  json longParallel = {{"type", "ActionScale"}, {"scale_", {3, 3, 1}}, {"relative_", false},
                       {"duration_", 2},        {"isParallel_", true}, {"parallelTime_", 0.5}};
  auto seq = Seq({{"type", "ActionSequence"},
                  {"tweenList_", {{{"type", "Action_Common_DelayTime"}, {"delayTime_", 1}}, longParallel}}});
  bool fired = false;
  engine::tween::Sequence tail = engine::tween::NewSequence();
  tail.AppendCallback([&] { fired = true; });
  // The tail is handed to Run, which places it after the latest end, 2.5 s, and not after the last
  // appended child at 1 s. The callback is therefore still waiting at 2.3 s and has fired by 2.7
  // s.
  engine::tween::Tween t = seq->Run(go, &tail);
  EXPECT_NEAR(t.Duration(false), 2.5f, 1e-3);
  Advance(2.3, 0.01);
  EXPECT_FALSE(fired);
  Advance(0.4, 0.01);
  EXPECT_TRUE(fired);
}

TEST_F(ActionSequenceTest, ValueKindsFollowTheirDirectionRules) {
  // Rotate at its defaults (relative, from): turned 90 further at build, back when it plays.
  go->transform()->set_localEulerAngles({0, 0, 10});
  auto rot = Seq(
      {{"type", "ActionSequence"}, {"tweenList_", {{{"type", "Action_Transform_Rotate"}, {"rotation_", {0, 0, 90}}}}}});
  // Run applies the start value at once: 10 + 90 = 100 before any time passes. The tween then
  // plays back to 10.
  rot->Run(go, nullptr);
  EXPECT_NEAR(go->transform()->localEulerAngles().z, 100, 1e-3);
  Advance(1.1, 0.01);
  EXPECT_NEAR(go->transform()->localEulerAngles().z, 10, 0.1);

  // A single-axis move changes only that axis and ignores position_.
  go->transform()->set_localPosition({5, 6, 7});
  // With relative_ off, y ends at 10 and not at 6 + 10. Had position_ been used as well, x and z
  // would have left 5 and 7 for 100.
  auto axis = Seq({{"type", "ActionSequence"},
                   {"tweenList_",
                    {{{"type", "Action_Transform_Move"},
                      {"separateCoordinateAxis_", true},
                      {"axisType_", "Y"},
                      {"separateAxisValue_", 10},
                      {"position_", {100, 100, 100}},
                      {"relative_", false}}}}});
  axis->Run(go, nullptr);
  Advance(1.1, 0.01);
  EXPECT_NEAR(go->transform()->localPosition().x, 5, 1e-3);
  EXPECT_NEAR(go->transform()->localPosition().y, 10, 1e-3);
  EXPECT_NEAR(go->transform()->localPosition().z, 7, 1e-3);

  // A fade needs a canvas group; one set to a curve still takes the preset easing.
  auto fadeTree = json{{"type", "ActionSequence"},
                       {"tweenList_",
                        {{{"type", "Action_CanvasGroup_Fade"},
                          {"opacity_", 0},
                          {"relative_", false},
                          {"actionEaseType_", "eAnimationCurve"},
                          {"easeAnimationCurve_", {{0, 1}, {1, 1}}},
                          {"easeType_", "Linear"}}}}};
  auto fade = Seq(fadeTree);
  // The group is looked up on the target at the time of the call. The same parsed sequence gives
  // an empty run here and a real fade once the component has been added.
  EXPECT_FALSE(fade->IsApplyToCreate(go));
  EXPECT_NEAR(fade->Run(go, nullptr).Duration(false), 0, 1e-3) << "nothing linked";
  auto* group = go->AddComponent<engine::CanvasGroup>();
  EXPECT_TRUE(fade->IsApplyToCreate(go));
  fade->Run(go, nullptr);
  Advance(0.5, 0.01);
  // The curve is flat at 1 and would put alpha at its end value, 0, from the start. Reading 0.5 at
  // half time shows that the linear preset was used.
  EXPECT_NEAR(group->alpha(), 0.5f, 0.03);

  // A move eased by a curve follows the curve.
  go->transform()->set_localPosition({0, 0, 0});
  // The curve reaches 1 at half time, so y is already 100 at 0.5 s, where linear easing would give
  // 50.
  auto curved = Seq({{"type", "ActionSequence"},
                     {"tweenList_",
                      {{{"type", "Action_Transform_Move"},
                        {"position_", {0, 100, 0}},
                        {"actionEaseType_", "eAnimationCurve"},
                        {"easeAnimationCurve_", {{0, 0}, {0.5, 1}, {1, 1}}}}}}});
  curved->Run(go, nullptr);
  Advance(0.5, 0.01);
  EXPECT_NEAR(go->transform()->localPosition().y, 100, 2);
}

TEST_F(ActionSequenceTest, CallbackKindsAndDestroyedTargets) {
  auto* parent = engine::GameObject::Create("Parent");
  auto* child = engine::GameObject::Create("Child");
  child->transform()->SetParent(parent->transform(), false);
  // The child is now inactive in the hierarchy while its own flag is still true. Reversing the
  // hierarchy state would set the flag to true and fail the check below.
  parent->SetActive(false);
  // Reverse set flips the object's own flag even under an inactive parent.
  auto flip = Seq({{"type", "ActionSequence"},
                   {"tweenList_", {{{"type", "Action_GameObject_ActivateOrDeActivate"}, {"reverseSet", true}}}}});
  flip->Run(child, nullptr);
  Advance(0.1);
  EXPECT_FALSE(child->activeSelf());

  // A pause marked parallel is still appended; the log line comes after it.
  std::vector<std::string> lines;
  // The listener writes to lines by reference, so lines is declared first and outlives the
  // subscription handle.
  auto sub =
      engine::Debug::logMessageReceived().Add([&](engine::LogType, const std::string& m) { lines.push_back(m); });
  auto logged = Seq({{"type", "ActionSequence"},
                     {"tweenList_",
                      {{{"type", "Action_Common_DelayTime"}, {"delayTime_", 1}, {"isParallel_", true}},
                       {{"type", "Action_Common_CustomLog"}, {"logInfo", "reached"}}}}});
  EXPECT_NEAR(logged->Run(go, nullptr).Duration(false), 1, 1e-3);
  Advance(0.9, 0.01);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "reached"), 0);
  Advance(0.2, 0.01);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "reached"), 1);

  // The destroy kind destroys its own object one second after its place.
  auto* victim = engine::GameObject::Create("Victim");
  // The reference turns false once the object is destroyed, which the raw pointer cannot show.
  engine::Ref<engine::GameObject> victimRef(victim);
  ActionSequence root;
  auto destroy = std::make_unique<Action_GameObject_Destory>();
  destroy->WillDestoryGameObject_ = victim;
  destroy->delayTime_ = 1;
  // The list takes ownership and leaves the local pointer empty, so the action's fields have to be
  // set before this line.
  root.tweenList_.push_back(std::move(destroy));
  // The target is go, yet the object destroyed is the one named in the action. It is still there
  // at 0.8 s and gone by 1.3 s.
  root.Run(go, nullptr);
  Advance(0.8);
  EXPECT_TRUE(victimRef);
  Advance(0.5);
  EXPECT_FALSE(victimRef);

  // A target destroyed mid-sequence: its tweens are skipped and the sequence goes on to the end.
  auto* doomed = engine::GameObject::Create("Doomed");
  auto chain = Seq({{"type", "ActionSequence"},
                    {"tweenList_",
                     {{{"type", "Action_Transform_Move"}, {"position_", {0, 100, 0}}},
                      {{"type", "Action_Common_CustomLog"}, {"logInfo", "after the move"}}}}});
  chain->Run(doomed, nullptr);
  Advance(0.3);
  // The target goes 0.3 s into a one-second move. The log line keeps its place at 1 s, which the
  // next advance passes, and it must appear exactly once.
  engine::Object::Destroy(doomed);
  Advance(1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "after the move"), 1);
  auto* leaving = engine::GameObject::Create("Leaving");
  engine::Object::Destroy(leaving);
  // Run returns an empty tween here, which tests false; callers can check for it before using the
  // result.
  EXPECT_FALSE(chain->Run(leaving, nullptr)) << "a destroyed target builds nothing";
}

TEST_F(ActionSequenceTest, SceneChangeActsOnceAcrossLoops) {
  int loads = 0;
  auto sub = engine::SceneManager::sceneLoaded().Add([&](engine::Scene*) { loads++; });
  // Three loops of 0.2 s end at about 0.6 s, so advancing 1 s covers every pass, yet the scene may
  // load just once.
  auto seq = Seq({{"type", "ActionSequence"},
                  {"loopTime_", 3},
                  {"tweenList_",
                   {{{"type", "Action_Common_DelayTime"}, {"delayTime_", 0.2}},
                    {{"type", "Action_Common_ChangeScene"}, {"scenePath_", "Other"}}}}});
  auto* keeper = engine::GameObject::Create("Keeper");
  // The target has to survive the scene change; otherwise the later loops would have no live
  // object to run on.
  engine::SceneManager::DontDestroyOnLoad(keeper);
  seq->Run(keeper, nullptr);
  Advance(1);
  EXPECT_EQ(loads, 1);
}

TEST_F(ActionSequenceTest, ClonesKeepKindAndEveryField) {
  // The fourth entry, the move with axis Z, is picked by index further down, so keep its position
  // when adding kinds.
  const json kinds[] = {
      {{"type", "Action_Common_DelayTime"}, {"delayTime_", 0.7}},
      {{"type", "Action_Common_CustomLog"}, {"logInfo", "x"}, {"isParallel_", true}, {"parallelTime_", 0.3}},
      {{"type", "Action_GameObject_ActivateOrDeActivate"}, {"activate", false}, {"reverseSet", true}},
      {{"type", "Action_Transform_Move"},
       {"position_", {1, 2, 3}},
       {"axisType_", "Z"},
       {"from_", true},
       {"easeType_", "OutBack"}},
      {{"type", "Action_Transform_Rotate"}, {"rotation_", {0, 0, 45}}, {"relative_", false}},
      {{"type", "ActionScale"}, {"scale_", {2, 3, 1}}, {"duration_", 0.4}, {"easeAnimationCurve_", {{0, 0}, {1, 1}}}},
      {{"type", "Action_CanvasGroup_Fade"}, {"opacity_", 0.2}},
      {{"type", "Action_Common_RemoveWindow"}, {"layerName_", "L"}, {"windowName_", "W"}},
      {{"type", "Action_Common_NotifyWindowRunOutAction"}, {"windowName_", "W"}},
      {{"type", "Action_Common_ChangeScene"}, {"scenePath_", "S"}},
      {{"type", "ActionSequence"},
       {"loopTime_", 2},
       {"loopType_", "Yoyo"},
       {"tweenList_", {{{"type", "ActionScale"}}}}},
  };
  for (const json& k : kinds) {
    std::unique_ptr<ActionBase> a = GameActions::ActionFromJson(k);
    std::unique_ptr<ActionBase> c = a->Clone();
    EXPECT_EQ(c->ClassName(), a->ClassName()) << k.dump();
    // The JSON type is the class name without its namespace, so ActionScale must report
    // TorvelCore.ActionScale.
    EXPECT_EQ(c->ClassName(), "TorvelCore." + k["type"].get<std::string>());
    std::string da, dc;
    a->GetDebugInfo(da, go);
    c->GetDebugInfo(dc, go);
    EXPECT_EQ(da, dc);
    EXPECT_EQ(c->delayTime_, a->delayTime_);
    EXPECT_EQ(c->isParallel_, a->isParallel_);
    EXPECT_EQ(c->parallelTime_, a->parallelTime_);
    EXPECT_EQ(c->easeType_, a->easeType_);
    EXPECT_EQ(c->showParallelProperty_, a->showParallelProperty_);
    EXPECT_EQ(static_cast<bool>(c->easeAnimationCurve_), static_cast<bool>(a->easeAnimationCurve_));
    // The pointers are compared, not the curves: a shared one would let a change to the clone
    // reach the original.
    if (a->easeAnimationCurve_) EXPECT_NE(c->easeAnimationCurve_, a->easeAnimationCurve_) << "a curve is copied";
  }
  auto move = GameActions::ActionFromJson(kinds[3]);
  // The released clone belongs to the raw pointer, hence the delete after the field checks.
  auto* m = dynamic_cast<Action_Transform_Move*>(move->Clone().release());
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->position_.z, 3);
  EXPECT_EQ(m->axisType_, AxisType::Z);
  EXPECT_TRUE(m->from_);
  delete m;
  std::string info;
  // The target has no canvas group in this test, and the expected description is wrapped in a red
  // colour tag.
  Action_CanvasGroup_Fade().GetDebugInfo(info, go);
  EXPECT_EQ(info, "<color=#ff0000>TorvelCore.Action_CanvasGroup_Fade(CanvasGroup/透明度)</color>\n");
  EXPECT_THROW(GameActions::ActionFromJson({{"type", "Action_Teleport"}}), std::runtime_error);
  // The misspelt field name is deliberate: an unknown field is an error just like an unknown type,
  // so a typo in a list cannot pass silently.
  EXPECT_THROW(GameActions::ActionFromJson({{"type", "ActionScale"}, {"scael_", {1, 1, 1}}}), std::runtime_error);
}

// A registry over a small action list in its own assets folder.
class RegistryTest : public ActionSequenceTest {
 protected:
  // Writes a catalog that maps the registry's asset name to a.json, then the list itself, then
  // switches the loader. Both streams are temporaries that close at the end of their statement, so
  // the files are complete before the switch. Call it before initialising the manager.
  void Use(const std::string& list) {
    std::ofstream(dir.path() + "/catalog.json")
        << R"({"folders": [], "entries": {"TORVELData/GameActions.asset": {"type": "data", "path": "a.json"}}})";
    std::ofstream(dir.path() + "/a.json") << list;
    engine::assets::Loader::SetAssetsFolder(dir.path());
  }
  // Destroyed with the fixture, after TearDown has already pointed the loader back to the default
  // folder.
  TempDir dir;
};

TEST_F(RegistryTest, RepeatedNamesAndDescriptionsKeepTheFirst) {
  // The first two records share the name A, and the first and third share the description "one",
  // so each lookup has one clash to settle.
  Use(R"({"m_Actions": [
    {"m_Name": "A", "m_Description": "one", "m_Action": {"type": "ActionSequence", "tweenList_": [)"
      R"({"type": "ActionScale"}]}},
    {"m_Name": "A", "m_Description": "two"},
    {"m_Name": "B", "m_Description": "one"}]})");
  std::vector<std::string> lines;
  auto sub =
      engine::Debug::logMessageReceived().Add([&](engine::LogType, const std::string& m) { lines.push_back(m); });
  // Runs after the list is in place and the listener is attached, since the warnings about
  // duplicates are logged while the lookups are built.
  GameActionManager::InitWhenEngineStart();
  auto* m = GameActionManager::Instance();
  ASSERT_NE(m->GetActionByName("A"), nullptr);
  EXPECT_EQ(m->GetActionByName("A")->m_Description, "one");
  EXPECT_EQ(m->GetActionByDescription("one")->m_Name, "A");
  EXPECT_EQ(m->GetActionByDescription("two")->m_Name, "A") << "the repeated name is still found by description";
  EXPECT_EQ(m->GetActionByName("B")->m_Description, "one") << "the repeated description is still found by name";
  // Three records give two entries, in list order, because the repeated "one" is dropped.
  EXPECT_EQ(m->GetAllActionsDescription(), (std::vector<std::string>{"one", "two"}));
  EXPECT_NE(std::find(lines.begin(), lines.end(), "GameAction 名称重复:A"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "GameAction 描述重复:one"), lines.end());
  EXPECT_TRUE(m->IsActionDescriptionNotRegisted(""));
  EXPECT_EQ(m->AddGameAction("C", "one", nullptr), nullptr) << "a taken description is refused";
  ASSERT_NE(m->AddGameAction("C", "three", nullptr), nullptr);
  // Deleting by name must free the description too, so that "three" can be registered again.
  m->DeleteGameActionByName("C");
  EXPECT_TRUE(m->IsActionDescriptionNotRegisted("three"));
}

TEST_F(ActionSequenceTest, AListThatDoesNotReadLeavesTheRegistryEmpty) {
  // The cases are an unknown action kind inside a record, a root that is an array, and a scale
  // with one number where three are expected.
  for (const char* bad : {R"({"m_Actions": [{"m_Name": "A"}, {"m_Name": "B", "m_Action": {"type": "Nope"}}]})",
                          R"([1, 2])", R"({"m_Actions": [{"m_Action": {"type": "ActionScale", "scale_": [1]}}]})"}) {
    try {
      GameActions::FromJson(json::parse(bad));
      ADD_FAILURE() << "read: " << bad;
    } catch (const std::runtime_error& e) {
      // The message has to point at the fault: the array root is recognised by its first character
      // and must mention m_Actions, the other two must mention the record.
      EXPECT_NE(std::string(e.what()).find(std::string(bad)[0] == '[' ? "m_Actions" : "record"), std::string::npos)
          << e.what();
    }
  }
  // With no list the registry answers "not found" for everything, empty text included.
  auto* m = GameActionManager::Instance();
  m->m_GameActionsData = nullptr;
  // Clearing the data does not by itself reset the lookups, so they are rebuilt to drop names the
  // shared instance may still hold.
  m->InitFindDic();
  EXPECT_EQ(m->GetActionByName(""), nullptr);
  EXPECT_EQ(m->GetActionByDescription(""), nullptr);
  EXPECT_TRUE(m->IsActionNameNotRegisted("PopIn"));
  EXPECT_EQ(m->AddGameAction("X", "x", nullptr), nullptr) << "nothing to add to";
}

// The shipped list through the panel framework: an element with "pop in" plays it on show.
TEST_F(ActionSequenceTest, ShippedListAnimatesPanelElements) {
  TutorialSetup::RegisterScripts();
  TutorialSetup::Install();
  // Scripts and hooks are set up first, then the list is read from the default assets folder.
  GameActionManager::InitWhenEngineStart();
  auto* m = GameActionManager::Instance();
  const auto& all = m->GetAllActionsDescription();
  // A lower bound, so the shipped list can grow without breaking the test.
  ASSERT_GE(all.size(), 10u);
  for (const std::string& d : {"pop in", "pop out", "slide in from left", "slide out to bottom", "fade in", "punch"})
    EXPECT_NE(m->GetActionByDescription(d), nullptr) << d;
  auto* canvasGo = engine::GameObject::Create("Canvas");
  canvasGo->AddComponent<engine::Canvas>();
  auto* panel = engine::GameObject::CreateChild(canvasGo->transform(), "Popup", true);
  auto* group = panel->AddComponent<engine::CanvasGroup>();
  auto* ui = panel->AddComponent<UI_Base>();
  // Panels refer to actions by description, not by name, so changing a description in the list
  // breaks this link.
  ui->enterActionDescription_ = "pop in";
  ui->outActionDescription_ = "pop out";
  // RunAction starts the tween and returns its length in seconds, which callers can use to wait
  // for the end.
  float in = ui->RunAction(UI_Base::UIActionType::eEnter, false);
  EXPECT_NEAR(in, 0.25f, 0.01f) << "a popup appears in about a quarter of a second";
  RunFrames(1);
  // One frame in, the panel is still clearly smaller than full size, which shows that the start
  // state was applied.
  EXPECT_LT(panel->transform()->localScale().x, 0.9f);
  Advance(0.3);
  EXPECT_NEAR(panel->transform()->localScale().x, 1, 1e-3);
  EXPECT_NEAR(group->alpha(), 1, 1e-3);
  float out = ui->RunAction(UI_Base::UIActionType::eOut, false);
  EXPECT_GT(out, 0.1f);
  // Waiting for the returned length plus a small margin keeps this step valid if the leave
  // animation is retimed.
  Advance(out + 0.05);
  EXPECT_NEAR(group->alpha(), 0, 1e-3);
  // Showing again after the leave starts from its own start state, not from where the leave ended.
  ui->RunAction(UI_Base::UIActionType::eEnter, false);
  // The leave ended with alpha at 0. An enter that took its values from there would stay
  // invisible, so reaching 1 shows that the start and end states were restored.
  Advance(0.3);
  EXPECT_NEAR(group->alpha(), 1, 1e-3);
  EXPECT_NEAR(panel->transform()->localScale().x, 1, 1e-3);
}

}  // namespace
}  // namespace kastel::test
