#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/Event.h"

struct CrossPromotionADInfo {
  std::string image;
  std::string package_name;
};

// The cross-promotion wall's list: asked once per start from the list service (its address is a
// setting), its pictures fetched into the cache, and the SDK told when the wall can be shown.
class CrossPromotionADSystem {
 public:
  static constexpr const char* kGamePackage = "com.brelvo.kastel";
  // The configuration id under which the SDK answers the list service's address.
  static constexpr int32_t kListUrlConfigId = 20;

  static CrossPromotionADSystem& Instance();

  bool initSuccess = false;
  bool hasAddListener = false;
  std::optional<std::vector<CrossPromotionADInfo>> CrossPromotionADInfos;

  // The service address followed by "?package_name="; empty when no service is configured.
  std::string LambdaUrl_date() const;

  void InitSystem();
  void RequestConfigAsync(const std::string& packageName, std::function<void(const std::string&)> handler);
  void ParseConfig(const std::string& text);
  void ShowAD();
  void ShowFinish();

 private:
  engine::Subscription displayedSub_;
  bool loggedNoService_ = false;
  int32_t pending_ = 0;
};
