#include "engine/ui/Layout.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/GameObject.h"

namespace engine {
namespace {

float& At(Vector2& v, int a) { return a == 0 ? v.x : v.y; }


bool Ignored(const RectTransform* rt) {
  for (auto& c : rt->gameObject()->components()) {
    auto* le = dynamic_cast<ILayoutElement*>(c.get());
    if (!le) continue;
    if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && !b->enabled()) continue;
    if (le->ignoreLayout()) return true;
  }
  return false;
}

template <class F>
float LayoutProperty(const RectTransform* rect, F prop, float defaultValue) {
  if (!rect) return 0;
  float value = defaultValue;
  int32_t maxPriority = INT_MIN;
  for (auto& c : rect->gameObject()->components()) {
    if (c->destroyRequested()) continue;
    auto* le = dynamic_cast<ILayoutElement*>(c.get());
    if (!le) continue;
    if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && !b->enabled()) continue;
    int32_t pr = le->layoutPriority();
    if (pr < maxPriority) continue;
    float v = prop(*le);
    if (v < 0) continue;
    if (pr > maxPriority) {
      value = v;
      maxPriority = pr;
    } else if (v > value) {
      value = v;
    }
  }
  return value;
}

template <class T>
void CollectPostOrder(GameObject& go, std::vector<T*>& out) {
  if (!go.activeSelf()) return;
  for (auto& child : go.transform()->children()) CollectPostOrder(*child, out);
  go.GetComponents<T>(out);
}

void RunAxis(GameObject& root, int axis, bool force) {
  // Sizes bottom-up.
  std::vector<LayoutGroup*> groups;
  CollectPostOrder(root, groups);
  for (LayoutGroup* g : groups)
    if (g->enabled()) axis == 0 ? g->CalculateLayoutInputHorizontal() : g->CalculateLayoutInputVertical();
  // Then set top-down: a fitter sizes its own rectangle before a group places the children.
  struct Walk {
    int axis;
    bool force;
    void Go(GameObject& go) {
      if (!go.activeSelf()) return;
      auto* rt = go.rectTransform();
      if (rt) {
        if (auto* f = go.GetComponent<ContentSizeFitter>(); f && f->enabled()) {
          auto mode = axis == 0 ? f->horizontalFit : f->verticalFit;
          if (mode != ContentSizeFitter::FitMode::Unconstrained) {
            // A group on the same object needs its input for this axis before we read it.
            if (auto* g = go.GetComponent<LayoutGroup>(); g && g->enabled())
              axis == 0 ? g->CalculateLayoutInputHorizontal() : g->CalculateLayoutInputVertical();
            float size = mode == ContentSizeFitter::FitMode::MinSize ? LayoutUtility::GetMinSize(rt, axis)
                                                                      : LayoutUtility::GetPreferredSize(rt, axis);
            rt->SetSizeWithCurrentAnchors(axis, size);
          }
        }
        if (auto* g = go.GetComponent<LayoutGroup>(); g && g->enabled() && (g->InputsChanged(axis) || force))
          axis == 0 ? g->SetLayoutHorizontal() : g->SetLayoutVertical();
      }
      for (auto& child : go.transform()->children()) Go(*child);
    }
  };
  Walk{axis, force}.Go(root);
}

}  // namespace

float LayoutUtility::GetMinSize(const RectTransform* rect, int axis) {
  return axis == 0 ? LayoutProperty(rect, [](const ILayoutElement& e) { return e.minWidth(); }, 0)
                   : LayoutProperty(rect, [](const ILayoutElement& e) { return e.minHeight(); }, 0);
}

float LayoutUtility::GetPreferredSize(const RectTransform* rect, int axis) {
  float pref = axis == 0 ? LayoutProperty(rect, [](const ILayoutElement& e) { return e.preferredWidth(); }, 0)
                         : LayoutProperty(rect, [](const ILayoutElement& e) { return e.preferredHeight(); }, 0);
  return std::max(GetMinSize(rect, axis), pref);
}

float LayoutUtility::GetFlexibleSize(const RectTransform* rect, int axis) {
  return axis == 0 ? LayoutProperty(rect, [](const ILayoutElement& e) { return e.flexibleWidth(); }, 0)
                   : LayoutProperty(rect, [](const ILayoutElement& e) { return e.flexibleHeight(); }, 0);
}

