#pragma once
#include <memory>
#include <optional>
#include <string>

#include "board/model/MergeItemViews.h"
#include "core/GridPos.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "engine/tween/Tween.h"
#include "engine/ui/EventSystem.h"

namespace engine {
class GameObject;
class Transform;
namespace anim {
class Body2D;
class ParticleSystem;
}  // namespace anim
}  // namespace engine

class MergeController;
class MergeItemData;

// The view of an item wrapped in a bubble that floats above the board.
class BubbleItem : public BubbleItemBase,
                   public engine::IPointerClickHandler,
                   public engine::IBeginDragHandler,
                   public engine::IDragHandler,
                   public engine::IEndDragHandler {
 public:
  static constexpr float Max_x = 460;
  static constexpr float Min_x = -460;

  engine::Ref<engine::Transform> _rootTrans;
  engine::Ref<engine::GameObject> _itemObj;
  engine::Ref<engine::anim::ParticleSystem> _bubble;
  engine::Ref<engine::GameObject> _bubbleBroke;
  engine::Ref<engine::anim::Body2D> _rigidbody;
  engine::Vector3 _lastPos;
  bool hasStart = false;
  engine::Ref<MergeController> mergeController;
  std::shared_ptr<MergeItemData> ItemData;
  bool _readyToFloat = false;
  float _readyFloatInterval = 0;
  float _checkInterval = 0;
  float _checkInterval_bubbleDie = 0;
  bool _onDragging = false;
  engine::Vector3 _lastDragPos;
  engine::Vector3 _offsetPos;
  engine::tween::Tween _floatTween;

  static void Register();
  void Start() override;
  void Update() override;

  void InitWithData(const std::shared_ptr<MergeItemData>& record, MergeController* controller);
  void UnlockBubble() override;
  // The per-frame work, the bob and the bubble particle stop (also before the pool takes it).
  void StopAllBubbleStates();

  void InitUI();
  void BubbleFloat();
  void StopTweenBubbleFloat();
  void ShowBubbleParticle();
  void StopBubbleParticle();
  void CheckLocalPosition();
  void ShowAddToRewardBoxTween(const std::string& itemName);
  void PlayBubbleBrokeEffect();
  engine::Routine WaitToUnspawnBubble();

  void OnPointerClick(engine::PointerEventData& e) override;
  void OnBeginDrag(engine::PointerEventData& e) override;
  void OnDrag(engine::PointerEventData& e) override;
  void OnEndDrag(engine::PointerEventData& e) override;

  // The vertical band bubbles are kept in while dragged (the board panel sets it).
  static inline float BubbleZoneMinY = -600;
  static inline float BubbleZoneMaxY = 600;

 private:
  // The free cell nearest the one the bubble floats over, else nearest the board's first.
  std::optional<Vector2Int> FreeCellBelow();
  // Popped or run out: decided and applied by the board's rules, then the bubble bursts.
  void EndBubble(bool popped);
  bool PointerWorld(const engine::PointerEventData& e, engine::Vector3& out) const;
};
