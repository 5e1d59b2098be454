#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "board/panels/RewardCell.h"
#include "core/MergeRewardItem.h"
#include "engine/Component.h"
#include "engine/DateTime.h"
#include "engine/Routine.h"
#include "shop/GiftPackageDefinition.h"
#include "ui/UIPanelBase.h"

namespace engine {
class Button;
class GameObject;
class Text;
class Transform;
}  // namespace engine
class PayPackDefinition;
struct BillingPriceInfo;

// One reward of a gift popup.
class UINovicePackageItem : public RewardCell {};

// The design every gift popup shares: it sells the head gift of the queue while its window runs,
// counts down once a second, and moves the queue on once when the gift is bought or its time is up.
class UIPanel_GiftPackageBase : public UIPanelBase {
 public:
  using EndStep = std::function<void(const std::shared_ptr<PayPackDefinition>&)>;

  UINovicePackageItem* uINovicePackageItem = nullptr;
  engine::Text *text_title = nullptr, *text_des = nullptr, *text_price = nullptr, *text_countDown = nullptr;
  engine::Text *text_gemNum = nullptr, *text_discount = nullptr, *text_discount_suffix = nullptr;
  engine::Text* text_originalPrice = nullptr;
  engine::Transform* rewardGrid = nullptr;
  engine::Button *btn_close = nullptr, *btn_Buy = nullptr;
  std::vector<UINovicePackageItem*> uINovicePackageItems;
  EndStep timeOutOrBuyCB;
  engine::DateTimeOffset timeOffset = engine::DateTimeOffset::MinValue();
  int32_t m_LevelIndex = -1;
  const GiftPackageDefinition* m_GiftDefinition = nullptr;
  std::shared_ptr<PayPackDefinition> m_PayDefinition;
  float timer = 0;

  void OnInitUI() override;
  engine::Routine OnShowUI() override;
  void Update() override;
  // The tick of `Update`, by a given frame time (tests step it).
  void Tick(float deltaTime);

  void HideUI();
  void OnPayInfo(const BillingPriceInfo& info);
  void OnBuy();
  bool EndStepRan() const { return endRan_; }

  // Registers every gift popup and the reward cell.
  static void Register();

 protected:
  virtual bool ShowsOriginalPrice() const { return false; }
  virtual const char* DescriptionKey() const { return "Obj/Chain/kuairenBagDescribe1"; }
  // The starter popups: the remote value applies and the end step refreshes the banner.
  virtual bool IsStarter() const { return false; }
  // Filled before the base show step runs (one frame earlier).
  virtual bool FillsBeforeShow() const { return false; }
  virtual engine::DateTimeOffset WindowEnd() const;
  // Shows the rewards and answers the pack's whole reward list.
  virtual std::vector<MergeRewardItem> FillRewards(const GiftPackageDefinition& gift);

  void ReadShownGift();
  void RefreshPackageUI();
  void PrepareShowing();
  void RunEndStep();
  void SetCountDown();
  // Cells by index: the existing one, or (unless the layout's set is fixed) a copy of the template.
  virtual UINovicePackageItem* CellAt(size_t index);

 private:
  bool endRan_ = false;
};

class UIPanel_General1Package : public UIPanel_GiftPackageBase {};
class UIPanel_General2Package : public UIPanel_GiftPackageBase {};
class UIPanel_General3Package : public UIPanel_GiftPackageBase {};
class UIPanel_General4Package : public UIPanel_GiftPackageBase {
 protected:
  bool ShowsOriginalPrice() const override { return true; }
};
class UIPanel_DressUpPackage : public UIPanel_GiftPackageBase {};
class UIPanel_GourmetPackage : public UIPanel_GiftPackageBase {};

// The starter offer opened from the banner's starter slot.
class UIPanel_NovicePackage : public UIPanel_GiftPackageBase {
 public:
  void GetRemoteData();

 protected:
  bool ShowsOriginalPrice() const override { return true; }
  const char* DescriptionKey() const override { return "Obj/GiftBag/Novice/Describe"; }
  bool IsStarter() const override { return true; }
};

// The starter offer opened by the queue; its reward cells are the fixed set its layout holds.
class UIPanel_NovicePackage2 : public UIPanel_GiftPackageBase {
 public:
  void TryGetRemoteData();

 protected:
  const char* DescriptionKey() const override { return "Obj/GiftBag/Novice/Describe"; }
  bool IsStarter() const override { return true; }
  bool FillsBeforeShow() const override { return true; }
  UINovicePackageItem* CellAt(size_t index) override;
};

// The pushed gift (nothing opens it): counts down to the remote gift window and shows its rewards in
// the layout's slots ("IconRoot" and "text_Num" each).
class UIPanel_push1Package : public UIPanel_GiftPackageBase {
 public:
  std::vector<engine::GameObject*> itemLists;

 protected:
  const char* DescriptionKey() const override { return "Obj/GiftBag/Novice/Describe"; }
  bool ShowsOriginalPrice() const override { return true; }
  engine::DateTimeOffset WindowEnd() const override;
  std::vector<MergeRewardItem> FillRewards(const GiftPackageDefinition& gift) override;
};

namespace GiftOfferRules {
// Applies the remote value "starter_package" to a loaded gift: "payid" replaces its product id,
// "items" both reward lists. A value that is no JSON object, or "items" that is no list, is logged
// and the sheet's values stay.
void ApplyStarterRemote(GiftPackageDefinition& gift, const std::string& remoteText);
bool IsGems(const std::string& name);
}  // namespace GiftOfferRules
