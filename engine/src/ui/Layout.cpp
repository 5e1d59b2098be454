// Sections:
//   rebuilds - layout utility, the rebuilder and layout signatures
//   LayoutGroup - the group base and the horizontal and vertical groups
//   GridLayoutGroup - the grid group

#include "engine/ui/Layout.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "engine/GameObject.h"

namespace engine {
namespace {

// Returns a reference to the watched component, so assignments through it go through Watched.
Watched<float>& At(WatchedVector2& v, int a) {
  return a == 0 ? v.x : v.y;
}

// Calls f(element, behaviour-or-null) for each layout element of the object.
template <class F>
void ForEachElement(const RectTransform* rt, F f) {
  const UiComponents& ui = rt->uiComponents();
  // With moreElements set the whole component list is walked with dynamic casts; otherwise the
  // cached arrays answer without them.
  if (ui.moreElements) {
    for (auto& c : rt->gameObject()->components()) {
      if (c->destroyRequested()) continue;
      if (auto* le = dynamic_cast<ILayoutElement*>(c.get())) f(*le, dynamic_cast<Behaviour*>(c.get()), c.get());
    }
    return;
  }
  for (int32_t i = 0; i < ui.elementCount; ++i) {
    auto* b = ui.elementBehaviours[i];
    auto* le = ui.elements[i];
    // An element that is not a Behaviour is cast across to Object, so that its pending destruction
    // can still be seen.
    const Object* obj = b ? static_cast<const Object*>(b) : dynamic_cast<const Object*>(le);
    if (obj && obj->destroyRequested()) continue;
    f(*le, b, obj);
  }
}

// One enabled element that asks to be ignored is enough. Elements that are not behaviours have no
// enabled flag and count as enabled.
bool Ignored(const RectTransform* rt) {
  bool ignored = false;
  ForEachElement(rt, [&](const ILayoutElement& le, const Behaviour* b, const Object*) {
    if (b && !b->enabled()) return;
    if (le.ignoreLayout()) ignored = true;
  });
  return ignored;
}

// The highest priority wins, and equal priorities take the larger value. A negative value means no
// answer and does not raise the priority to beat: with -1 at priority 1, and 50 and 80 at priority
// 0, the result is 80.
template <class F>
float LayoutProperty(const RectTransform* rect, F prop, float defaultValue) {
  if (!rect) return 0;
  float value = defaultValue;
  int32_t maxPriority = INT_MIN;
  ForEachElement(rect, [&](const ILayoutElement& le, const Behaviour* b, const Object*) {
    if (b && !b->enabled()) return;
    int32_t pr = le.layoutPriority();
    if (pr < maxPriority) return;
    float v = prop(le);
    if (v < 0) return;
    if (pr > maxPriority) {
      value = v;
      maxPriority = pr;
    } else if (v > value) {
      value = v;
    }
  });
  return value;
}

// Treats a component awaiting destruction like a missing one.
template <class T>
T* Live(T* c) {
  return c && !c->destroyRequested() ? c : nullptr;
}

// Children come before their parent, so a group computes its sizes after the nested groups it
// reads. An inactive object hides its whole subtree.
void CollectPostOrder(GameObject& go, std::vector<LayoutGroup*>& out) {
  if (!go.activeSelf()) return;
  for (auto& child : go.transform()->children()) CollectPostOrder(*child, out);
  const UiComponents& ui = go.transform()->uiComponents();
  if (ui.moreGraphics || ui.moreElements) {
    go.GetComponents<LayoutGroup>(out);
  } else if (auto* g = Live(ui.layoutGroup)) {
    out.push_back(g);
  }
}

void RunAxis(GameObject& root, int axis, bool force) {
  // Sizes bottom-up (the list is kept between runs so laying out allocates nothing once warm).
  static std::vector<LayoutGroup*> groups;
  // The list is shared by all calls, so nothing called from the loop below may start another run.
  groups.clear();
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
        const UiComponents& ui = rt->uiComponents();
        if (auto* f = Live(ui.fitter); f && f->enabled()) {
          auto mode = axis == 0 ? f->horizontalFit : f->verticalFit;
          if (mode != ContentSizeFitter::FitMode::Unconstrained) {
            // A group on the same object needs its input for this axis before we read it.
            if (auto* g = Live(ui.layoutGroup); g && g->enabled())
              axis == 0 ? g->CalculateLayoutInputHorizontal() : g->CalculateLayoutInputVertical();
            float size = mode == ContentSizeFitter::FitMode::MinSize ? LayoutUtility::GetMinSize(rt, axis)
                                                                     : LayoutUtility::GetPreferredSize(rt, axis);
            // The new size is written before the group on this object is placed, because the group
            // reads its own rectangle when it distributes space.
            rt->SetSizeWithCurrentAnchors(axis, size);
          }
        }
        // InputsChanged stands first so that it runs and stores the new signature even when force
        // or layoutDirty would already decide the matter. The dirty flag is cleared later, in
        // Settle, so a marked group is placed in both rounds of a rebuild.
        if (auto* g = Live(ui.layoutGroup); g && g->enabled() && (g->InputsChanged(axis) || force || g->layoutDirty))
          axis == 0 ? g->SetLayoutHorizontal() : g->SetLayoutVertical();
      }
      // Children follow their parent because the placing above may have changed the rectangles
      // they read.
      for (auto& child : go.transform()->children()) Go(*child);
    }
  };
  Walk{axis, force}.Go(root);
}

}  // namespace

