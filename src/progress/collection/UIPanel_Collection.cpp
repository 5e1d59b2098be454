/*
 * Runs the collection page, which shows one frame per item chain. OnInitUI picks the chains, works
 * out a record with height and centre for each, and hands the records to wrapContent, which calls
 * back to create, fill and destroy frames. claimedItemDict maps the titles of frames with
 * something to claim to their record ids; it decides where the list scrolls, and a new title
 * raises the red point event. With framesWhenNear set, the records are made at once but the frames
 * wait for ComeNear or a scroll.
 */
#include "progress/collection/UIPanel_Collection.h"

#include <algorithm>

#include "board/model/MergeItemChain.h"
#include "board/model/MergeItemDefinition.h"
#include "board/panels/UIPanel_Merge.h"
#include "core/AssetSystem.h"
#include "core/Resettable.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/prefab/Prefab.h"
#include "engine/ui/ScrollRect.h"
#include "progress/collection/CollectionsFrame.h"

namespace {
engine::Ref<UIPanel_Collection>& PageRef() {
  static engine::Ref<UIPanel_Collection> r;
  return r;
}
// The reset callback keeps a reference to value and outlives this call, so value must have static
// storage, as the callers' locals do.
template <class T>
T& RunState(T& value, bool& registered) {
  core::EnsureReset(&value, registered, [&value] { value = T{}; });
  return value;
}
}  // namespace

OrderedDict<int32_t>& UIPanel_Collection::claimedItemDict() {
  static OrderedDict<int32_t> d;
  static bool registered = false;
  return RunState(d, registered);
}
std::vector<engine::Vector2>& UIPanel_Collection::posArray() {
  static std::vector<engine::Vector2> v;
  static bool registered = false;
  return RunState(v, registered);
}
std::vector<int32_t>& UIPanel_Collection::heightArray() {
  static std::vector<int32_t> v;
  static bool registered = false;
  return RunState(v, registered);
}
engine::Event<>& UIPanel_Collection::RefreshRedPointState() {
  static engine::Event<> e;
  return e;
}

void UIPanel_Collection::Register() {
  // The script name is registered once; later calls return here.
  if (engine::ScriptRegistry::Find("UIPanel_Collection")) return;
  {
    engine::ScriptRegistry::Register<UIPanel_Collection>("UIPanel_Collection")
        .Bind("propRoot", &UIPanel_Collection::propRoot)
        .Bind("propScrollRect", &UIPanel_Collection::propScrollRect)
        .Bind("wrapContent", &UIPanel_Collection::wrapContent);
  }
}

UIPanel_Collection* UIPanel_Collection::Instance() {
  return PageRef().get();
}

// Null definitions are dropped and chain order is kept; a null chain gives an empty list.
std::vector<MergeItemDefinition*> UIPanel_Collection::ChainItems(const MergeItemChain* chain) {
  std::vector<MergeItemDefinition*> out;
  if (!chain) return out;
  for (MergeItemDefinition* d : chain->Chain)
    if (d) out.push_back(d);
  return out;
}

int32_t UIPanel_Collection::FrameHeight(int32_t itemCount) {
  // Rounds up to whole rows, with at least one. Nine items in four columns give (9 + 3) / 4 = 3
  // rows, so the height is four times kRowHeight.
  int32_t rows = std::max(1, (itemCount + CollectionsFrame::kColumns - 1) / CollectionsFrame::kColumns);
  return kRowHeight * (rows + 1);
}

void UIPanel_Collection::Awake() {
  UIPanelBase::Awake();
  PageRef() = this;
}

void UIPanel_Collection::OnDestroy() {
  // Another page may have taken the reference in its own Awake, so it is cleared only while it
  // still points here.
  if (PageRef().get() == this) PageRef().reset();
}

// Once there is a wrapContent its array is the one in use; records_ serves as the list when there
// is none.
std::vector<CollectionFrameData>& UIPanel_Collection::frameDataArray() {
  return wrapContent ? wrapContent->frameDataArray : records_;
}

