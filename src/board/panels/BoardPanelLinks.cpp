#include "board/panels/BoardPanelLinks.h"

#include "engine/Debug.h"
#include "engine/Event.h"
#include "core/Resettable.h"
#include "sdk/NuvaSdk.h"
#include "sdk/NuvaSdkBase.h"
#include "sdk/NuvaSdkListener.h"

namespace {
const char* AdTagName(int32_t tag) {
  switch (tag) {
    case BoardAd::ClearItemCD: return "ClearItemCD";
    case BoardAd::dailydeals_needle: return "dailydeals_needle";
    default: return "None";
  }
}
}  // namespace

BoardPanelLinks& BoardPanelLinks::Get() {
  static BoardPanelLinks links;
  static bool registered = false;
  core::EnsureReset(&links, registered, [] {
    links = BoardPanelLinks{};
    ManualEnterMergePanel = false;
    ManualExitMergePanel = false;
  });
  return links;
}

MergePanelControllerOps* BoardPanelLinks::Controller() {
  auto& l = Get();
  return l.controller ? l.controller() : nullptr;
}

bool BoardPanelLinks::CanShowAD(int32_t tag) {
  auto& l = Get();
  return l.canShowADNormal ? l.canShowADNormal(tag) : true;
}

bool BoardPanelLinks::TryPlayInterstitialAD(int32_t moment, float delay) {
  auto& l = Get();
  return l.tryPlayInterstitialAD ? l.tryPlayInterstitialAD(moment, delay) : false;
}

void BoardPanelLinks::PlayAd(engine::Vector3 worldPos, int32_t tag, std::function<void()> completed,
                             const std::string& adKey, std::function<void()> failed) {
  auto& l = Get();
  if (l.playAd) {
    l.playAd(worldPos, tag, std::move(completed), adKey, std::move(failed));
    return;
  }
  // No advert manager: the SDK's rewarded ad itself, answered by its reward callback.
  Torvel::NuvaSdkBase* sdk = Torvel::NuvaSdk::Instance();
  if (!sdk || !sdk->HasRewardAd()) {
    if (failed) failed();
    return;
  }
  const std::string name = AdTagName(tag);
  auto sub = std::make_shared<engine::Subscription>();
  auto done = std::make_shared<bool>(false);
  *sub = Torvel::NuvaSdkListener::OnAdEvent().Add(
      [sub, done, name, completed, failed](Torvel::NuvaSdk::AdEventType type, int32_t, const std::string& t, int32_t) {
        if (*done || t != name) return;
        if (type == Torvel::NuvaSdk::AdEventType::RewardAdShowFinished) {
          *done = true;
          if (completed) completed();
        } else if (type == Torvel::NuvaSdk::AdEventType::RewardAdShowFailed) {
          *done = true;
          if (failed) failed();
        } else {
          return;
        }
        sub->Unsubscribe();
      });
  sdk->ShowRewardAd(name, 0);
}
