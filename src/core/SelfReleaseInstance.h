#pragma once
#include <cstdint>
#include <string>

#include "engine/Component.h"

namespace Torvel::Addressable {

enum class SelfReleaseType : int32_t { None = 0, ReleaseInstance = 1, ReleaseKey = 2 };

// Gives the loader's reference of an instance back, once, when the instance is destroyed.
class SelfReleaseInstance : public engine::MonoBehaviour {
 public:
  std::string key;
  SelfReleaseType releaseType = SelfReleaseType::None;

  void Awake() override {}
  void OnDestroy() override { Release(); }

  void SetReleaseInstance() {
    key.clear();
    releaseType = SelfReleaseType::ReleaseInstance;
  }
  void SetReleaseKey(const std::string& k) {
    key = k;
    releaseType = SelfReleaseType::ReleaseKey;
  }
  // True when a reference was given back.
  virtual bool Release();
};

}  // namespace Torvel::Addressable