// --- rebuilds ------------------------------------------------------------------------------------

float LayoutUtility::GetMinSize(const RectTransform* rect, int axis) {
  return axis == 0 ? LayoutProperty(
                         rect, [](const ILayoutElement& e) { return e.minWidth(); }, 0)
                   : LayoutProperty(
                         rect, [](const ILayoutElement& e) { return e.minHeight(); }, 0);
}

float LayoutUtility::GetPreferredSize(const RectTransform* rect, int axis) {
  float pref = axis == 0 ? LayoutProperty(
                               rect, [](const ILayoutElement& e) { return e.preferredWidth(); }, 0)
                         : LayoutProperty(
                               rect, [](const ILayoutElement& e) { return e.preferredHeight(); }, 0);
  // Preferred is never below minimum: a minimum of 100 with a preferred size of 60 gives 100.
  return std::max(GetMinSize(rect, axis), pref);
}

float LayoutUtility::GetFlexibleSize(const RectTransform* rect, int axis) {
  return axis == 0 ? LayoutProperty(
                         rect, [](const ILayoutElement& e) { return e.flexibleWidth(); }, 0)
                   : LayoutProperty(
                         rect, [](const ILayoutElement& e) { return e.flexibleHeight(); }, 0);
}

namespace {

struct Registry {
  std::vector<LayoutController*> all;
  bool marked = false;  // some controller was marked since the last run
  uint64_t rebuilds = 0;
};
// Never destroyed: templates held by static caches are freed after every function-local static.
Registry& Controllers() {
  static Registry* r = new Registry;
  return *r;
}

// Tells whether a controller takes part in layout. It must be asked before LayoutSignature, which
// uses the RectTransform without a null test.
bool Counts(LayoutController* c) {
  Behaviour* b = c->controllerBehaviour();
  GameObject* go = b->gameObject();
  return go && go->isLive() && go->activeInHierarchy() && b->enabled() && !b->destroyRequested() && b->rectTransform();
}

// Stores what each controller under `root` reads now, so the next frame compares against it.
void Settle(const RectTransform* root) {
  // Runs after the passes so that sizes written by the layout itself do not look like a change
  // next frame. The dirty flag is cleared for inactive controllers too, but they keep their old
  // signature.
  for (LayoutController* c : Controllers().all) {
    Behaviour* b = c->controllerBehaviour();
    if (!b->gameObject() || !b->transform()->IsChildOf(root)) continue;
    c->layoutDirty = false;
    if (Counts(c)) c->lastSignature = c->LayoutSignature();
  }
}

}  // namespace

