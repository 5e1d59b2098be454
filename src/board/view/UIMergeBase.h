#pragma once
#include <cstdint>
#include <string>

#include "engine/Object.h"
#include "ui/UIPanelBase.h"

class MergeController;

// What a board controller needs of the panel it reports to. The board panel fills these; every
// panel of the board kind derives this.
class UIMergeBase : public UIPanelBase {
 public:
  engine::Ref<MergeController> mergeController;

  virtual void RefreshSelectItemInfo() = 0;
  virtual void FixSellItem() = 0;
  virtual void RefreshRewardBox() = 0;
  virtual void RefreshStoreEffect(bool show) = 0;
  virtual void RefreshBottomStore(int32_t index, bool ani) = 0;
  virtual void ShowNewDiscoveryView(const std::string& itemName) = 0;
  virtual void DestroyTaskItemById(const std::string& taskId) = 0;
  virtual void SetNeedleNum() = 0;
  virtual void TryTweenTaskBack() = 0;
};
