/*
 * Declares the dungeon page and the two kinds of cell it lists: a dungeon cell is fed a definition
 * and a state, a branch cell the page and a board type. The page reaches its cells through
 * engine::Ref handles, and each branch cell keeps such a handle back to the page. The widget
 * pointers are plain, start null and own nothing. Page and branch cell both hold event
 * subscriptions as members, next to the state those events concern.
 */
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "board/model/MergeLevelManager.h"
#include "core/MergeRewardItem.h"
#include "engine/DateTime.h"
#include "engine/Event.h"
#include "engine/Object.h"
#include "progress/dungeon/DungeonDefinition.h"
#include "ui/UIPanelBase.h"

namespace engine {
class Button;
class GameObject;
class Image;
class Text;
class Transform;
class ScrollRect;
class VerticalLayoutGroup;
}  // namespace engine
class Page_Dungeon;

// One dungeon on the dungeon page: its picture and texts for its state, rewards, enter button.
class DungeonItem : public engine::MonoBehaviour {
 public:
  engine::GameObject* blurEffect = nullptr;
  engine::Image* img_bg = nullptr;
  engine::Text* text_title = nullptr;
  engine::Text* text_des = nullptr;
  engine::Text* btn_entText = nullptr;
  engine::Text* btn_noEntText = nullptr;
  engine::Button* btn_enter = nullptr;
  engine::GameObject* btn_noEnter = nullptr;
  engine::GameObject* finishTag = nullptr;
  engine::Text* t_Complete = nullptr;
  engine::GameObject* effect_Finish = nullptr;
  engine::GameObject* rewardRoot = nullptr;
  // Borrowed pointer to a definition, null until one is given; the cell must not delete it.
  const DungeonDefinition* mDef = nullptr;
  DungeonState mState = DungeonState::none;
  bool bound = false;

  static void Register();
  void Start() override;
  void SetData(const DungeonDefinition* def, DungeonState state);
  void RefreshUI();
  void RefreshLanguageText();
  void RegisterBtnEvent();
  void CreatRewardItems(const std::vector<MergeRewardItem>& list);
  void PlayEffect();
  void DelayRefresh();
};

// The cell of the branch season's board or of an open festival.
class BranchItem : public engine::MonoBehaviour {
 public:
  engine::GameObject* blurEffect = nullptr;
  engine::GameObject* img_outline = nullptr;
  engine::Image* img_bg = nullptr;
  engine::Image* img_Title = nullptr;
  engine::Text* text_title = nullptr;
  engine::Text* text_des = nullptr;
  engine::Text* btn_entText = nullptr;
  engine::Text* btn_noEntText = nullptr;
  engine::Button* btn_enter = nullptr;
  engine::GameObject* btn_noEnter = nullptr;
  engine::Text* text_countDown = nullptr;
  // A new cell starts active but not open and with no board type, so these values mean nothing
  // until a board has been assigned.
  bool isOpen = false;
  bool isActive = true;
  MergeLevelType levelType = MergeLevelType::none;
  engine::Ref<Page_Dungeon> page_Dungeon;
  engine::TimeSpan leftTime;
  float timer = 0;

  static void Register();
  void Start() override;
  void Update() override;
  void RefreshBranch(Page_Dungeon* page, MergeLevelType type);
  void RefreshLanguageText();
  void SetTimeOffset();
  void RefreshState();

 private:
  // The handles are stored in the cell because a subscription has to be kept somewhere for as long
  // as its handler is wanted.
  engine::Subscription resetSub_, seasonResetSub_;
  void OnEnter();
};

// Page 4 of the main menu: the open festival, the daily event, the branch season and the dungeons.
class Page_Dungeon : public UIPanelBase {
 public:
  engine::Transform* layout = nullptr;
  engine::ScrollRect* dungeonScroll = nullptr;
  engine::GameObject* dungeonItem = nullptr;
  // Refs rather than raw pointers, because a cell is an engine object that can be destroyed apart
  // from this list; test an entry before using it.
  std::vector<engine::Ref<DungeonItem>> dungeonItemList;
  engine::Ref<engine::GameObject> dailyGo;
  // Pairs in a vector, not a map: insertion order is kept, a lookup has to walk the entries, and
  // nothing in the type prevents two entries for one board.
  std::vector<std::pair<MergeLevelType, engine::Ref<BranchItem>>> saveBranchDic;
  engine::Ref<engine::GameObject> go;

  static void Register();
  void OnInitUI() override;
  void InitDailyAcitve();
  void InitTotalBranch();
  void RefreshTotalBranch();
  void InitDungeonUI();
  void RefreshDungeonUI();
  // A coroutine, unlike RefreshDungeonUI, so its steps can be spread over time and the returned
  // routine has to be run.
  engine::Routine RefreshDungeonUIByComplete();

  // The layout's y that brings the completed dungeon into view (scroll step of the sequence).
  static float ScrollTarget(int32_t branchCells, const std::vector<MergeLevelType>& dungeons, MergeLevelType completed,
                            float spacing, float viewHeight, float top, float bottom, int32_t* countedBefore = nullptr);

 private:
  engine::Subscription completeSub_, openSub_, festivalSub_, branchSub_, branchResetSub_;
  DungeonItem* MakeDungeonCell();
  BranchItem* BranchCellOf(MergeLevelType t);
  void SetBranchCell(MergeLevelType t, BranchItem* cell);
};
