#pragma once
#include <cstdint>
#include <string>

#include "board/model/MergeItemDefinition.h"
#include "core/CustomJSONObject.h"
#include "core/OrderedDict.h"
#include "core/SingletonMono.h"

// One item's place in the collection book.
struct BookSaveData {
  std::string prefab;
  MergeItemDiscoveryState state = MergeItemDiscoveryState::NONE;
};

// The collection book: for every item kind, never seen, seen and waiting to be claimed, or claimed.
// One record per item in the key-value store ("BookMap_" + asset name); an item without an entry is
// undiscovered.
class BookSaveSystem : public Singleton<BookSaveSystem> {
 public:
  static constexpr const char* kKeyPrefix = "BookMap_";

  OrderedDict<BookSaveData> prefabDataDict;

  void LoadData();
  void SaveData(const std::string& prefabName, MergeItemDiscoveryState state);
  // The state of an item; Undiscovered when the book has no entry.
  MergeItemDiscoveryState StateOf(const std::string& prefabName) const;

  // Cloud pair: asset name -> state (the enumeration's value), in book order.
  Sorvex::Utils::JSONNode GetSaveDataToFirestore() const;
  void SetSaveDataFromFirestore(const Sorvex::Utils::JSONNode& dic);
};
