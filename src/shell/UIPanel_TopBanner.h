#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Object.h"
#include "shell/ShellNeighbours.h"
#include "shell/SubscriptionSlot.h"

namespace engine {
class Button;
class CanvasGroup;
class Text;
class Transform;
}  // namespace engine

// One banner of the strip; `index` is its slot (0..12).
class UI_BannerItem : public engine::MonoBehaviour {
 public:
  int32_t index = 0;
  engine::Text* t_Desc = nullptr;
  engine::Button* btn_Goto = nullptr;
  engine::Text* t_Goto = nullptr;
  // Found by name under the item; held as references because a reward picture is rebuilt beside the
  // count label inside the same holder.
  std::vector<engine::Ref<engine::Transform>> ItemParents;
  std::vector<engine::Ref<engine::Text>> t_ItemNum;
  engine::Ref<engine::Text> t_OriginalPrice, t_DiscountPrice, t_DiscountOff;
  bool inited = false;
  // The coin bag this slot draws; "Buy" buys exactly this one.
  std::optional<ShellNeighbours::CoinBag> shownBag;

  // Package ids of the two promoted apps of slots 5 and 6.
  static inline const std::string kPromotedApp5 = "com.kastel.promo.gardens";
  static inline const std::string kPromotedApp6 = "com.kastel.promo.harbour";

  void Init();
  void Refresh();
  void ShowHotSaleInfo(const ShellNeighbours::CoinBag& pack);
  void OnGoto();

 private:
  // Kept between turns of the strip, so a slot that comes round again showing what it showed
  // builds nothing: the shop's bag is read over `fetched_`, terms over `term_`, and the pictures
  // and prices are rebuilt only when the bag or the language differs from what is on show.
  ShellNeighbours::CoinBag fetched_;
  std::string term_;
  std::string shownLanguage_;
};

// The rotating strip of thirteen banner slots on the main menu.
class UIPanel_TopBanner : public engine::MonoBehaviour {
 public:
  engine::Transform* parent = nullptr;
  std::vector<engine::Ref<UI_BannerItem>> itemArray;
  std::vector<engine::Ref<UI_BannerItem>> curBannerList;
  std::vector<engine::Ref<engine::CanvasGroup>> canvasGroups;
  int32_t curIndex = 0;
  float countDownTime = 15;
  int32_t recursionCount = 0;
  bool isInit = true;

  static engine::Event<>& refreshBanner();
  static void RaiseRefreshBanner() { refreshBanner().Invoke(); }
  // Whether slot i is listed now.
  static bool SlotListed(int32_t slot);
  // Seconds a slot stays on show.
  static float SlotPeriod(int32_t slot);

  void Awake() override;
  void Update() override;
  void Tick(float deltaTime);
  void RefreshCurBannerList();
  void ChangeIndex();
  void ShowBanner();

 private:
  bool Listed(int32_t position) const;
  SubscriptionSlot refreshSub_;
};
