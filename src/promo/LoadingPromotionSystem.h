#pragma once
#include <optional>
#include <string>

#include "game/PromoHooks.h"

// The loading screen's promotion of another app, as the SDK hands it over in one JSON text.
using PackageInfo = LoadingPromotionInfo;

class LoadingPromotionSystem {
 public:
  static LoadingPromotionSystem& Instance();

  bool InitSuccess = false;
  std::optional<PackageInfo> PackageInfoDict;

  // Reads the SDK's loading promotion afresh.
  void InitSystem();
  void ParsePackage(const std::string& text);
  // Reports the tap, then opens the app's store page.
  void GetApp(const std::string& packageName);
};
