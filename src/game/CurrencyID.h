#pragma once
#include <cstdint>
#include <string>

enum class CurrencyID : int32_t {
  NONE = 0,
  Exp = 1,
  Coins = 2,
  Gems = 3,
  Energy = 4,
  Free = 5,
  AD = 6,
  GemsOrCoins = 7,
  Pay = 8,
  Needle = 9,
};

// The member name, as analytics and messages write it.
std::string CurrencyName(CurrencyID id);
