/*
 * Declares the pass panel's widgets, its view state and the calls that drive it. Register binds
 * the widget pointers by name, OnInitUI sets up the listeners and rows, and OnShowUI and Update
 * keep the view current. Types used only through pointers are forward declared, which keeps their
 * headers out of every includer.
 */
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "engine/Event.h"
#include "engine/Object.h"
#include "ui/UIPanelBase.h"

class BattlePassDefinition;
class BattlePassRankRewardItemBase;
class UIDrag_GoldReward;

namespace engine {
class Button;
class GameObject;
class RectTransform;
class Slider;
class Text;
class Transform;
}  // namespace engine

// The pass panel: one row per stage, the progress to the next stage, a preview of the stage's big
// reward and the season's countdown. While the pass is dormant it opens with no rows.
class UIPanel_BattlePass : public UIPanelBase {
 public:
  // The widget pointers start null and are bound by name; the code tests them before use, so a
  // layout may leave some out.
  engine::Button *btn_OpenDailyTsk = nullptr, *btn_ShowTutor = nullptr, *btn_Gata = nullptr, *btn_Buy = nullptr,
                 *btn_Exit = nullptr;
  engine::GameObject* scrollView = nullptr;
  UIDrag_GoldReward* wrapContent = nullptr;
  engine::RectTransform* layoutGroup = nullptr;
  engine::Text *t_NextRank = nullptr, *t_ExpNum = nullptr, *t_CountDownTime = nullptr, *t_Buy = nullptr,
               *t_GoldPass = nullptr, *t_Free = nullptr, *t_PreviewLevel = nullptr, *t_PreviewVip = nullptr,
               *t_PreviewFree = nullptr;
  engine::Slider* slider = nullptr;
  engine::Transform *previewVipBg = nullptr, *previewFreeBg = nullptr;

  // Points into the shared stage table and is null until OnInitUI. It is not owned here.
  const std::map<int32_t, BattlePassDefinition>* battlePassDefinition = nullptr;
  float StartPosY = 0;
  // Height of one row, used for the row positions, the content size and the scroll target alike.
  static constexpr float height = 300;
  bool todayIsOpened = false;
  // Whole seconds left. At 0 or below, Update stops counting.
  int32_t countDownTime = 0;
  // Part of a second gathered since the last tick.
  float timer = 0;
  // Asset name behind each preview object, compared to decide whether the object can stay.
  std::string saveFreePreviewName, saveVipPreviewName;
  engine::Ref<engine::GameObject> saveFreePreviewObj, saveVipPreviewObj;
  bool rowsBuilt = false;

  static void Register();
  void OnInitUI() override;
  engine::Routine OnShowUI() override;
  void Update() override;
  void RefreshView();
  int32_t GetCurrentCanCollectRealIndex();
  void HintBuy();
  void ClickCloseButton();
  BattlePassRankRewardItemBase* CreateItem(const std::string& assetName, engine::Transform* parent);
  void DestoryItem(const std::string& assetName, BattlePassRankRewardItemBase* row);
  void RefreshItem(BattlePassRankRewardItemBase* row, int32_t index);

 private:
  // Keeps a repeated OnInitUI from adding listeners and rows twice.
  bool inited_ = false;
  engine::Subscription scoreSub_;
  engine::Routine BuildRows();
  void RefreshPreviewItem();
  void RefreshLanguage();
  static void ShowPreview(const std::string& asset, engine::Transform* parent, std::string& savedName,
                          engine::Ref<engine::GameObject>& savedObj);
};
