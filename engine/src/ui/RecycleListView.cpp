/*
 * Shows a long list with cells for just the rows near the view. Reload measures the rows through
 * the count and size callbacks, then Refill picks the visible range and asks cell to fill it,
 * offering cells that rows have given up. LateUpdate repeats Refill to follow scrolling. Changed
 * data needs another Reload, since row positions are cached.
 */
#include "engine/ui/RecycleListView.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/ui/ScrollRect.h"

namespace engine {

RectTransform* RecycleListView::Content() const {
  return scroll ? scroll->content : nullptr;
}

float RecycleListView::ViewHeight() const {
  RectTransform* v = scroll ? scroll->viewRect() : nullptr;
  return v ? v->rect().height : 0;
}
float RecycleListView::Scrolled() const {
  RectTransform* c = Content();
  return c ? std::clamp(c->anchoredPosition.y.get(), 0.0f, std::max(0.0f, total_ - ViewHeight())) : 0;
}
void RecycleListView::SetScrolled(float y) {
  if (RectTransform* c = Content()) {
    c->anchoredPosition.y = std::clamp(y, 0.0f, std::max(0.0f, total_ - ViewHeight()));
    if (scroll) scroll->StopMovement();
  }
}

int32_t RecycleListView::FirstVisible() const {
  const float y = Scrolled();
  // Finds the first row starting below y and steps back one: with tops 0, 50 and 110 and y = 60
  // the answer is row 1. An empty list gives 0.
  auto it = std::upper_bound(top_.begin(), top_.end(), y);
  return it == top_.begin() ? 0 : static_cast<int32_t>(it - top_.begin()) - 1;
}

void RecycleListView::Reload(bool keepPlace) {
  // The old place must be read before the arrays are rewritten. Being within one unit of the end
  // counts as at the end.
  const bool atEnd = total_ > 0 && Scrolled() >= total_ - ViewHeight() - 1;
  const int32_t anchor = top_.empty() ? 0 : FirstVisible();
  const float within = top_.empty() ? 0 : Scrolled() - top_[anchor];
  const int32_t n = count ? std::max(0, count()) : 0;
  top_.assign(n, 0);
  height_.assign(n, 0);
  float y = 0;
  for (int32_t i = 0; i < n; ++i) {
    top_[i] = y;
    height_[i] = size ? std::max(0.0f, size(i)) : 0;
    y += height_[i] + (i + 1 < n ? spacing : 0);
  }
  total_ = y;
  if (RectTransform* c = Content()) {
    c->anchorMin = {0, 1};
    c->anchorMax = {1, 1};
    c->pivot = {0.5f, 1};
    c->sizeDelta.y = total_;
  }
  // A list that was at its end stays there as it grows; otherwise the same row index keeps its
  // offset in the view. SetScrolled clamps total_ to the last reachable position.
  if (keepPlace && atEnd)
    SetScrolled(total_);
  else if (keepPlace && anchor < n)
    SetScrolled(top_[anchor] + within);
  else
    SetScrolled(keepPlace ? Scrolled() : 0);
  Refill(true);
}

void RecycleListView::JumpTo(int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(top_.size())) return;
  SetScrolled(top_[index]);
  Refill(false);
}
void RecycleListView::JumpToEnd() {
  SetScrolled(total_);
  Refill(false);
}

void RecycleListView::Refill(bool force) {
  RectTransform* content = Content();
  if (!content) return;
  const float y = Scrolled(), view = ViewHeight();
  // Makes the per-frame call cheap while neither position nor view height has changed.
  if (!force && y == lastScrolled_ && view == lastView_) return;
  lastScrolled_ = y;
  lastView_ = view;
  const int32_t n = static_cast<int32_t>(top_.size());
  // Starts as an empty range, so with no row in view the filling loop does not run.
  int32_t first = n, last = -1;
  for (int32_t i = FirstVisible(); i < n; ++i) {
    if (top_[i] > y + view + overscan) break;
    if (top_[i] + height_[i] < y - overscan) continue;
    first = std::min(first, i);
    last = i;
  }
  // Cells of rows that left the view (or of every row, on a reload) become spare.
  std::vector<std::pair<int32_t, GameObject*>> keep;
  for (auto& [i, go] : shown_) {
    if (!force && i >= first && i <= last)
      keep.emplace_back(i, go);
    else if (go)
      spare_.push_back(go);
  }
  shown_.clear();
  for (int32_t i = first; i <= last; ++i) {
    auto k = std::find_if(keep.begin(), keep.end(), [i](auto& e) { return e.first == i; });
    GameObject* go = nullptr;
    if (k != keep.end()) {
      go = k->second;
    } else if (cell) {
      GameObject* reuse = nullptr;
      if (!spare_.empty()) {
        reuse = spare_.back();
        spare_.pop_back();
      }
      go = cell(i, reuse);
      // The callback may return a different object; the refused one goes back to the spares.
      if (reuse && go != reuse) spare_.push_back(reuse);
    }
    if (!go) continue;
    go->SetActive(true);
    if (auto* rt = dynamic_cast<RectTransform*>(go->transform())) {
      if (rt->parent() != content) rt->SetParent(content, false);
      rt->anchorMin = {0.5f, 1};
      rt->anchorMax = {0.5f, 1};
      rt->pivot = {0.5f, 1};
      rt->anchoredPosition = {rt->anchoredPosition.x, -top_[i]};
    }
    shown_.emplace_back(i, go);
  }
  // Spares are hidden after filling, so a cell reused in this pass is not switched off and on
  // again.
  for (GameObject* go : spare_)
    if (go && go->activeSelf()) go->SetActive(false);
}

void RecycleListView::LateUpdate() {
  Refill(false);
}

}  // namespace engine
