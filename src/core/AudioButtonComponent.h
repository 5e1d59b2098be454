#pragma once
#include <string>

#include "engine/Component.h"
#include "engine/ui/Selectable.h"

namespace Torvel::Audio {

// Plays a named sound of the SDK audio service when its button is clicked.
class AudioButtonComponent : public engine::MonoBehaviour {
 public:
  std::string soundName;
  engine::Ref<engine::Button> button;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  int32_t listener_ = 0;
};

}  // namespace Torvel::Audio
