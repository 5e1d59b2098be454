#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "board/model/MergeItemViews.h"
#include "core/GridPos.h"
#include "engine/DateTime.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "engine/tween/Tween.h"

namespace engine {
class GameObject;
class Slider;
class Transform;
namespace anim {
class ParticleSystem;
}
}  // namespace engine

class MergeController;
class MergeItemData;
class UIMergeBase;

enum class MergeItemTweenType : int32_t {
  CreateByFlying = 0,
  CreateByScale = 1,
  Select = 2,
  Flying = 3,
  ChargeTween = 4,
  BoxJump = 5,
  CanMergeTween = 6,
  OpenPack = 7,
  BubbleFloat = 8,
  BoxExpand = 9,
  FlyingFromStore = 10,
};

// The view of one item on a board cell: its art, its state widgets, its ticks, tweens and effects,
// and the player's taps and drags on it.
class MergeItem : public MergeItemBase,
                  public engine::IPointerClickHandler,
                  public engine::IBeginDragHandler,
                  public engine::IDragHandler,
                  public engine::IEndDragHandler {
 public:
  struct ItemTweenSequence {
    engine::tween::Sequence sequence;
  };

  std::shared_ptr<MergeItemData> ItemData;
  engine::Ref<engine::Transform> spriteRootTran;
  engine::Ref<engine::GameObject> mainIconSprite;
  engine::Vector3 localScale{1, 1, 1};
  engine::Vector3 storeScale{0.8f, 0.8f, 1};
  engine::Ref<UIMergeBase> uiMergeBase;
  engine::Ref<MergeController> mergeController;
  bool IsBoxJump = false;
  bool IsPlayCharge = false;
  bool IsCanMove = true;
  std::map<MergeItemTweenType, ItemTweenSequence> sequenceDict;
  engine::Ref<engine::GameObject> _LockedWidget, _ItemDeadEffect, _BoxWidget, _BoxBrokeEffect, _TaskCheckWidget,
      _DailyTaskCheckWidget, _ChargeOverWidget;
  engine::Ref<engine::GameObject> _ClockWidgetObj;
  engine::Ref<engine::Slider> _ClockWidget;
  engine::Ref<engine::GameObject> _SpawnEffect, _SpinParticle;
  engine::Ref<engine::GameObject> _BubbleWidget;
  engine::Ref<engine::GameObject> _BubbleBrokeEffect;
  bool showingBorkeEffect = false;
  engine::Ref<engine::GameObject> _SpeedUpParticle, _BeAffectParticle;
  bool isShowingItemOnBagEffect = false;
  engine::Ref<engine::GameObject> fromBagToMapEffect;
  engine::Ref<engine::GameObject> _ClearCDEffect;
  engine::Ref<engine::GameObject> saveMaxLevelTag;
  float countDownTimer = 0, countDownTimer2 = 0;
  static inline Vector2Int CurDraggingPos{0, 0};
  engine::Ref<engine::GameObject> _timeBoosterParticle;
  engine::Ref<engine::GameObject> devour;
  engine::Ref<engine::Transform> Task;
  // The box art digit (1 to 3), drawn once per view when the box is first needed.
  int32_t boxDigit = 0;
  // Set while the material of the hint bounce is handed in; the art has none here.
  bool currentMat = false;

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  // ---- states and ticks
  void InitItemInfo(UIMergeBase* panel, MergeController* controller, const std::shared_ptr<MergeItemData>& record);
  void RefreshAllStates() override;
  void RefreshChargeAndClockState() override;
  void RefreshTaskCheckIcon();
  bool NeedFixSellView() const;
  bool IsTaskItem();
  void SetItemSibling(const std::string& where);
  void SetItemSibling(int32_t index);
  int32_t GetItemSiblingIndexByPos() const;
  void aroundItemData(std::vector<std::shared_ptr<MergeItemData>>& out) const;
  // One tick pass by hand (the 1 s and 0.2 s work), for a frame time.
  void Tick(float deltaTime);
  void TryAutoSpawn();
  void RefreshBoxAndLocked();
  void RefreshSpawnEffect();
  void RefreshSpinEffect();
  void RefreshBubble();
  void RefreshSpeedUpEffects();
  void RefreshMaxLevelTag();

  // ---- tweens and effects
  void PlayTween_Flying(engine::Vector3 target, std::function<void()> cb, float factor);
  void ReturnToSelfGridPos(bool showSelection);
  void PlayTween_FlyToOriginPos();
  void PlayTween_FlyingFromStore(engine::Vector3 start, engine::Vector3 end, std::function<void()> cb);
  void PlayTween_CreateByFly(engine::Vector3 target, bool defaultJump);
  void PlayTween_CreateByScale();
  void PlayTween_Selected();
  void PlayTween_CanMerge();
  void KillPlayTween_CanMerge();
  void StopPlayTweenCanMergeShader();
  void PlayTween_BoxJump();
  void KillPlayTween_BoxJump();
  void StopBoxJumpTween() override { KillPlayTween_BoxJump(); }
  void PlayTween_Charge();
  void PlayTween_BoxExpand(float delay);
  void PlayTween_BeSwallow();
  void PlayTween_Devour();
  void PlayTween_BubbleFloat();
  void StopTween_BubbleFloat();
  void ShowLockedOpenEffect(bool returnToPool) override;
  engine::Routine Coroutine_LockedOpen(bool returnToPool);
  void ShowBoxBrokeEffect() override;
  void ShowItemDeadEffect();
  void ShowBubbleBrokeEffect(bool returnToPool);
  void PlayClearCDEffect() override;
  void RefreshBagToMapEffet();
  void RefreshDragItemOnBag(engine::Vector3 pos);
  void StopPlayTween(MergeItemTweenType kind);
  void StopPlayAllTween();
  // Before the view goes back to the pool: its tweens stop. Errors are dropped.
  void BeforeUnspawn();
  void GetMainIconMat(bool material) { currentMat = material; }
  static void PunchScale(engine::GameObject* obj, const std::string& name, float time, float xGrowth, float yGrowth,
                         bool resetFirst);
  bool IsFlying() const;

  // ---- taps and drags
  void OnPointerClick(engine::PointerEventData& e) override;
  void OnBeginDrag(engine::PointerEventData& e) override;
  void OnDrag(engine::PointerEventData& e) override;
  void OnEndDrag(engine::PointerEventData& e) override;
  // The drop point lies over the storage strip (1.5 world units sideways, 0.4 up or down).
  bool IsOverStore(engine::Vector3 worldPoint) const;

 private:
  engine::GameObject* EnsureWidget(engine::Ref<engine::GameObject>& slot, const std::string& asset,
                                   engine::Transform* parent, const engine::Vector3* localPos);
  // The asset name is a plain text so the ticks build no string when nothing is created.
  void ShowWidget(engine::Ref<engine::GameObject>& slot, bool show, const char* asset,
                  engine::Transform* parent = nullptr, const engine::Vector3* localPos = nullptr);
  void ShowChargeIcon(bool show);
  void ShowClock(bool show, float value = 0);
  void ApplyCharge(int outcome, engine::DateTimeOffset end = {}, float period = 1);
  ItemTweenSequence& Entry(MergeItemTweenType kind);
  // Plays the kept sequence of a kind again from its start; false when there is none to replay (a
  // running one counts only with `endRunning`, which completes it first).
  bool Replay(MergeItemTweenType kind, bool endRunning);
  bool PointerWorld(const engine::PointerEventData& e, engine::Vector3& out) const;
  void StartFlight(engine::Vector3 target);
  void EndFlight(engine::Vector3 target);
  bool scheduledRefresh_ = false;
  std::vector<engine::Coroutine> timed_;
};