LayoutController::LayoutController() {
  // index_ remembers the slot in the list, which lets the destructor remove the entry without a
  // search.
  index_ = Controllers().all.size();
  Controllers().all.push_back(this);
}
// Delegates to the default constructor so that a copy gets its own slot. Copying index_ would
// leave two controllers claiming one entry.
LayoutController::LayoutController(const LayoutController&) : LayoutController() {}
LayoutController::~LayoutController() {
  auto& all = Controllers().all;
  if (index_ < all.size() && all[index_] == this) {
    // The last entry fills the gap and learns its new slot: removing A from A, B, C leaves C, B.
    // The list therefore keeps no particular order.
    all[index_] = all.back();
    all[index_]->index_ = index_;
    all.pop_back();
  }
}

// Horizontal runs before vertical because heights may depend on widths, as in a grid whose column
// count follows its width. The second round is not forced, so it places again just the groups that
// are marked or whose inputs moved.
void LayoutRebuilder::RebuildTree(RectTransform* root, bool force) {
  if (!root) return;
  GameObject& go = *root->gameObject();
  RunAxis(go, 0, force);
  RunAxis(go, 1, force);
  // A group sizing a nested group (or a fitter reading a text placed just now) is settled by a
  // second pass, as the next frame would otherwise do.
  RunAxis(go, 0, false);
  RunAxis(go, 1, false);
  Settle(root);
  ++Controllers().rebuilds;
}

void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform* rect) {
  RebuildTree(rect, true);
}

// Sets flags without laying out anything; the next RebuildChanged finds them. Higher ancestors
// need no mark, since a dirty controller makes the listed roots of its whole hierarchy rebuild.
void LayoutRebuilder::MarkLayoutForRebuild(RectTransform* rect) {
  if (!rect) return;
  // The rectangle's own controllers and the group placing it.
  const UiComponents& ui = rect->uiComponents();
  if (auto* g = Live(ui.layoutGroup)) g->layoutDirty = true;
  if (auto* f = Live(ui.fitter)) f->layoutDirty = true;
  if (auto* p = rect->parent(); p && p->isRect()) {
    if (auto* g = Live(p->uiComponents().layoutGroup)) g->layoutDirty = true;
  }
  Controllers().marked = true;
}

// Works in two steps: find the hierarchies where a controller is marked or its signature moved,
// then rebuild the given roots that lie in them. Returns how many roots were rebuilt.
int32_t LayoutRebuilder::RebuildChanged(const std::vector<RectTransform*>& roots) {
  auto& reg = Controllers();
  // Roots holding a controller whose inputs moved; kept between frames to avoid allocating.
  static std::vector<const Transform*> dirtyRoots;
  dirtyRoots.clear();
  {
    Transform::StillScope still;  // signatures only read: each chain is checked once for all of them
    for (LayoutController* c : reg.all) {
      if (!Counts(c)) continue;
      // The flag is tested first because it spares computing the signature.
      if (!c->layoutDirty && c->LayoutSignature() == c->lastSignature) continue;
      // This is the top of the hierarchy, which need not be one of the given roots. Two given
      // roots under the same top are both rebuilt.
      const Transform* top = c->controllerBehaviour()->transform()->root();
      if (std::find(dirtyRoots.begin(), dirtyRoots.end(), top) == dirtyRoots.end()) dirtyRoots.push_back(top);
    }
  }
  reg.marked = false;
  int32_t n = 0;
  if (dirtyRoots.empty()) return 0;
  for (RectTransform* rt : roots) {
    if (!rt || std::find(dirtyRoots.begin(), dirtyRoots.end(), rt->root()) == dirtyRoots.end()) continue;
    RebuildTree(rt);
    ++n;
  }
  return n;
}

uint64_t LayoutRebuilder::rebuildCount() {
  return Controllers().rebuilds;
}

// Hashes the bit pattern, so the smallest change counts and 0.0 differs from -0.0.
void LayoutHash::Add(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  Add(static_cast<uint64_t>(bits));
}

// --- LayoutGroup ---------------------------------------------------------------------------

