#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/ui/EventSystem.h"

namespace engine {
class GameObject;
class ScrollRect;
class Text;
class Transform;
}  // namespace engine

class MergeItemData;

// One cell of the bottom-store strip: taps send its item to the board, sideways drags scroll the
// strip, upward drags lift the item out to be dropped on the board.
class StoreItem : public engine::MonoBehaviour,
                  public engine::IPointerClickHandler,
                  public engine::IBeginDragHandler,
                  public engine::IDragHandler,
                  public engine::IEndDragHandler {
 public:
  std::shared_ptr<MergeItemData> mergeItemData;
  int32_t curIndex = -1;
  engine::Ref<engine::ScrollRect> scrollRect;
  engine::Ref<engine::Transform> parentTrans;
  bool hasSetParent = false;
  std::vector<engine::Ref<engine::GameObject>> saveObj;
  engine::Vector3 startWorldPos;
  engine::Vector3 startEventDataPos;
  int32_t dragCount = 0;
  engine::Vector3 _offsetPos;
  bool moveVertical = false;
  bool canClick = true;

  static void Register();
  void InitItem(int32_t index, const std::shared_ptr<MergeItemData>& record);
  void ReturnStartPos();
  void CheckTaskIcon(const std::shared_ptr<MergeItemData>& record, engine::Transform* holder);
  void CheckMaxLevelIcon(const std::shared_ptr<MergeItemData>& record, engine::Transform* holder);

  void OnPointerClick(engine::PointerEventData& e) override;
  void OnBeginDrag(engine::PointerEventData& e) override;
  void OnDrag(engine::PointerEventData& e) override;
  void OnEndDrag(engine::PointerEventData& e) override;

 private:
  bool PointerWorld(const engine::PointerEventData& e, engine::Vector3& out) const;
  bool TutorialBlocks() const;
};

// One cell of the info bar while a swallowing item is selected: one wanted item and its count.
class SwallowItem : public engine::MonoBehaviour {
 public:
  engine::Ref<engine::Transform> _itemTrans;
  engine::Ref<engine::Text> _itemCout;
  engine::Ref<engine::GameObject> _itemComplete;
  bool hasStart = false;
  std::shared_ptr<MergeItemData> ItemData;
  std::string _prefabName;
  engine::Ref<engine::GameObject> _itemObj;

  static void Register();
  void Start() override;
  void InitWithData(const std::shared_ptr<MergeItemData>& record, const std::string& name);
  void InitUI();
};
