/*
 * Turns a currency id into its member name. The switch has no default, so compilers that check
 * enum switches can warn about an unhandled member.
 */
#include "game/CurrencyID.h"

std::string CurrencyName(CurrencyID id) {
  switch (id) {
    case CurrencyID::NONE:
      return "NONE";
    case CurrencyID::Exp:
      return "Exp";
    case CurrencyID::Coins:
      return "Coins";
    case CurrencyID::Gems:
      return "Gems";
    case CurrencyID::Energy:
      return "Energy";
    case CurrencyID::Free:
      return "Free";
    case CurrencyID::AD:
      return "AD";
    case CurrencyID::GemsOrCoins:
      return "GemsOrCoins";
    case CurrencyID::Pay:
      return "Pay";
    case CurrencyID::Needle:
      return "Needle";
  }
  // Reached by values outside the enum; 42 gives "42".
  return std::to_string(static_cast<int32_t>(id));
}