void LayoutRebuilder::RebuildTree(RectTransform* root, bool force) {
  if (!root) return;
  GameObject& go = *root->gameObject();
  RunAxis(go, 0, force);
  RunAxis(go, 1, force);
}

void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform* rect) { RebuildTree(rect, true); }
void LayoutRebuilder::MarkLayoutForRebuild(RectTransform*) {}

// --- LayoutGroup ---------------------------------------------------------------------------

void LayoutGroup::AppendSettings(std::vector<float>& out) const {
  out.insert(out.end(), {static_cast<float>(padding.left), static_cast<float>(padding.right),
                         static_cast<float>(padding.top), static_cast<float>(padding.bottom),
                         static_cast<float>(childAlignment)});
}

void HorizontalOrVerticalLayoutGroup::AppendSettings(std::vector<float>& out) const {
  LayoutGroup::AppendSettings(out);
  out.insert(out.end(), {spacing, float(childForceExpandWidth), float(childForceExpandHeight), float(childControlWidth),
                         float(childControlHeight), float(reverseArrangement)});
}

void GridLayoutGroup::AppendSettings(std::vector<float>& out) const {
  LayoutGroup::AppendSettings(out);
  out.insert(out.end(), {cellSize.x, cellSize.y, spacing.x, spacing.y, float(startCorner), float(startAxis),
                         float(constraint), float(constraintCount)});
}

bool LayoutGroup::InputsChanged(int axis) {
  std::vector<float> in;
  Rect r = rectTransform()->rect();
  in.push_back(r.width);
  in.push_back(r.height);
  AppendSettings(in);
  for (RectTransform* c : Children()) {
    int32_t id = c->GetInstanceID();
    in.push_back(static_cast<float>(id & 0xFFFF));
    in.push_back(static_cast<float>(id >> 16));
    in.push_back(c->sizeDelta.x);
    in.push_back(c->sizeDelta.y);
    in.push_back(c->pivot.x);
    in.push_back(c->pivot.y);
    for (int a = 0; a < 2; ++a) {
      in.push_back(LayoutUtility::GetMinSize(c, a));
      in.push_back(LayoutUtility::GetPreferredSize(c, a));
      in.push_back(LayoutUtility::GetFlexibleSize(c, a));
    }
  }
  if (in == lastInputs_[axis]) return false;
  lastInputs_[axis] = std::move(in);
  return true;
}

std::vector<RectTransform*> LayoutGroup::Children() const {
  std::vector<RectTransform*> out;
  for (auto& child : transform()->children()) {
    if (!child->activeSelf() || child->destroyRequested()) continue;
    auto* rt = child->rectTransform();
    if (!rt || Ignored(rt)) continue;
    out.push_back(rt);
  }
  return out;
}

float LayoutGroup::StartOffset(int axis, float requiredSpaceWithoutPadding) const {
  float required = requiredSpaceWithoutPadding + (axis == 0 ? padding.horizontal() : padding.vertical());
  float available = axis == 0 ? rectTransform()->rect().width : rectTransform()->rect().height;
  float surplus = available - required;
  int a = static_cast<int>(childAlignment);
  float align = axis == 0 ? (a % 3) * 0.5f : (a / 3) * 0.5f;
  return (axis == 0 ? padding.left : padding.top) + surplus * align;
}

void LayoutGroup::SetChildAlongAxis(RectTransform* rect, int axis, float pos, float size) const {
  if (!rect) return;
  // Anchor to the parent's left (x) or top (y) edge, inset by pos.
  At(rect->anchorMin, axis) = axis == 0 ? 0.0f : 1.0f;
  At(rect->anchorMax, axis) = axis == 0 ? 0.0f : 1.0f;
  At(rect->sizeDelta, axis) = size;
  if (axis == 0) rect->anchoredPosition.x = pos + size * rect->pivot.x;
  else rect->anchoredPosition.y = -pos - size * (1 - rect->pivot.y);
}

void LayoutGroup::SetChildAlongAxis(RectTransform* rect, int axis, float pos) const {
  if (rect) SetChildAlongAxis(rect, axis, pos, At(rect->sizeDelta, axis));
}

