#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "board/model/BoardServices.h"
#include "board/model/MergeItemDefinition.h"
#include "core/GridPos.h"
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/tween/Tween.h"

namespace engine {
class CanvasGroup;
class GameObject;
class Image;
class Sprite;
class Transform;
namespace anim {
class ParticleSystem;
}
}  // namespace engine

struct DropOutcome;
struct StoreDropDecision;
struct TapDecision;
class MergeItemData;
class MergeMapData;
class MergeGridData;
class MergeItem;
class BubbleItem;
class StoreItem;
class UIMergeBase;

// One floor cell of the board.
class MergeGrid : public engine::MonoBehaviour {
 public:
  std::shared_ptr<MergeGridData> gridData;
  Vector2Int gridPos() const;
  void SetGridData(std::shared_ptr<MergeGridData> data) { gridData = std::move(data); }
  void SetAlpha(float alpha);
  void SetSprite(std::shared_ptr<engine::Sprite> sprite);
};

// Runs the merge board on screen: floors, item and bubble views, drops and merges, productions,
// the selection frame, the merge hint and the counters. The last one set up is the current one.
class MergeController : public engine::MonoBehaviour, public MergeControllerLink {
 public:
  static inline engine::Ref<MergeController> CurrentController;
  static MergeController* Current() { return CurrentController.get(); }

  engine::Ref<UIMergeBase> uiMergeBase;
  int32_t gridXCount = 7;
  int32_t gridYCount = 8;
  int32_t gridWidth = 150;
  std::vector<engine::Ref<MergeGrid>> gridprefabList;
  std::shared_ptr<engine::Sprite> saveGridDefaultSprite;
  engine::Ref<engine::Transform> dragPanelTran;
  engine::Ref<engine::Transform> mapRoot;
  engine::Ref<engine::Transform> gridRoot;
  engine::Ref<engine::Transform> bubbleRoot;
  engine::Ref<engine::Transform> storeTrans;
  engine::Ref<engine::Transform> rewardBoxTrans;
  engine::Ref<engine::CanvasGroup> selectBox;
  engine::Ref<engine::Transform> mergeEffectTran;
  std::shared_ptr<MergeItemData> currentSelectItemData;
  bool hasItemDragging = false;
  bool hideGrid = false;
  std::vector<engine::Ref<MergeGrid>> saveGridList;
  int32_t index = 0;
  bool isRevoking = false;
  float countDownTime = 0;
  std::vector<std::shared_ptr<MergeItemData>> itemList;
  // The hint scan's order marks per item of `itemList`, kept between scans.
  std::vector<int8_t> hintTaskMarks_;
  std::shared_ptr<MergeItemData> hintItemData;
  bool hasFound = false;
  engine::tween::Sequence selectBoxSequence;
  engine::Ref<engine::GameObject> mergeEffect;
  engine::Ref<engine::anim::ParticleSystem> effect_MergeAbove;
  engine::Ref<engine::GameObject> effect_MergeAboveObj;
  bool isShowAboveEffect = false;
  int32_t lastMergeNum = 0, mergeNum = 0;
  int32_t lastProduceNum = 0, produceNum = 0;
  float commitCountDownTime = 600;

  int32_t GridXCount() const { return gridXCount; }
  int32_t GridYCount() const { return gridYCount; }
  int32_t GridWidth() const { return gridWidth; }
  engine::Transform* DragPanelTran() const { return dragPanelTran.get(); }
  engine::Transform* MapRoot() const { return mapRoot.get(); }
  engine::Transform* StoreTrans() const { return storeTrans.get(); }
  engine::Transform* RewardBoxTrans() const { return rewardBoxTrans.get(); }

  // Name of the floor template under the board scene (becomes entry 1 of gridprefabList).
  std::string floorTemplateName;

  static void Register();
  void Awake() override;
  void OnDestroy() override;
  void Update() override;

  // ---- set-up, grid and coordinates
  void SetMergeSystem(UIMergeBase* panel);
  void InitMapInfo(UIMergeBase* panel);
  void CleanMap();
  void StopTween_BoxSelected();
  void CheckMapSize();
  void TryInitRemoteAsset();
  bool IsCreatePrefab(const std::string& firstDigit) const;
  MergeItem* CreateItem_WithData(const std::shared_ptr<MergeItemData>& record);
  bool CreateBubbleItemByLocalData(const std::shared_ptr<MergeItemData>& record);
  void RefreshMergeItemByChangeItem();
  bool ConvertLocalPositionToGrid(engine::Vector3 worldPos, Vector2Int& cell) const;
  void ShowWithTween_BoxSelected(engine::Vector3 worldPos, std::function<void()> cb = {}, bool needFirstShrink = false,
                                 float delay = 0);
  void HideWithTween_BoxSelected();
  void PlayMergeEffect(engine::Transform* parent);

  // Relays to the panel, each guarded.
  void FixSellItem();
  void RefreshRewardBox() override;
  void DestroyTaskItemById(const std::string& taskId);
  void SetNeedleNum();
  void RefreshBottomStore();
  void RefreshSelectItemInfo();
  void TryTweenTaskBack();

