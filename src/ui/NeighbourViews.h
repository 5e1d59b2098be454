#pragma once
#include "engine/Component.h"

// Least forms of the row views that the drag lists create through their owners' callbacks; the
// collection book (its CollectionsFrame) and the battle pass derive their real rows from these.
class CollectionsFrameBase : public engine::MonoBehaviour {
 public:
  virtual void RefreshLaguageText() {}
};

class BattlePassRankRewardItemBase : public engine::MonoBehaviour {};
