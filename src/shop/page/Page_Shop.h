#pragma once
#include <cstdint>

#include "core/MergeRewardItem.h"
#include "engine/Event.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "ui/UIPanelBase.h"

namespace engine {
class Button;
class ScrollRect;
class Transform;
}  // namespace engine
class UI_ShopContainer;

// The shop page, page 0 of the main menu's pager: its container inside a vertical scroll view,
// rebuilt when shown, after each granted advert and whenever the shop's stock changes, and scrolled
// to the coins or gems section on request. Its sections are first built when the pager comes to it
// or to its neighbour, not at start-up; until then a stock change does what a build does to the
// stock and sets the shop tab's badge, and makes no section.
class Page_Shop : public UIPanelBase {
 public:
  engine::ScrollRect* scrollView = nullptr;
  UI_ShopContainer* uI_ShopContainer = nullptr;
  int32_t openUIType = 0;
  float scrollViewHeight = 0;

  static void Register();
  static Page_Shop* Instance();
  void Awake() override;
  void OnDestroy() override;
  void OnInitUI() override;
  engine::Routine OnShowShop();
  // The pager is on the page or next to it: builds the sections if they never were.
  void ComeNear();
  bool Built() const { return built_; }
  void RefreshLanguageText();
  engine::Routine LocalPosition(int32_t topResource, bool isWait);
  void Resume();
  // The page's reference height for a screen (tall screens use their own height).
  static float ReferenceHeight(float width, float height);

 private:
  // The page's view of the pager: on the page or its neighbour.
  static bool Near();
  void Build();
  // What a build does to the stock and the shop tab's badge, without making the sections.
  static void PrepareStock();
  engine::Subscription adSub_, shopSub_;
  bool built_ = false;
};

// The request that opens the in-game shop on a section.
class InternalShopData : public UIPanelDataBase {
 public:
  explicit InternalShopData(int32_t type)
      : UIPanelDataBase("UI_InternalShop", ::UIShowLayer::Popup), openUIType(type) {}
  int32_t openUIType;
};

// The in-game shop popup, opened over a board or the main menu when coins or gems run short.
class UI_InternalShop : public UIPanelBase {
 public:
  engine::Button* btn_Close = nullptr;
  engine::ScrollRect* scrollView = nullptr;
  UI_ShopContainer* uI_ShopContainer = nullptr;
  int32_t openUIType = 0;
  float scrollViewHeight = 0;

  static void Register();
  void OnInitUI() override;
  engine::Routine OnShowUI() override;
  engine::Routine RefreshShopUI(int32_t type, bool isWait);
  void LocalPosition(int32_t topResource);
  void CloseButton();
  void Resume();
  // Opens the popup on a section, or refreshes the open one in place.
  static void Open(int32_t type);

 private:
  // A stock change while open: the sections show the live stock and the list stays where it is.
  engine::Routine RestockInPlace();
  engine::Subscription adSub_, shopSub_;
};

// A reward's picture growing into place (no screen uses it).
class RewardItem : public engine::MonoBehaviour {
 public:
  engine::Transform* partentTF = nullptr;
  void Create(const MergeRewardItem& reward);
};
