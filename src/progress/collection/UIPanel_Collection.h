#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/OrderedDict.h"
#include "engine/Event.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "ui/UIDrag_Collection.h"
#include "ui/UIPanelBase.h"

namespace engine {
class GameObject;
class ScrollRect;
class Transform;
}  // namespace engine
class CollectionsFrame;
class MergeItemChain;
class MergeItemDefinition;

// The collection page (main menu page 1): one frame per chain of the book, four cells to a row,
// in a virtualised list. Keeps the set of frames that hold something to claim for the tab's red point.
class UIPanel_Collection : public UIPanelBase {
 public:
  static constexpr int32_t kFrameGap = 60;
  static constexpr int32_t kRowHeight = 240;

  engine::GameObject* propRoot = nullptr;
  engine::ScrollRect* propScrollRect = nullptr;
  UIDrag_Collection* wrapContent = nullptr;
  // First view made for each frame title.
  OrderedDict<engine::Ref<CollectionsFrame>> frameData;
  float StartPosY = 0;
  OrderedDict<MergeItemChain*> NeedJoinCollectionDict;

  // Frame title -> frame index: frames with at least one item seen and not claimed. Lives for the run.
  static OrderedDict<int32_t>& claimedItemDict();
  static std::vector<engine::Vector2>& posArray();
  static std::vector<int32_t>& heightArray();
  static engine::Event<>& RefreshRedPointState();

  static void Register();
  static UIPanel_Collection* Instance();

  // The items of a chain in level order. A level the table lacks is skipped, so a chain with a gap
  // draws the items it has and never reads past them.
  static std::vector<MergeItemDefinition*> ChainItems(const MergeItemChain* chain);
  // 240 per row of four plus one, at least one row.
  static int32_t FrameHeight(int32_t itemCount);

  // Set before OnInitUI by a pager that holds this page: its frames are then made when the pager
  // comes near the page (ComeNear), not while the page is out of view.
  bool framesWhenNear = false;

  void Awake() override;
  void OnDestroy() override;
  void OnInitUI() override;
  // Makes the frames of a page set up without them.
  void ComeNear();
  void onPageCollectionEnter();
  void RefreshLanguageText();
  void SliderToFrame(bool act);

  void AddClaimedFrame();
  void TryAddClaimedDict(const std::string& frameTitle);
  void TryRemoveFrameDict(const std::string& frameTitle);

  // The list's callbacks.
  CollectionsFrame* CreateItem(const std::string& assetName, engine::Transform* parent);
  void RefreshItem(CollectionsFrame* view, int32_t index);
  void DestroyItem(const std::string& assetName, CollectionsFrame* view);

  // Frame records in list order (held by the list once it is bound).
  std::vector<CollectionFrameData>& frameDataArray();
  const CollectionFrameData* Record(int32_t id);
  MergeItemChain* ChainOf(const CollectionFrameData& record) const;
  int32_t FirstClaimableFrame();

 private:
  std::vector<CollectionFrameData> records_;
  engine::Subscription boardReturnSub_;
  bool inited_ = false;
  bool framesMade_ = false;
  void MakeFrames();
};