void LayoutGroup::HashSettings(LayoutHash& h) const {
  h.Add(static_cast<uint64_t>(padding.left) << 32 | static_cast<uint32_t>(padding.right));
  h.Add(static_cast<uint64_t>(padding.top) << 32 | static_cast<uint32_t>(padding.bottom));
  h.Add(static_cast<uint64_t>(childAlignment));
}

void HorizontalOrVerticalLayoutGroup::HashSettings(LayoutHash& h) const {
  LayoutGroup::HashSettings(h);
  h.Add(spacing);
  // Each flag has its own bit, so turning one off and another on still changes the value:
  // expanding the width alone adds 1, the height alone 2.
  h.Add(static_cast<uint64_t>(childForceExpandWidth) | uint64_t(childForceExpandHeight) << 1 |
        uint64_t(childControlWidth) << 2 | uint64_t(childControlHeight) << 3 | uint64_t(reverseArrangement) << 4 |
        uint64_t(childScaleWidth) << 5 | uint64_t(childScaleHeight) << 6);
}

void GridLayoutGroup::HashSettings(LayoutHash& h) const {
  LayoutGroup::HashSettings(h);
  h.Add(cellSize);
  h.Add(spacing);
  // Corner, axis, constraint and count sit at bits 0, 8, 16 and 32, so a change in one is not
  // mistaken for a change in another.
  h.Add(static_cast<uint64_t>(startCorner) | uint64_t(startAxis) << 8 | uint64_t(constraint) << 16 |
        uint64_t(static_cast<uint32_t>(constraintCount)) << 32);
}

// Hashes what the placing depends on: own size, settings, and the children in order. A child's
// anchoredPosition is left out, so moving a child by that alone does not cause a rebuild.
uint64_t LayoutGroup::LayoutSignature() const {
  LayoutHash h;
  Rect r = rectTransform()->rect();
  h.Add(r.width);
  h.Add(r.height);
  HashSettings(h);
  bool sizes = readsChildSizes();
  for (auto& child : transform()->children()) {
    // The pointer goes in even for a child that is skipped, so reordering, adding or removing
    // children shows. The 0 or 1 after it records whether the child takes part.
    h.Add(child.get());
    bool counted = child->activeSelf() && !child->destroyRequested();
    auto* c = child->rectTransform();
    if (!counted || !c || Ignored(c)) {
      h.Add(uint64_t{0});
      continue;
    }
    h.Add(uint64_t{1});
    h.Add(c->sizeDelta);
    h.Add(c->pivot);
    h.Add(c->anchorMin);
    h.Add(c->anchorMax);
    if (sizes)
      for (int a = 0; a < 2; ++a) {
        h.Add(LayoutUtility::GetMinSize(c, a));
        h.Add(LayoutUtility::GetPreferredSize(c, a));
        h.Add(LayoutUtility::GetFlexibleSize(c, a));
      }
  }
  return h.h;
}

// Compares and stores in one step, so a second call without a change returns false. The memory is
// kept per axis because the horizontal pass would otherwise use up a change before the vertical
// pass saw it.
bool LayoutGroup::InputsChanged(int axis) {
  uint64_t sig = LayoutSignature();
  if (sig == lastInputs_[axis]) return false;
  lastInputs_[axis] = sig;
  return true;
}

uint64_t ContentSizeFitter::LayoutSignature() const {
  LayoutHash h;
  auto* rt = rectTransform();
  h.Add(static_cast<uint64_t>(horizontalFit) | uint64_t(verticalFit) << 8);
  h.Add(rt->sizeDelta);
  h.Add(rt->anchorMin);
  h.Add(rt->anchorMax);
  for (int a = 0; a < 2; ++a) {
    auto mode = a == 0 ? horizontalFit : verticalFit;
    // An axis that is not fitted adds no content size, so content changes along it do not trigger
    // a rebuild.
    if (mode == FitMode::Unconstrained) continue;
    h.Add(mode == FitMode::MinSize ? LayoutUtility::GetMinSize(rt, a) : LayoutUtility::GetPreferredSize(rt, a));
  }
  // A group on the same object sizes from its children: their changes show in its signature.
  if (auto* g = Live(rt->uiComponents().layoutGroup)) h.Add(g->LayoutSignature());
  return h.h;
}

