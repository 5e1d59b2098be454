/*
 * Loads the wheel's rows into a map and drives two small scripts, the turning icon and a reward
 * cell. Init walks the table and LoadBaseData fills one row at a time, except that the cost goes
 * to a static shared by the rows. The lock and close tests compare a row's limits with the current
 * level index. The icon moves on its own through Update and Tick, while a reward cell changes when
 * SetData is called.
 */
#include "events/festival/SpinWheel.h"

#include "core/BoardText.h"
#include "core/Resettable.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/prefab/Prefab.h"
#include "engine/ui/Graphic.h"
#include "game/GameConfig.h"
#include "progress/ProgressArt.h"
#include "progress/TaskGoalsManager.h"

std::map<int32_t, SpinWheelDefinition>& SpinWheelDefinition::DefinitionDict() {
  static std::map<int32_t, SpinWheelDefinition> d;
  static bool registered = false;
  core::EnsureReset(&d, registered, [] {
    d.clear();
    // The cost is static and filled by the same load as the rows, so it is cleared with them.
    cost = 0;
  });
  return d;
}

void SpinWheelDefinition::Init() {
  Init(GameConfig::GetConfig(k_DataResourceFileName));
}

bool SpinWheelDefinition::Init(const Sorvex::Utils::JSONNode& table) {
  Sorvex::Utils::JSONDict* rows = GameConfig::Rows(table);
  if (!rows) return true;
  bool ok = true;
  for (auto& [key, row] : *rows) {
    (void)key;
    bool has = false;
    std::string idText = GameConfig::Cell(row, "ID", &has);
    if (!has) continue;
    SpinWheelDefinition d;
    BoardText::TryInt(idText, d.id);
    d.LoadBaseData(row);
    // emplace never overwrites, so the first row with an ID stays and a repeat is logged and
    // reported through the result.
    if (!DefinitionDict().emplace(d.id, d).second) {
      engine::Debug::LogError("[SpinWheelDefinition] the table repeats ID " + std::to_string(d.id));
      ok = false;
    }
  }
  return ok;
}

void SpinWheelDefinition::LoadBaseData(const Sorvex::Utils::JSONNode& row) {
  // Parses into a local first, so a missing or unreadable cell leaves the field's default: -1 for
  // unlock, 99 for close.
  auto integer = [&row](const char* column, int32_t& out) {
    bool has = false;
    std::string v = GameConfig::Cell(row, column, &has);
    int32_t n = 0;
    if (has && BoardText::TryInt(v, n)) out = n;
  };
  integer("Save ID", saveID);
  integer("weight", weight);
  integer("Unlock", unlock);
  integer("Close", close);
  bool has = false;
  std::string pond = GameConfig::Cell(row, "SetID", &has);
  if (has) pondID = pond;
  std::string c = GameConfig::Cell(row, "Cost", &has);
  auto parts = BoardText::Split(c, ',');
  int32_t n = 0;
  // The cell must split into exactly two parts and the second is the amount: "7,50" gives 50. A
  // later row with a valid cell replaces the value.
  if (has && parts.size() == 2 && BoardText::TryInt(parts[1], n)) cost = n;
}

bool SpinWheelDefinition::Isunlock() const {
  return TaskGoalsManager::Instance()->curLevelIndex >= unlock;
}
bool SpinWheelDefinition::IsClose() const {
  return TaskGoalsManager::Instance()->curLevelIndex >= close;
}

void UIIcon_SpinWheel::Register() {
  if (engine::ScriptRegistry::Find("UIIcon_SpinWheel")) return;
  engine::ScriptRegistry::Register<UIIcon_SpinWheel>("UIIcon_SpinWheel")
      .BindOptional("spinTran", &UIIcon_SpinWheel::spinTran)
      .BindList("lightOnArray", &UIIcon_SpinWheel::lightOnArray)
      .BindList("lightOffArray", &UIIcon_SpinWheel::lightOffArray);
}

void UIIcon_SpinWheel::Update() {
  Tick(engine::Time::deltaTime);
}

void UIIcon_SpinWheel::Tick(float deltaTime) {
  if (spinTran) {
    engine::Vector3 e = spinTran->localEulerAngles();
    // Thirty degrees a second, so a full turn takes 12 seconds.
    e.z += -30.0f * deltaTime;
    spinTran->set_localEulerAngles(e);
  }
  timer += deltaTime;
  if (timer < 0.5f) return;
  // Subtracting keeps the remainder, so 0.52 carries 0.02 into the next blink and the rhythm does
  // not drift.
  timer -= 0.5f;
  isSingle = !isSingle;
  for (size_t k = 0; k < lightOnArray.size() && k < lightOffArray.size(); ++k) {
    // Even lamps follow isSingle and odd lamps its opposite; the off picture is the inverse of the
    // on picture at the same index.
    bool lit = (k % 2 == 0) ? isSingle : !isSingle;
    if (lightOnArray[k]) lightOnArray[k]->SetActive(lit);
    if (lightOffArray[k]) lightOffArray[k]->SetActive(!lit);
  }
}

void UI_Spin_Item::Register() {
  if (engine::ScriptRegistry::Find("UI_Spin_Item")) return;
  engine::ScriptRegistry::Register<UI_Spin_Item>("UI_Spin_Item")
      .Bind("iconRoot", &UI_Spin_Item::iconRoot)
      .Bind("lbl_Count", &UI_Spin_Item::lbl_Count);
}

void UI_Spin_Item::SetData(const std::string& assetName, int32_t count) {
  if (_itemObj) engine::Object::Destroy(_itemObj.get());
  _itemObj = engine::Ref<engine::GameObject>(ProgressArt::Picture(assetName, iconRoot));
  if (_itemObj) {
    _itemObj->transform()->set_localPosition({0, 0, 0});
    _itemObj->transform()->set_localScale({1, 1, 1});
  }
  // A count of one or less leaves the label blank.
  if (lbl_Count) lbl_Count->text = count >= 2 ? std::to_string(count) : "";
}
