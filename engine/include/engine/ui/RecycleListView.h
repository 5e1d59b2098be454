#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/Component.h"

namespace engine {

class GameObject;
class RectTransform;
class ScrollRect;

// A vertical list that makes cells only for the rows in view and reuses them as the reader scrolls.
// The owner says how many rows there are, how tall each one is and fills a cell for a row (handed a
// cell to reuse, or none: then it makes one under `content`). Rows are laid from the top.
class RecycleListView : public MonoBehaviour {
 public:
  ScrollRect* scroll = nullptr;
  std::function<int32_t()> count;
  std::function<float(int32_t index)> size;
  std::function<GameObject*(int32_t index, GameObject* reuse)> cell;
  float spacing = 0;
  // Rows drawn beyond the view's edges, so a short fling shows no gap.
  float overscan = 100;

  // Measures the rows again and refills the view. With `keepPlace` the row at the top stays where
  // the reader sees it; a reader at the end stays at the end (new rows come into view).
  void Reload(bool keepPlace = true);
  // Scrolls so that the row's top is at the view's top (the end when the rest is shorter).
  void JumpTo(int32_t index);
  void JumpToEnd();
  // The rows in view, in order, with their cells.
  const std::vector<std::pair<int32_t, GameObject*>>& Visible() const { return shown_; }
  int32_t FirstVisible() const;
  float ContentHeight() const { return total_; }

  void LateUpdate() override;

 private:
  RectTransform* Content() const;
  float ViewHeight() const;
  float Scrolled() const;
  void SetScrolled(float y);
  void Refill(bool force);
  std::vector<float> top_;  // top of each row from the content's top
  std::vector<float> height_;
  float total_ = 0;
  std::vector<std::pair<int32_t, GameObject*>> shown_;
  std::vector<GameObject*> spare_;
  float lastScrolled_ = -1;
  float lastView_ = -1;
};

}  // namespace engine
