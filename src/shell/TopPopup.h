/*
 * Declares the popup that serves two modes from one layout, chosen by openType, which OnShowUI
 * takes from the data the panel was opened with. RefreshUI then fills either the energy part or
 * the experience part. The layout pointers stay null until the prefab binds them or OnInitUI finds
 * them, and the code tests them before use. In energy mode the purchase methods grant energy and
 * then refresh prices and buttons, while Update drives the countdowns through Tick. In experience
 * mode RefreshExp builds the reward cells that GetLevelReward pays out.
 */
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/MergeRewardItem.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "shell/TopResourceManager.h"
#include "ui/UIPanelBase.h"

namespace engine {
class Button;
class GameObject;
class Slider;
class Text;
class Transform;
}  // namespace engine
class UI_MonthCard;

// The energy and experience popup: in energy mode it sells energy (gems at a daily doubling price,
// one free tutorial purchase, adverts, the daily pack); in experience mode it claims level rewards.
class TopPopup : public UIPanelBase {
 public:
  engine::Button* btn_Close = nullptr;
  engine::Text* text_Title = nullptr;
  engine::GameObject* AD_bg = nullptr;
  engine::GameObject* leagueEnergy = nullptr;
  engine::GameObject* expGO = nullptr;
  engine::Button* btn_ClaimExpReward = nullptr;
  engine::Button* btn_NoClaimExpReward = nullptr;
  engine::Transform* itemTF = nullptr;
  engine::Text* expItemDesText = nullptr;
  engine::Text* levelText = nullptr;
  engine::Text* t_Exp = nullptr;
  engine::Text *greyBtnText = nullptr, *noclaimgreyBtnText = nullptr;
  engine::Slider* scrollBar = nullptr;
  engine::GameObject* particle = nullptr;
  engine::GameObject* energyGO = nullptr;
  engine::Button* btn_CostMoney = nullptr;
  engine::Button* btn_CostMoney_Not = nullptr;
  engine::Button* btn_CostGem = nullptr;
  engine::Button* btn_AD = nullptr;
  engine::Button* btn_noAD = nullptr;
  // Indexed by reward kind: 0 gems, 1 coins, 2 energy.
  engine::Transform* dailyPackItemIcons[3] = {};
  engine::Text* dailyPackItemLabels[3] = {};
  engine::Text* countDown = nullptr;
  engine::Text* discountPrice = nullptr;
  engine::Text* t_SellOut = nullptr;
  engine::Text* energyCostText = nullptr;
  engine::Text* energyTutorialFreeText = nullptr;
  engine::Text* energyFreeText = nullptr;
  engine::Text* energyNoFreeText = nullptr;
  engine::Text* NoFreeTime = nullptr;
  engine::Text* energyNoAdFree = nullptr;
  engine::Text* txtProportion = nullptr;
  engine::Text* txtKind = nullptr;
  engine::Text* txtRewardCount = nullptr;
  UI_MonthCard* ui_MonthCard = nullptr;
  std::vector<MergeRewardItem> rewardItems;
  // The daily pack as a purchasable record.
  std::string paySaveId, payId;
  float payCost = 0;
  // Set anew at each showing; it selects which half of the popup is filled.
  TopResourceType openType = TopResourceType::NONE;
  std::vector<engine::Ref<engine::GameObject>> saveBg;
  // The rewards waiting to be claimed, index by index with ui_ItemGO.
  std::vector<MergeRewardItem> spawnGO_List;
  std::vector<std::string> prefabNameList;
  std::vector<engine::Ref<engine::GameObject>> ui_ItemGO;
  int32_t currentLevel = 0;
  // The cards' height before their drop, read once from AD_bg.
  float localPos_y = 0;
  // Seconds until the next advert. Tick counts only values above 0, so the initial -1 keeps it
  // idle until RefreshAdCountDown sets a real one.
  int32_t adCoolTime = -1;
  float timer = 0;
  // While true, the next tap on the gem button costs nothing; that tap clears it.
  bool isTutorialBuyEnergy = false;

  static void Register();
  // Energy per advert: "ad_energy" when above 0, else 50.
  static int32_t AdEnergy();
  // The next gem price after paying `cost`: doubles up to 100.
  static int32_t NextEnergyCost(int32_t cost) { return 2 * cost < 100 ? 2 * cost : 100; }

  void OnInitUI() override;
  engine::Routine OnShowUI() override;
  engine::Routine OnHideUI() override;
  void Update() override;
  // Kept apart from Update so the passing time is given as a parameter.
  void Tick(float deltaTime);

  void ADGiftShowAni();
  engine::Routine RefreshUI();
  engine::Routine RefreshExp();
  void SetupExpUI();
  void RefreshExpUI();
  void RefreshEnergyUI(bool tutorialFree);
  void RefreshAdCountDown();
  void InitEnergyCostMoneyRewards();
  void SellOut();
  void GetEnergy();
  void GetLevelReward();
  void CloseButton();
  void ClickWatchAD();
  void ClickBuyEnergy();
  void BuyEnergyByMoney();

 private:
  void ShowPrice();
};
