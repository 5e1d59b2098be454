/*
 * Turns the SDK's loading promotion text into a PackageInfo and opens the promoted app on a tap.
 * InitSystem fetches the text and passes it to ParsePackage, which accepts the message as a whole
 * or rejects it. The outcome is kept in InitSuccess and PackageInfoDict, which the loading
 * screen's hook reads right after InitSystem.
 */
#include "promo/LoadingPromotionSystem.h"

#include <nlohmann/json.hpp>

#include "promo/PromoInstance.h"
#include "sdk/AnalyticsUtils.h"
#include "sdk/NuvaSdk.h"
#include "sdk/NuvaSdkBase.h"

namespace {

// Whole numbers take integer JSON values (and integral floats); fractions take any number.
bool ReadInt(const nlohmann::json& v, int32_t& out) {
  if (v.is_number_integer() || v.is_number_unsigned()) {
    int64_t n = v.get<int64_t>();
    // A value outside the 32-bit range is refused, not clipped: a width of 3000000000 returns
    // false and so rejects the whole message.
    if (n < INT32_MIN || n > INT32_MAX) return false;
    out = static_cast<int32_t>(n);
    return true;
  }
  if (v.is_number_float()) {
    double d = v.get<double>();
    if (d != static_cast<double>(static_cast<int64_t>(d)) || d < INT32_MIN || d > INT32_MAX) return false;
    out = static_cast<int32_t>(d);
    return true;
  }
  return false;
}

}  // namespace

LoadingPromotionSystem& LoadingPromotionSystem::Instance() {
  return promo::Instance<LoadingPromotionSystem>();
}

void LoadingPromotionSystem::InitSystem() {
  std::string text;
  // An exception from the SDK ends as an empty text, which ParsePackage treats as no promotion, so
  // it does not reach the loading screen.
  try {
    if (auto* sdk = Torvel::NuvaSdk::Instance()) text = sdk->GetLoadingPromotion();
  } catch (...) {
    text.clear();
  }
  ParsePackage(text);
}

void LoadingPromotionSystem::ParsePackage(const std::string& text) {
  if (text.empty()) {
    InitSuccess = false;
    return;
  }
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (!j.is_object()) {
    InitSuccess = false;
    return;
  }
  PackageInfo info;
  bool ok = true;
  // Unknown keys are skipped and absent ones keep the struct's defaults, but a known key of the
  // wrong type rejects the message. A null is tolerated for the two texts only.
  for (auto& [key, v] : j.items()) {
    if (key == "width")
      ok = ok && ReadInt(v, info.width);
    else if (key == "height")
      ok = ok && ReadInt(v, info.height);
    else if (key == "icon_path" || key == "package_name") {
      std::string& field = key == "icon_path" ? info.icon_path : info.package_name;
      if (v.is_string())
        field = v.get<std::string>();
      else if (!v.is_null())
        ok = false;
    } else if (key == "anchor_x" || key == "anchor_y" || key == "pivot_x" || key == "pivot_y") {
      float& field = key == "anchor_x"   ? info.anchor_x
                     : key == "anchor_y" ? info.anchor_y
                     : key == "pivot_x"  ? info.pivot_x
                                         : info.pivot_y;
      if (v.is_number())
        field = v.get<float>();
      else
        ok = false;
    }
  }
  if (!ok) {
    InitSuccess = false;
    return;
  }
  // Stored only after every key has read well. A rejected message leaves the earlier dictionary in
  // place, so InitSuccess must be tested before it is used.
  PackageInfoDict = info;
  InitSuccess = true;
}

void LoadingPromotionSystem::GetApp(const std::string& packageName) {
  Torvel::Analytics::AnalyticsUtils::TrackEvent(
      "click_promote_link", Torvel::Analytics::EventParams{{"label", "loading"}, {"promoteapp", packageName}});
  if (auto* sdk = Torvel::NuvaSdk::Instance()) sdk->GetApp(packageName);
}
