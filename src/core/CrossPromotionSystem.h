#pragma once
#include "core/TorvelSingleton.h"

// The SDK's cross-promotion system, in the least form the pointer input needs: whether its
// resume promotion screen is showing. Look it up with Instance(), which creates nothing.
class CrossPromotionSystem : public Torvel::Singleton<CrossPromotionSystem> {
 public:
  bool IsShowingResumePromotion() const { return isShowingResumePromotion_; }
  void set_IsShowingResumePromotion(bool v) { isShowingResumePromotion_ = v; }

 private:
  bool isShowingResumePromotion_ = false;
};
