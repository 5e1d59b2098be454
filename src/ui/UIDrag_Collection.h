#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "ui/NeighbourViews.h"

namespace engine {
class ScrollRect;
class RectTransform;
class Transform;
}  // namespace engine

struct CollectionFrameData {
  std::string chain;
  int32_t id = 0;
  engine::Ref<CollectionsFrameBase> item;
  std::string _frameTile;  // the chain name key: the frame's identity
  int32_t itemTotalCount = 0;
  engine::Vector3 localPos;
  int32_t height = 0;
};

// The collection book's long list: frame views exist only within 3000 units of the viewport's
// centre; farther ones go back to the owner.
class UIDrag_Collection : public engine::MonoBehaviour {
 public:
  static constexpr float kWindow = 3000;
  std::function<CollectionsFrameBase*(const std::string&, engine::Transform*)> onCreate;
  std::function<void(CollectionsFrameBase*, int32_t)> onRefresh;
  std::function<void(const std::string&, CollectionsFrameBase*)> onDestory;
  std::vector<CollectionFrameData> frameDataArray;
  engine::Ref<engine::Transform> mTrans;
  engine::Ref<engine::RectTransform> mPanel;
  engine::Ref<engine::ScrollRect> mScrollRect;
  float scrollViewHeight = 0;
  bool updateWrapContent = false;
  int32_t updateWrapFrameCount = 0;

  void Init(engine::GameObject* scrollView, std::vector<CollectionFrameData> frames,
            std::function<CollectionsFrameBase*(const std::string&, engine::Transform*)> create,
            std::function<void(CollectionsFrameBase*, int32_t)> refresh,
            std::function<void(const std::string&, CollectionsFrameBase*)> destroy);
  void SpringToItem(int32_t itemIndex, bool act);
  // Target content y of SpringToItem.
  float SpringTarget(int32_t itemIndex) const;
  void RefreshCurrentContent();
  void UpdateItem(CollectionsFrameBase* frame, int32_t index);
  void WrapContent();
  void Update() override;

 private:
  int32_t listener_ = 0;
};