// An id outside the array gives null. The pointer is valid only until the array changes.
const CollectionFrameData* UIPanel_Collection::Record(int32_t id) {
  auto& all = frameDataArray();
  return id >= 0 && id < static_cast<int32_t>(all.size()) ? &all[static_cast<size_t>(id)] : nullptr;
}

MergeItemChain* UIPanel_Collection::ChainOf(const CollectionFrameData& record) const {
  MergeItemChain* const* c = NeedJoinCollectionDict.Find(record.chain);
  return c ? *c : nullptr;
}

void UIPanel_Collection::OnInitUI() {
  if (inited_) return;
  inited_ = true;
  UIPanelBase::OnInitUI();
  NeedJoinCollectionDict.Clear();
  for (auto& [key, chain] : MergeItemChain::TotalChainsDict()) {
    auto items = ChainItems(chain.get());
    // The first item decides for the whole chain. Chains without items are left out, which the
    // items.front() call below relies on. The stored pointers do not own the chains, so the total
    // dictionary must keep them alive.
    if (!items.empty() && items.front()->NeedJoinCollection) NeedJoinCollectionDict.Set(key, chain.get());
  }
  engine::Ref<UIPanel_Collection> self(this);
  boardReturnSub_ = UIPanel_Merge::onEnterAndRefreshRedPointState().Add([self] {
    // The board event can fire after the page is gone, so the handler tests its reference before
    // using it.
    if (!self) return;
    self->AddClaimedFrame();
    RefreshRedPointState().Invoke();
  });
  if (propRoot) propRoot->SetActive(true);

  // Heights and centres once, so the list can place any frame without building it.
  float halfWidth = 540;
  // The nearest ancestor whose name begins with UI_MainMenu gives the horizontal centre, as half
  // its width; 540 stays when none is found or its width is not positive.
  for (engine::Transform* t = transform()->parent(); t; t = t->parent())
    if (t->gameObject()->name().rfind("UI_MainMenu", 0) == 0) {
      if (auto* rt = t->gameObject()->rectTransform(); rt && rt->rect().width > 0) halfWidth = rt->rect().width / 2;
      break;
    }
  auto& heights = heightArray();
  auto& pos = posArray();
  heights.clear();
  pos.clear();
  records_.clear();
  int32_t above = 0, i = 0;
  for (auto& [key, chain] : NeedJoinCollectionDict) {
    auto items = ChainItems(chain);
    int32_t n = static_cast<int32_t>(items.size());
    int32_t h = FrameHeight(n);
    heights.push_back(h);
    // Each centre lies below all earlier heights and one gap per frame so far. The first is at
    // -(kFrameGap + h / 2), and the second at -(2 * kFrameGap + first height + h / 2).
    float y = static_cast<float>(-(kFrameGap + above) - kFrameGap * i - h / 2);
    pos.push_back({halfWidth, y});
    above += h;
    CollectionFrameData r;
    r.chain = key;
    // The id equals the position in the array; Record and the index passed to RefreshItem depend
    // on that.
    r.id = i;
    r._frameTile = items.front()->ChainName();
    r.itemTotalCount = n;
    r.height = h;
    r.localPos = {pos.back().x, pos.back().y, 0};
    records_.push_back(r);
    ++i;
  }
  StartPosY = records_.empty() ? 0 : records_.back().localPos.y - static_cast<float>(records_.back().height);

  if (wrapContent) {
    // The three callbacks test the page reference because the list may call them after the page is
    // destroyed. The casts to CollectionsFrame hold because CreateItem is what supplies the views.
    wrapContent->Init(
        propScrollRect ? propScrollRect->gameObject() : nullptr, records_,
        [self](const std::string& name, engine::Transform* parent) -> CollectionsFrameBase* {
          return self ? self->CreateItem(name, parent) : nullptr;
        },
        [self](CollectionsFrameBase* view, int32_t index) {
          if (self) self->RefreshItem(static_cast<CollectionsFrame*>(view), index);
        },
        [self](const std::string& name, CollectionsFrameBase* view) {
          if (self) self->DestroyItem(name, static_cast<CollectionsFrame*>(view));
        });
    if (auto* rt = wrapContent->gameObject()->rectTransform()) {
      engine::Vector2 size = rt->sizeDelta;
      // StartPosY is negative, so its absolute value gives the length: -5000 results in a height
      // of 4700. The width is left alone.
      rt->sizeDelta = {size.x, std::abs(StartPosY) - 300};
    }
  }
  if (framesWhenNear) {
    // The tab's red point reads the records, not the frames.
    AddClaimedFrame();
    return;
  }
  MakeFrames();
}