  // ---- drag and merge rules
  // A drop of a board item: the board's rules decide (DecideDrop), this applies and saves once.
  void TryMergeItem(MergeItem* dragged, Vector2Int endCell);
  bool MergeTwoItem(const std::shared_ptr<MergeItemData>& dragged, Vector2Int endCell, engine::Vector3 worldPos);
  void OpenNearBox(Vector2Int cell);
  int32_t ReturnMergeItemLeftSpawnCount(const MergeItemData& dragged, const MergeItemData& end) const;
  void TryMergeItemFromStore(StoreItem* store, Vector2Int endCell);
  void RemoveItemFromStore(const std::shared_ptr<MergeItemData>& record) override;
  void RemoveItemFromStore(const std::shared_ptr<MergeItemData>& record, int32_t& index);
  void MoveAboveMergeItem(MergeItem* dragged);
  void MoveAboveMergeItem(StoreItem* store, Vector2Int endCell);
  void RefreshMergeAboveEffect(bool show, engine::Vector3 worldPos);
  void RefreshMergeAboveEffectClear();

  // ---- creation, selection and cell search
  bool CreateItem_InGridDirectly(const std::string& itemName, Vector2Int cell, bool effect, int32_t count);
  void CreateItem_FlyToGrid(const std::string& itemName, engine::Vector3 start, Vector2Int cell, int32_t bubbleSeconds,
                            bool locked, bool selected, bool defaultJump);
  void CreateBubbleItem(const std::string& itemName, int32_t seconds, engine::Vector3 start);
  void CreateItem_ByClickStoreItem(const std::shared_ptr<MergeItemData>& stored, engine::Vector3 worldPos,
                                   Vector2Int cell, bool fromStoreFlight);
  void StorePackUIReturnMap(Vector2Int cell, const std::shared_ptr<MergeItemData>& record);
  void TopStorePackUIReturnMap(Vector2Int cell, const std::shared_ptr<MergeItemData>& record);
  static std::string FindItemFromPool(const std::string& pondId);
  bool TryGetNearEmptyGrid(Vector2Int start, Vector2Int& out, bool showTip);
  bool TryGetNearEmptyGrid(Vector2Int start, Vector2Int& out, engine::Vector3 tipWorldPos);
  bool TryGetEmptyGridAround(Vector2Int start, Vector2Int& out, bool sidewaysOnly) const;
  void SetCurrentSelectData(const std::shared_ptr<MergeItemData>& record);
  void SellSelectedItem();
  bool IsRevoking() const { return isRevoking; }

  // ---- merge hint, counters and order refresh
  void FrameStep(float deltaTime);
  void ResetTipCountDown() { countDownTime = 0; }
  void HintScan();
  void TryKillMergeTween(const MergeItemData& record);
  void TryCommitMergeCount();
  void TryCommitProduceCount();
  void CommitByQuitGame();
  void RefreshMergeItemByCompleteTask();
  void HideMergeUI();

  // ---- producer taps, energy and boosters
  void OnClickSelectItem(const std::shared_ptr<MergeItemData>& record);
  bool SpawnRandomItem_ByContainer(MergeItem* view, const std::function<void()>& consume, bool locked);
  bool CanAffordEnergy(bool showPopup, int32_t count);
  void SpendEnergy(int32_t count);
  void UseTimeBooster();
  void ShowTimeBoosterEffect(Vector2Int cell);

  // ---- the model's link
  MergeItemData* selectedItemData() override { return currentSelectItemData.get(); }
  void ClearSelectItem() override { SetCurrentSelectData(nullptr); }
  void UnspawnMergeItem(MergeItemBase* view) override;
  engine::Vector3 storeWorldPosition() override;

  // ---- helpers shared by the views
  static MergeMapData* Map();
  // The floor object of a cell of the current map, or null.
  engine::GameObject* FloorOf(Vector2Int cell) const;
  bool IsMapCell(Vector2Int cell) const;
  // Pixels of one world unit of the board's canvas (distances given in world units scale by it).
  float WorldUnit() const;
  // Saves the current board's cells, storage and bubbles in this frame.
  static void SaveBoard();
  static void Unspawn(MergeItem* view);
  static void Unspawn(BubbleItem* view);

 private:
  // Carries out a decided drop and plays it; true when the board changed and must be saved.
  bool ApplyDrop(MergeItem* dragged, const DropOutcome& drop);
  // The same for a drop from the bottom storage, and for a tap on the selected item.
  bool ApplyStoreDrop(StoreItem* store, const StoreDropDecision& drop);
  void ApplyTap(MergeItem* view, const std::shared_ptr<MergeItemData>& tapped, const TapDecision& tap);
  // The "no room" tip over a cell, when nothing can be placed around it.
  void ShowNoRoomTip(Vector2Int cell);
  void EndUsedItem(const std::shared_ptr<MergeItemData>& d);
  void RemoveCell(const std::shared_ptr<MergeItemData>& d);
  MergeItem* SpawnView(const std::string& name);
  void FlyBack(MergeItem* view);
  engine::tween::Sequence aboveFade_;
};