void HorizontalOrVerticalLayoutGroup::CalcAlongAxis(int axis, bool isVertical) {
  float combinedPadding = axis == 0 ? padding.horizontal() : padding.vertical();
  bool control = axis == 0 ? childControlWidth : childControlHeight;
  bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
  float totalMin = combinedPadding, totalPref = combinedPadding, totalFlex = 0;
  bool alongOther = isVertical ^ (axis == 1);
  auto kids = Children();
  for (RectTransform* c : kids) {
    float mn, pf, fx;
    if (!control) {
      mn = pf = At(c->sizeDelta, axis);
      fx = 0;
    } else {
      mn = LayoutUtility::GetMinSize(c, axis);
      pf = LayoutUtility::GetPreferredSize(c, axis);
      fx = LayoutUtility::GetFlexibleSize(c, axis);
    }
    if (expand) fx = std::max(fx, 1.0f);
    if (alongOther) {
      totalMin = std::max(mn + combinedPadding, totalMin);
      totalPref = std::max(pf + combinedPadding, totalPref);
      totalFlex = std::max(fx, totalFlex);
    } else {
      totalMin += mn + spacing;
      totalPref += pf + spacing;
      totalFlex += fx;
    }
  }
  if (!alongOther && !kids.empty()) {
    totalMin -= spacing;
    totalPref -= spacing;
  }
  totalPref = std::max(totalMin, totalPref);
  total_[axis][0] = totalMin;
  total_[axis][1] = totalPref;
  total_[axis][2] = totalFlex;
}

void HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis(int axis, bool isVertical) {
  Rect r = rectTransform()->rect();
  float size = axis == 0 ? r.width : r.height;
  bool control = axis == 0 ? childControlWidth : childControlHeight;
  bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
  int a = static_cast<int>(childAlignment);
  float align = axis == 0 ? (a % 3) * 0.5f : (a / 3) * 0.5f;
  bool alongOther = isVertical ^ (axis == 1);
  auto kids = Children();
  if (reverseArrangement) std::reverse(kids.begin(), kids.end());
  auto sizes = [&](RectTransform* c, float& mn, float& pf, float& fx) {
    if (!control) {
      mn = pf = At(c->sizeDelta, axis);
      fx = 0;
    } else {
      mn = LayoutUtility::GetMinSize(c, axis);
      pf = LayoutUtility::GetPreferredSize(c, axis);
      fx = LayoutUtility::GetFlexibleSize(c, axis);
    }
    if (expand) fx = std::max(fx, 1.0f);
  };
  if (alongOther) {
    float inner = size - (axis == 0 ? padding.horizontal() : padding.vertical());
    for (RectTransform* c : kids) {
      float mn, pf, fx;
      sizes(c, mn, pf, fx);
      float required = std::clamp(inner, mn, fx > 0 ? std::max(mn, size) : std::max(mn, pf));
      float start = StartOffset(axis, required);
      if (control) {
        SetChildAlongAxis(c, axis, start, required);
      } else {
        float offsetInCell = (required - At(c->sizeDelta, axis)) * align;
        SetChildAlongAxis(c, axis, start + offsetInCell);
      }
    }
    return;
  }
  float pos = axis == 0 ? padding.left : padding.top;
  float multiplier = 0;
  float surplus = size - total_[axis][1];
  if (surplus > 0) {
    if (total_[axis][2] == 0)
      pos = StartOffset(axis, total_[axis][1] - (axis == 0 ? padding.horizontal() : padding.vertical()));
    else if (total_[axis][2] > 0)
      multiplier = surplus / total_[axis][2];
  }
  float lerp = 0;
  if (total_[axis][0] != total_[axis][1])
    lerp = Mathf::Clamp01((size - total_[axis][0]) / (total_[axis][1] - total_[axis][0]));
  for (RectTransform* c : kids) {
    float mn, pf, fx;
    sizes(c, mn, pf, fx);
    float childSize = Mathf::Lerp(mn, pf, lerp) + fx * multiplier;
    if (control) {
      SetChildAlongAxis(c, axis, pos, childSize);
    } else {
      float offsetInCell = (childSize - At(c->sizeDelta, axis)) * align;
      SetChildAlongAxis(c, axis, pos + offsetInCell);
    }
    pos += childSize + spacing;
  }
}

// --- GridLayoutGroup -----------------------------------------------------------------------

