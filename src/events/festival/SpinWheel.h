#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/CustomJSONObject.h"
#include "engine/Component.h"
#include "engine/Object.h"

namespace engine {
class GameObject;
class Text;
class Transform;
}  // namespace engine

// One segment of the lucky wheel. Nothing in the game loads the table yet; the wheel has no play.
class SpinWheelDefinition {
 public:
  static constexpr const char* k_DataResourceFileName = "MergeSpinWheelConfig";
  int32_t id = 0;
  int32_t saveID = 0;
  std::string pondID;
  int32_t weight = 0;
  int32_t unlock = -1;
  int32_t close = 99;

  static std::map<int32_t, SpinWheelDefinition>& DefinitionDict();
  static inline int32_t cost = 0;
  static void Init();
  // The table given as a node (tests); false when a row repeats an id.
  static bool Init(const Sorvex::Utils::JSONNode& table);
  bool Isunlock() const;
  bool IsClose() const;
  void Reset() {}
  void LoadBaseData(const Sorvex::Utils::JSONNode& row);
};

// The wheel icon: the wheel turns slowly and its lamps blink in two alternating halves.
class UIIcon_SpinWheel : public engine::MonoBehaviour {
 public:
  std::vector<engine::GameObject*> lightOnArray;
  std::vector<engine::GameObject*> lightOffArray;
  engine::Transform* spinTran = nullptr;
  float timer = 0;
  bool isSingle = false;

  static void Register();
  void Update() override;
  void Tick(float deltaTime);
};

// One reward of the wheel: its picture and, from two up, its count.
class UI_Spin_Item : public engine::MonoBehaviour {
 public:
  engine::Transform* iconRoot = nullptr;
  engine::Text* lbl_Count = nullptr;
  engine::Ref<engine::GameObject> _itemObj;

  static void Register();
  void SetData(const std::string& assetName, int32_t count);
};
