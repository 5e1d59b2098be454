#include "startup/CollectionWiring.h"

#include "engine/Event.h"
#include "progress/collection/UIPanel_Collection.h"
#include "shell/ShellNeighbours.h"

void CollectionWiring::Install() {
  auto& n = ShellNeighbours::Get();
  n.collectionClaimableCount = [] { return UIPanel_Collection::claimedItemDict().size(); };
  n.collectionPageEntered = [] {
    if (UIPanel_Collection* page = UIPanel_Collection::Instance()) page->onPageCollectionEnter();
  };
  static engine::Subscription redPoint;
  redPoint = UIPanel_Collection::RefreshRedPointState().Add([] { ShellNeighbours::Get().collectionRedPointChanged.Invoke(); });
}