// Returns the group's own kids_ buffer, which the next call refills. Callers must not hold the
// reference across another call.
const std::vector<RectTransform*>& LayoutGroup::Children() const {
  kids_.clear();
  for (auto& child : transform()->children()) {
    if (!child->activeSelf() || child->destroyRequested()) continue;
    auto* rt = child->rectTransform();
    if (!rt || Ignored(rt)) continue;
    kids_.push_back(rt);
  }
  return kids_;
}

// childAlignment is read as a 3 by 3 table: the remainder by 3 is the column, the quotient the
// row, and each step is worth half the surplus. With value 5, left and right padding 10, width 200
// and content 100, the surplus is 80 and the x offset 10 + 80 * 1 = 90. A negative surplus shifts
// centred content past the start.
float LayoutGroup::StartOffset(int axis, float requiredSpaceWithoutPadding) const {
  float required = requiredSpaceWithoutPadding + (axis == 0 ? padding.horizontal() : padding.vertical());
  float available = axis == 0 ? rectTransform()->rect().width : rectTransform()->rect().height;
  float surplus = available - required;
  int a = static_cast<int>(childAlignment);
  float align = axis == 0 ? (a % 3) * 0.5f : (a / 3) * 0.5f;
  return (axis == 0 ? padding.left : padding.top) + surplus * align;
}

// pos grows rightwards or downwards, while anchoredPosition.y grows upwards, hence the minus
// signs. With pos 10, size 40 and pivot 0.5, x becomes 30 and y becomes -30.
void LayoutGroup::SetChildAlongAxis(RectTransform* rect, int axis, float pos, float size) const {
  if (!rect) return;
  // Anchor to the parent's left (x) or top (y) edge, inset by pos.
  At(rect->anchorMin, axis) = axis == 0 ? 0.0f : 1.0f;
  At(rect->anchorMax, axis) = axis == 0 ? 0.0f : 1.0f;
  At(rect->sizeDelta, axis) = size;
  if (axis == 0)
    rect->anchoredPosition.x = pos + size * rect->pivot.x;
  else
    rect->anchoredPosition.y = -pos - size * (1 - rect->pivot.y);
}

void LayoutGroup::SetChildAlongAxis(RectTransform* rect, int axis, float pos) const {
  // Writes the present size back, so the child moves without being resized.
  if (rect) SetChildAlongAxis(rect, axis, pos, At(rect->sizeDelta, axis));
}

