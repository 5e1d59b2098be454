#pragma once
#include "engine/Component.h"

namespace Torvel {

// Frees what it can when the system reports low memory.
class LowMemoryRelease : public engine::MonoBehaviour {
 public:
  void Awake() override;
  void Start() override;
  void OnLowMemory();
  int32_t releases = 0;
};

}  // namespace Torvel
