#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/DateTime.h"
#include "engine/Event.h"
#include "shop/GiftPackageDefinition.h"

// The queue of level-unlocked gift packs: which gifts still wait to be offered and when the offer of
// the head ends. Only the head is on offer; its popup moves the queue on when it is bought or its
// time runs out. All times are the device clock in UTC.
class GiftPackageManager {
 public:
  static inline const std::string kSaveKey = "GiftPackage";

  std::vector<int32_t> GiftIndexList;
  engine::DateTimeOffset PushGiftEndTime = engine::DateTimeOffset::MinValue();

  static GiftPackageManager& Instance();

  void ManagerInit();
  void CompleteTaskGift(int32_t levelIndex);
  bool GetIsPop();
  // Opens the head's popup; an empty queue or a kind without a popup opens nothing.
  void OpenGiftPackageView();
  void PushNextGiftPackage();
  // The head's row, or nullptr.
  GiftPackageDefinition* GetGiftPackage();
  bool GiftPackageExit(GiftPackageType type) const;
  // A purchase of a gift's pack (matched by its save id) takes that gift out of the queue at once,
  // also when it is granted at a later start without the popup that sold it: billing runs it where
  // it grants the pack, for every gift that is queued.
  void OnGiftBought(const std::string& saveId);
  // Raised with the gift's id once billing granted it: an open popup of that gift sells it no more.
  static engine::Event<int32_t>& GiftBought();
  // The gift is still queued, so its popup may sell it.
  bool IsQueued(int32_t giftId) const;

  // The cloud pair: {"indexList": the queue as JSON text, "endTime": the end's text}.
  nlohmann::ordered_json GetSaveDataToFirestore() const;
  void SetSaveDataFromFirestore(const nlohmann::json* dict);

  // The panel that sells a head of that kind, and its layer; false for kinds without one.
  static bool PanelFor(GiftPackageType type, std::string& panel, int32_t& layer);

  void SaveData();
  void LoadData();

 private:
  // Queued ids the table does not hold are dropped (with a line in the log).
  void DropUnknown(const char* where);
  void StartHeadWindow();
  void WatchPurchases() const;
};
