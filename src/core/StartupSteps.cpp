#include "core/StartupSteps.h"

#include <set>

#include "core/LogUtils.h"
#include "core/Resettable.h"
#include "engine/Debug.h"

namespace core {

StartupSteps& StartupSteps::Get() {
  static StartupSteps h;
  static bool registered = false;
  core::EnsureReset(&h, registered, [] { Get() = StartupSteps{}; });
  return h;
}

bool StartupSteps::Declared(const std::string& step) {
#define KASTEL_STEP_NAME_(name, owner) \
  if (step == name) return true;
  KASTEL_STARTUP_STEPS(KASTEL_STEP_NAME_)
#undef KASTEL_STEP_NAME_
  return false;
}

namespace {
// A step run or registered by a name the list does not hold is a typo or a forgotten row.
void NoteUndeclared(const std::string& step) {
  if (!StartupSteps::Declared(step))
    engine::Debug::LogError("[StartupSteps] " + step + " is not in KASTEL_STARTUP_STEPS");
}

// A declared step that nothing registered is passed over, said once per step as a slot says it.
void NoteUnregistered(const std::string& step) {
  static std::set<std::string> noted;
  if (!StartupSteps::Declared(step) || !noted.insert(step).second) return;
  engine::Debug::LogWarning("[StartupSteps] " + step + " is declared but not registered; passed over");
}
}  // namespace

void StartupSteps::Step(const std::string& step) {
  NoteUndeclared(step);
  auto& h = Get();
  auto it = h.steps.find(step);
  if (it == h.steps.end() || !it->second) {
    NoteUnregistered(step);
    return;
  }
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
  NoteUndeclared(step);
  auto& h = Get();
  auto it = h.routines.find(step);
  if (it == h.routines.end() || !it->second) {
    NoteUnregistered(step);
    co_return;
  }
  co_await it->second();
}

}  // namespace core
