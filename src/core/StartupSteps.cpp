#include "core/StartupSteps.h"

#include "core/LogUtils.h"
#include "core/Resettable.h"

namespace core {

StartupSteps& StartupSteps::Get() {
  static StartupSteps h;
  static bool registered = false;
  core::EnsureReset(&h, registered, [] { Get() = StartupSteps{}; });
  return h;
}

void StartupSteps::Step(const std::string& step) {
  auto& h = Get();
  auto it = h.steps.find(step);
  if (it == h.steps.end() || !it->second) return;
  try {
    it->second();
  } catch (const std::exception& e) {
    Torvel::LogUtils::LogErrorToSDK("[" + step + "] error:", e);
  }
}

bool StartupSteps::Has(const std::string& step) {
  auto& h = Get();
  auto s = h.steps.find(step);
  if (s != h.steps.end() && s->second) return true;
  auto r = h.routines.find(step);
  return r != h.routines.end() && r->second;
}

engine::Routine StartupSteps::RunRoutine(std::string step) {
  auto& h = Get();
  auto it = h.routines.find(step);
  if (it == h.routines.end() || !it->second) co_return;
  co_await it->second();
}

}  // namespace core
