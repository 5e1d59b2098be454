#pragma once
#include <mutex>

#include "engine/Component.h"
#include "engine/Object.h"

namespace Torvel::Common {

// The one hidden, long-lived object on which plain classes run their step sequences.
class SystemMonoEvent : public engine::MonoBehaviour {
 public:
  // Made on first use and kept across scene loads. Once the host was destroyed (app shutdown)
  // the stored, dead reference is returned and no second host is made.
  static SystemMonoEvent* Instance();
  static bool isApplicationQuit();

  void OnDestroy() override;

 private:
  struct S {
    engine::Ref<SystemMonoEvent> _instance;
    std::mutex _lock;
    bool _isApplicationQuit = false;
    bool registered = false;
  };
  static S& St();
};

}  // namespace Torvel::Common