void UIPanel_Collection::MakeFrames() {
  framesMade_ = true;
  if (wrapContent) wrapContent->SpringToItem(0, false);
  onPageCollectionEnter();
}

void UIPanel_Collection::ComeNear() {
  // Waits until OnInitUI has built the records, and does nothing once the frames have been made.
  if (inited_ && !framesMade_) MakeFrames();
}

// One item in the Unlock state is enough to list its frame. This only adds titles;
// TryRemoveFrameDict takes them out.
void UIPanel_Collection::AddClaimedFrame() {
  for (auto& r : frameDataArray())
    for (MergeItemDefinition* d : ChainItems(ChainOf(r)))
      if (d->m_discoveryState() == MergeItemDiscoveryState::Unlock) TryAddClaimedDict(r._frameTile);
}

void UIPanel_Collection::TryAddClaimedDict(const std::string& frameTitle) {
  // A title already listed returns here, so a frame with several unlocked items raises the red
  // point event once and not per item.
  if (frameTitle.empty() || claimedItemDict().ContainsKey(frameTitle)) return;
  for (auto& r : frameDataArray())
    if (r._frameTile == frameTitle) claimedItemDict().Set(frameTitle, r.id);
  RefreshRedPointState().Invoke();
}

void UIPanel_Collection::TryRemoveFrameDict(const std::string& frameTitle) {
  claimedItemDict().Remove(frameTitle);
}

int32_t UIPanel_Collection::FirstClaimableFrame() {
  // Ids follow the order down the page, so the smallest is the topmost frame: 7, 3 and 5 give 3.
  // With nothing to claim the result is -1.
  int32_t best = -1;
  for (auto& [title, id] : claimedItemDict())
    if (best < 0 || id < best) best = id;
  return best;
}

void UIPanel_Collection::onPageCollectionEnter() {
  // Springing the list makes the frames it shows.
  framesMade_ = true;
  AddClaimedFrame();
  // DestroyItem leaves its entry in frameData, so a view found here may be gone and has to be
  // tested.
  for (auto& [title, view] : frameData)
    if (view) view->RefreshItemState();
  int32_t target = FirstClaimableFrame();
  // With nothing to claim the page opens at the first frame.
  if (wrapContent) wrapContent->SpringToItem(target < 0 ? 0 : target, false);
}

void UIPanel_Collection::RefreshLanguageText() {
  if (wrapContent) wrapContent->RefreshCurrentContent();
}

void UIPanel_Collection::SliderToFrame(bool act) {
  int32_t target = FirstClaimableFrame();
  // Unlike entering the page, this leaves the scroll position alone when nothing can be claimed.
  if (target < 0 || !wrapContent) return;
  framesMade_ = true;
  wrapContent->SpringToItem(target, act);
}

// Gives null when the asset cannot be instantiated or has no CollectionsFrame on it.
CollectionsFrame* UIPanel_Collection::CreateItem(const std::string& assetName, engine::Transform* parent) {
  engine::GameObject* go = AssetSystem::Instance()->Instantiate(assetName, parent);
  return go ? go->GetComponent<CollectionsFrame>() : nullptr;
}

void UIPanel_Collection::RefreshItem(CollectionsFrame* view, int32_t index) {
  if (!view) return;
  // The view is tied to its record first, since the cells and their state depend on which record
  // it shows.
  view->SetupFrameInformation(this, index);
  view->CreateItems();
  view->RefreshItemState();
  if (!frameData.ContainsKey(view->_frameTile)) frameData.Set(view->_frameTile, engine::Ref<CollectionsFrame>(view));
}

void UIPanel_Collection::DestroyItem(const std::string&, CollectionsFrame* view) {
  if (view) engine::Object::Destroy(view->gameObject());
}
