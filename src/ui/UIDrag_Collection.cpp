/*
 * Keeps views only for frames near the viewport: Init stores the data and the owner's callbacks,
 * and each scroll event runs WrapContent, which creates missing views and gives back distant ones.
 * The component must sit on the scrolled content, since its own transform is the one moved and
 * measured. During an animated spring the scroll rect is off, so Update drives the wrapping
 * instead. Init creates no frames by itself.
 */
#include "ui/UIDrag_Collection.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/tween/Targets.h"
#include "engine/ui/ScrollRect.h"

namespace {
// Vertical centre of the viewport in the content's space.
float ViewCentreIn(engine::RectTransform* view, engine::Transform* content) {
  // Corner 0 is bottom left and corner 1 top left, so their mean y is the vertical centre.
  engine::Vector3 c[4];
  view->GetWorldCorners(c);
  float a = content->InverseTransformPoint(c[0]).y, b = content->InverseTransformPoint(c[1]).y;
  return (a + b) / 2;
}
}  // namespace

void UIDrag_Collection::Init(engine::GameObject* scrollView, std::vector<CollectionFrameData> frames,
                             std::function<CollectionsFrameBase*(const std::string&, engine::Transform*)> create,
                             std::function<void(CollectionsFrameBase*, int32_t)> refresh,
                             std::function<void(const std::string&, CollectionsFrameBase*)> destroy) {
  mTrans = transform();
  mScrollRect = scrollView ? scrollView->GetComponent<engine::ScrollRect>() : nullptr;
  mPanel = mScrollRect ? mScrollRect->viewRect() : (scrollView ? scrollView->rectTransform() : nullptr);
  frameDataArray = std::move(frames);
  onCreate = std::move(create);
  onRefresh = std::move(refresh);
  onDestory = std::move(destroy);
  scrollViewHeight = scrollView && scrollView->rectTransform() ? scrollView->rectTransform()->rect().height : 0;
  if (mScrollRect) {
    engine::Ref<UIDrag_Collection> self(this);
    listener_ = mScrollRect->onValueChanged.AddListener([self](engine::Vector2) {
      if (self) self->WrapContent();
    });
  }
}

void UIDrag_Collection::WrapContent() {
  if (!mPanel || !mTrans) return;
  float c = ViewCentreIn(mPanel.get(), mTrans.get());
  for (size_t i = 0; i < frameDataArray.size(); ++i) {
    auto& f = frameDataArray[i];
    bool near = std::fabs(f.localPos.y - c) <= kWindow;
    if (near && !f.item) {
      if (!onCreate) continue;
      CollectionsFrameBase* view = onCreate("UI_CollectionsFrame", mTrans.get());
      // Without a view the entry stays empty, so the next wrap asks again.
      if (!view) continue;
      f.item = view;
      view->transform()->set_localPosition(f.localPos);
      UpdateItem(view, static_cast<int32_t>(i));
    } else if (!near && f.item) {
      CollectionsFrameBase* view = f.item.get();
      // Emptied before the callback, so the entry no longer refers to the view when the owner gets
      // it back.
      f.item.reset();
      if (onDestory) onDestory("UI_CollectionsFrame", view);
    }
  }
}

float UIDrag_Collection::SpringTarget(int32_t itemIndex) const {
  float A = 0, B = 0;
  for (size_t i = 0; i < frameDataArray.size(); ++i)
    (static_cast<int32_t>(i) < itemIndex ? A : B) += static_cast<float>(frameDataArray[i].height + 60);
  // If the rest of the list is shorter than the viewport, the target stops near the list's end.
  // Three frames of 400 count 460 each; with a viewport of 1000, item 2 gives 920 + 460 - 1000 +
  // 60 = 440, while item 0 gives 0.
  return B < scrollViewHeight ? A + B - scrollViewHeight + 60 : A;
}

void UIDrag_Collection::SpringToItem(int32_t itemIndex, bool act) {
  if (!mTrans) return;
  float target = SpringTarget(itemIndex);
  engine::Vector3 p = mTrans->localPosition();
  if (!act) {
    mTrans->set_localPosition({p.x, target, p.z});
    WrapContent();
    return;
  }
  if (mScrollRect) mScrollRect->set_enabled(false);
  updateWrapContent = true;
  // Moves at 5000 units a second on average but takes at least one second: 12000 units take 2.4 s,
  // 3000 take 1 s.
  float seconds = std::max(1.0f, std::fabs(target - p.y) / 5000);
  engine::Ref<UIDrag_Collection> self(this);
  engine::tween::MoveLocalY(mTrans.get(), target, seconds).SetEase(engine::tween::Ease::OutQuad).OnComplete([self] {
    if (!self) return;
    self->updateWrapContent = false;
    self->updateWrapFrameCount = 0;
    if (self->mScrollRect) self->mScrollRect->set_enabled(true);
  });
}

void UIDrag_Collection::Update() {
  if (!updateWrapContent) return;
  // Wraps on every second update; counting from 0, the first update of a spring does not wrap.
  if (++updateWrapFrameCount % 2 == 0) WrapContent();
}

void UIDrag_Collection::RefreshCurrentContent() {
  for (auto& f : frameDataArray)
    if (f.item) f.item->RefreshLaguageText();
}

void UIDrag_Collection::UpdateItem(CollectionsFrameBase* frame, int32_t index) {
  if (onRefresh) onRefresh(frame, index);
}
