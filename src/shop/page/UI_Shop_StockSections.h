#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/DateTime.h"
#include "engine/Event.h"
#include "shop/ShopPackData.h"
#include "shop/page/UI_Shop_NormalItem.h"
#include "ui/UIPanelBase.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

// Fills a section's cells in order: a cell with an entry shows it, the others hide.
void FillShopCells(const std::vector<UI_Shop_NormalItem*>& cells, const std::vector<ShopPackData>* packs,
                   const UI_Shop_NormalItem::BuyAction& buy);
// The cells of a section: its children "Cell0", "Cell1", ... in order.
std::vector<UI_Shop_NormalItem*> FindShopCells(engine::Component* section);

// The daily deals: one pack per order group of the pack table, turning with the day of the year,
// with a red dot on free and advert packs still to take and a countdown to the next UTC midnight.
class UI_Shop_Daily : public UIPanelBase {
 public:
  engine::Text* lbl_Title = nullptr;
  engine::Text* lbl_CountDown = nullptr;
  std::vector<UI_Shop_NormalItem*> normalItemArray;
  float height = 0;
  bool canUpdate = false;
  bool allSellOut = true;
  float timer = 0;
  // The countdown's smallest shown unit last written (hours, minutes or seconds left): the text
  // is built again only when it changes, not every second.
  int64_t countDownShown = -1;

  // True while a free or advert deal is left; the main menu shows the shop tab's dot on it.
  static engine::Event<bool>& RefreshRedPointState();
  // What the section would raise for these packs without being built: a free or advert deal of the
  // day's selection not sold out.
  static bool AnyFreeOrAdvertLeft(const std::vector<ShopPackData>& packs);

  static void Register();
  void Awake() override;
  void Update() override;
  void RefreshUIData(const std::vector<ShopPackData>& packs, const UI_Shop_NormalItem::BuyAction& buy);
  // The day's selection: one pack per order group, by the day of the year of `today`.
  static std::vector<ShopPackData> GetShopPackDataList(const std::vector<ShopPackData>& packs,
                                                       const engine::DateTimeOffset& today);
  static std::vector<ShopPackData> GetShopPackDataList(const std::vector<ShopPackData>& packs);
  std::string CountDownText() const;

 private:
  // The countdown is written over this text, whose storage is reused minute after minute.
  void WriteCountDown(std::string& out) const;
  std::string countDown_;
};

// Sections with a re-roll for 5 gems or for an advert, and a countdown to the next UTC midnight.
class UI_Shop_RerollSection : public UIPanelBase {
 public:
  engine::Text* lbl_Title = nullptr;
  engine::Text* lbl_CountDown = nullptr;
  std::vector<UI_Shop_NormalItem*> normalItemArray;
  engine::Button* btn_watchAD = nullptr;
  engine::Button* btn_nOAD = nullptr;
  engine::Text* lbl_watchAD = nullptr;
  engine::Text* lbl_noWatchAD = nullptr;
  engine::Button* btn_Refresh = nullptr;
  engine::Text* lbl_Refresh = nullptr;
  float height = 0;
  std::function<void()> refreshCB;
  bool canUpdate = false;
  float timer = 0;

  void Awake() override;
  void Start() override;
  void Update() override;
  void RefreshUIData(const std::vector<ShopPackData>& packs, std::function<void()> reroll,
                     const UI_Shop_NormalItem::BuyAction& buy);
  void RefreshBtnState(bool mayWatch);
  void Reseter();
  void OnRefreshClick();
  void OnWatchAdClick();
};

// Items the current orders lack.
class UI_Shop_MainLineTask : public UI_Shop_RerollSection {
 public:
  static void Register();
};
// Discounted packs (built but kept hidden by the page).
class UI_Shop_Discount : public UI_Shop_RerollSection {
 public:
  static void Register();
};

// The box packs, with the time left until the next UTC midnight.
class UI_Shop_Packages : public UIPanelBase {
 public:
  engine::Text* lbl_ShopTitle = nullptr;
  engine::Text* lbl_RefreshTime = nullptr;
  std::vector<UI_Shop_NormalItem*> shopItemArray;

  static void Register();
  void Awake() override;
  void RefreshUIData(const std::vector<ShopPackData>& packs, const UI_Shop_NormalItem::BuyAction& buy);
};
