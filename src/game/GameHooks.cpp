/*
 * Keeps the single table of callbacks through which the game core reaches other subsystems, and
 * skips entries that are unset. Of its three ways to call an entry, only Step catches what the
 * entry throws.
 */
#include "game/GameHooks.h"

#include "core/LogUtils.h"
#include "core/Resettable.h"
#include "game/CurrencyID.h"

GameHooks& GameHooks::Get() {
  static GameHooks h;
  static bool registered = false;
  // A reset swaps in an empty table, so subsystems must fill their entries again afterwards.
  core::EnsureReset(&h, registered, [] { Get() = GameHooks{}; });
  return h;
}

void GameHooks::Step(const std::string& step) {
  auto& h = Get();
  auto it = h.steps.find(step);
  if (it == h.steps.end() || !it->second) return;
  try {
    it->second();
  } catch (const std::exception& e) {
    Torvel::LogUtils::LogErrorToSDK("[" + step + "] error:", e);
  }
}

void GameHooks::Play(const std::string& entry) {
  if (auto& f = Get().playEffect) f(entry);
}

std::string CurrencyName(CurrencyID id) {
  switch (id) {
    case CurrencyID::NONE: return "NONE";
    case CurrencyID::Exp: return "Exp";
    case CurrencyID::Coins: return "Coins";
    case CurrencyID::Gems: return "Gems";
    case CurrencyID::Energy: return "Energy";
    case CurrencyID::Free: return "Free";
    case CurrencyID::AD: return "AD";
    case CurrencyID::GemsOrCoins: return "GemsOrCoins";
    case CurrencyID::Pay: return "Pay";
    case CurrencyID::Needle: return "Needle";
  }
  // A value without a case above gives its number as text.
  return std::to_string(static_cast<int32_t>(id));
}

engine::Routine GameHooks::RunRoutine(std::string step) {
  auto& h = Get();
  auto it = h.routines.find(step);
  // Ending at once lets callers await a sequence that was not registered.
  if (it == h.routines.end() || !it->second) co_return;
  co_await it->second();
}