void GridLayoutGroup::CalculateLayoutInputHorizontal() {
  int32_t n = static_cast<int32_t>(Children().size());
  int32_t minCols, prefCols;
  if (constraint == Constraint::FixedColumnCount) {
    minCols = prefCols = std::max(1, constraintCount);
  } else if (constraint == Constraint::FixedRowCount) {
    minCols = prefCols = static_cast<int32_t>(std::ceil(n / static_cast<float>(std::max(1, constraintCount)) - 0.001f));
  } else {
    minCols = 1;
    prefCols = static_cast<int32_t>(std::ceil(std::sqrt(static_cast<float>(n))));
  }
  total_[0][0] = padding.horizontal() + (cellSize.x + spacing.x) * minCols - spacing.x;
  total_[0][1] = padding.horizontal() + (cellSize.x + spacing.x) * prefCols - spacing.x;
  total_[0][2] = -1;
}

void GridLayoutGroup::CalculateLayoutInputVertical() {
  int32_t n = static_cast<int32_t>(Children().size());
  int32_t minRows;
  if (constraint == Constraint::FixedColumnCount) {
    minRows = static_cast<int32_t>(std::ceil(n / static_cast<float>(std::max(1, constraintCount)) - 0.001f));
  } else if (constraint == Constraint::FixedRowCount) {
    minRows = std::max(1, constraintCount);
  } else {
    float width = rectTransform()->rect().width;
    int32_t perRow = std::max(1, static_cast<int32_t>(std::floor((width - padding.horizontal() + spacing.x + 0.001f) /
                                                                 (cellSize.x + spacing.x))));
    minRows = static_cast<int32_t>(std::ceil(n / static_cast<float>(perRow)));
  }
  float space = padding.vertical() + (cellSize.y + spacing.y) * minRows - spacing.y;
  total_[1][0] = total_[1][1] = space;
  total_[1][2] = -1;
}

void GridLayoutGroup::SetCells(int axis) {
  auto kids = Children();
  if (axis == 0) {
    for (RectTransform* c : kids) {
      c->anchorMin = {0, 1};
      c->anchorMax = {0, 1};
      c->sizeDelta = cellSize;
    }
    return;
  }
  Rect r = rectTransform()->rect();
  int32_t n = static_cast<int32_t>(kids.size());
  int32_t cx = 1, cy = 1;
  if (constraint == Constraint::FixedColumnCount) {
    cx = std::max(1, constraintCount);
    if (n > cx) cy = n / cx + (n % cx > 0 ? 1 : 0);
  } else if (constraint == Constraint::FixedRowCount) {
    cy = std::max(1, constraintCount);
    if (n > cy) cx = n / cy + (n % cy > 0 ? 1 : 0);
  } else {
    cx = cellSize.x + spacing.x <= 0 ? INT_MAX
                                     : std::max(1, static_cast<int32_t>(std::floor((r.width - padding.horizontal() + spacing.x + 0.001f) / (cellSize.x + spacing.x))));
    cy = cellSize.y + spacing.y <= 0 ? INT_MAX
                                     : std::max(1, static_cast<int32_t>(std::floor((r.height - padding.vertical() + spacing.y + 0.001f) / (cellSize.y + spacing.y))));
  }
  int cornerX = static_cast<int>(startCorner) % 2, cornerY = static_cast<int>(startCorner) / 2;
  int32_t perMain, ax, ay;
  if (n == 0) return;
  if (startAxis == Axis::Horizontal) {
    perMain = cx;
    ax = std::clamp(cx, 1, n);
    ay = std::clamp(cy, 1, static_cast<int32_t>(std::ceil(n / static_cast<float>(perMain))));
  } else {
    perMain = cy;
    ay = std::clamp(cy, 1, n);
    ax = std::clamp(cx, 1, static_cast<int32_t>(std::ceil(n / static_cast<float>(perMain))));
  }
  float reqX = ax * cellSize.x + (ax - 1) * spacing.x, reqY = ay * cellSize.y + (ay - 1) * spacing.y;
  float sx = StartOffset(0, reqX), sy = StartOffset(1, reqY);
  for (int32_t i = 0; i < n; ++i) {
    int32_t px, py;
    if (startAxis == Axis::Horizontal) {
      px = i % perMain;
      py = i / perMain;
    } else {
      px = i / perMain;
      py = i % perMain;
    }
    if (cornerX == 1) px = ax - 1 - px;
    if (cornerY == 1) py = ay - 1 - py;
    SetChildAlongAxis(kids[i], 0, sx + (cellSize.x + spacing.x) * px, cellSize.x);
    SetChildAlongAxis(kids[i], 1, sy + (cellSize.y + spacing.y) * py, cellSize.y);
  }
}

}  // namespace engine