// Fills total_ for one axis with minimum, preferred and flexible size, in that order.
// SetChildrenAlongAxis reads these for the same axis, so this has to run first.
void HorizontalOrVerticalLayoutGroup::CalcAlongAxis(int axis, bool isVertical) {
  float combinedPadding = axis == 0 ? padding.horizontal() : padding.vertical();
  bool control = axis == 0 ? childControlWidth : childControlHeight;
  bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
  float totalMin = combinedPadding, totalPref = combinedPadding, totalFlex = 0;
  // True across the group's direction: for a vertical group on axis 0 and a horizontal one on axis
  // 1. There the largest child decides; along the direction the children add up.
  bool alongOther = isVertical ^ (axis == 1);
  const auto& kids = Children();
  for (RectTransform* c : kids) {
    float mn, pf, fx;
    if (!control) {
      // A child whose size is not controlled counts with its present size as both minimum and
      // preferred.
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
  // The loop added one gap per child, but the last has none after it: three children of 20 with
  // spacing 5 give 75 - 5 = 70.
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
  static std::vector<RectTransform*> kids;
  const auto& placed = Children();
  // The copy can be reversed while kids_ keeps the hierarchy order.
  kids.assign(placed.begin(), placed.end());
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
      // The child gets the inner space, but no less than its minimum and, unless flexible, no more
      // than its preferred size. With size 200, inner 180, minimum 50 and preferred 100 it gets
      // 100, or 180 if flexible. The inner max calls keep the upper bound from falling below the
      // lower, which std::clamp requires.
      float required = std::clamp(inner, mn, fx > 0 ? std::max(mn, size) : std::max(mn, pf));
      float start = StartOffset(axis, required);
      if (control) {
        SetChildAlongAxis(c, axis, start, required);
      } else {
        // An uncontrolled child keeps its size and is aligned inside its cell: a child of 100 in a
        // cell of 180, centred, moves by 40.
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
    // Without flexible children the whole block is aligned; padding is taken off because
    // StartOffset adds it again. Otherwise flexible children share the surplus: with size 300,
    // preferred 200 and weights 1 and 3, the multiplier is 25 and they gain 25 and 75.
    if (total_[axis][2] == 0)
      pos = StartOffset(axis, total_[axis][1] - (axis == 0 ? padding.horizontal() : padding.vertical()));
    else if (total_[axis][2] > 0)
      multiplier = surplus / total_[axis][2];
  }
  float lerp = 0;
  // Between minimum and preferred all children grow in step: totals of 100 and 200 with size 150
  // give 0.5. Equal totals are skipped to avoid dividing by zero. Below the minimum the factor
  // stays 0, so children keep their minimum and overflow.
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
    // Rounds up: 7 cells in 3 rows need 3 columns. The 0.001 keeps a rounding error in an exact
    // quotient from adding a column.
    minCols = prefCols = static_cast<int32_t>(std::ceil(n / static_cast<float>(std::max(1, constraintCount)) - 0.001f));
  } else {
    minCols = 1;
    // Prefers a roughly square grid: 7 cells give a root of about 2.65, so 3 columns.
    prefCols = static_cast<int32_t>(std::ceil(std::sqrt(static_cast<float>(n))));
  }
  // One spacing comes off because the last column has no gap after it: 3 columns of 100 with
  // spacing 10 take 330 - 10 = 320, plus padding.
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
    // The row count follows from the actual width, so the horizontal pass must have set it
    // already. Without padding, width 320, cells of 100 and spacing 10 give 330 / 110 = 3 per row,
    // and 7 cells need 3 rows.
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
  const auto& kids = Children();
  // The horizontal pass just sets anchors and sizes. Positions on both axes wait for the vertical
  // pass, since the cell counts may need the final width and height.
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
    // A cell step of zero or less would divide by zero or give a negative count, so the axis
    // counts as unlimited; the clamps below cut it to what the cells need.
    cx = cellSize.x + spacing.x <= 0
             ? INT_MAX
             : std::max(1, static_cast<int32_t>(std::floor((r.width - padding.horizontal() + spacing.x + 0.001f) /
                                                           (cellSize.x + spacing.x))));
    cy = cellSize.y + spacing.y <= 0
             ? INT_MAX
             : std::max(1, static_cast<int32_t>(std::floor((r.height - padding.vertical() + spacing.y + 0.001f) /
                                                           (cellSize.y + spacing.y))));
  }
  // The remainder selects the right-hand side and the quotient the bottom, for the mirroring in
  // the loop below.
  int cornerX = static_cast<int>(startCorner) % 2, cornerY = static_cast<int>(startCorner) / 2;
  int32_t perMain, ax, ay;
  // Must come before the clamps, whose upper bound would be 0 and so below their lower bound of 1.
  if (n == 0) return;
  if (startAxis == Axis::Horizontal) {
    perMain = cx;
    // ax and ay count the columns and rows in use, so that alignment works on the filled block: 2
    // cells in a row with room for 5 give ax = 2.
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
    // Mirrors the column within the used block: with ax = 3, column 0 becomes 2.
    if (cornerX == 1) px = ax - 1 - px;
    if (cornerY == 1) py = ay - 1 - py;
    SetChildAlongAxis(kids[i], 0, sx + (cellSize.x + spacing.x) * px, cellSize.x);
    SetChildAlongAxis(kids[i], 1, sy + (cellSize.y + spacing.y) * py, cellSize.y);
  }
}

}  // namespace engine
