/*
 * Runs a queue of gift offers in which the head is the one shown, for a limited time.
 * CompleteTaskGift appends the gifts a level unlocks, GetIsPop moves past a head whose time has
 * ended, OpenGiftPackageView shows the head, and OnGiftBought takes a bought gift out.
 * PushGiftEndTime belongs to the head alone, so moving the queue on restarts it through
 * StartHeadWindow. Queues read from local or cloud storage go through DropUnknown, because the
 * other methods look each id up in the gift table.
 */
#include "shop/offers/GiftPackageManager.h"

#include <algorithm>

#include "core/Resettable.h"
#include "engine/Debug.h"
#include "game/TimeManager.h"
#include "sdk/SaveUtils.h"
#include "shop/Billing.h"
#include "ui/UIPanelBase.h"
#include "ui/UISystem.h"

GiftPackageManager& GiftPackageManager::Instance() {
  static GiftPackageManager m;
  static bool registered = false;
  // A reset assigns a fresh manager into the same object, so references to it stay valid.
  core::EnsureReset(&m, registered, [] { m = GiftPackageManager{}; });
  return m;
}

void GiftPackageManager::ManagerInit() {
  LoadData();
  // LoadData returns early when nothing is stored, before its own call to this, so a first run
  // depends on this one.
  WatchPurchases();
}

// Logs before erasing, because std::remove_if leaves the tail of the list in no useful state. The
// argument only names the source in the log.
void GiftPackageManager::DropUnknown(const char* where) {
  auto unknown = [](int32_t id) { return GiftPackageDefinition::Find(id) == nullptr; };
  for (int32_t id : GiftIndexList)
    if (unknown(id))
      engine::Debug::LogError("[GiftPackageManager] " + std::string(where) + ": gift " + std::to_string(id) +
                              " is not in MergeGiftBagConfig; it leaves the queue");
  GiftIndexList.erase(std::remove_if(GiftIndexList.begin(), GiftIndexList.end(), unknown), GiftIndexList.end());
}

void GiftPackageManager::WatchPurchases() const {
  // Every gift a popup sells, queued or not: a purchase may be re-delivered after its gift left the
  // queue, and then takes nothing out.
  for (auto& [id, gift] : GiftPackageDefinition::GiftDefinitionsDict()) {
    std::string panel;
    int32_t layer = 0;
    // A gift without a SaveID cannot be matched to a purchase. Push1Package has no panel in
    // PanelFor but is watched all the same.
    if (gift.SaveID.empty() ||
        (!PanelFor(gift.GiftType, panel, layer) && gift.GiftType != GiftPackageType::Push1Package))
      continue;
    Billing::SetAfterPurchase(gift.SaveID, [](const PayPackDefinition& pack) { Instance().OnGiftBought(pack.SaveID); });
  }
}

// With no head the end time stays at MinValue, which counts as already over, so the next gift to
// arrive gets its window at once. A DisappearTime of 3600 gives the head one hour from now.
void GiftPackageManager::StartHeadWindow() {
  PushGiftEndTime = engine::DateTimeOffset::MinValue();
  if (auto* head = GetGiftPackage()) PushGiftEndTime = TimeManager::UtcNow().AddSeconds(head->DisappearTime);
}

// Appends, in table order, each gift whose Unlock equals this level and which is not queued yet. A
// head whose window is still running keeps its end time when others join behind it.
void GiftPackageManager::CompleteTaskGift(int32_t levelIndex) {
  bool added = false;
  for (int32_t id : GiftPackageDefinition::Order()) {
    auto* d = GiftPackageDefinition::Find(id);
    if (!d || d->Unlock != levelIndex) continue;
    if (std::find(GiftIndexList.begin(), GiftIndexList.end(), id) != GiftIndexList.end()) continue;
    GiftIndexList.push_back(id);
    added = true;
  }
  if (GiftIndexList.empty()) return;
  if (added) WatchPurchases();
  // Also renews the window of a head whose time ended before anything moved the queue on.
  if (PushGiftEndTime < TimeManager::UtcNow()) {
    StartHeadWindow();
  } else if (!added) {
    // Neither the queue nor the window has changed, so there is nothing to save.
    return;
  }
  SaveData();
}

// Asking can change the queue: an expired head is dropped, one per call, and the next gets a fresh
// window. If the expired gift was the last one, the answer is false.
bool GiftPackageManager::GetIsPop() {
  if (GiftIndexList.empty()) return false;
  if (PushGiftEndTime < TimeManager::UtcNow()) PushNextGiftPackage();
  return !GiftIndexList.empty();
}

// Returns false for a type without a popup here; panel is then left alone, while layer has already
// been set to Popup.
bool GiftPackageManager::PanelFor(GiftPackageType type, std::string& panel, int32_t& layer) {
  using T = GiftPackageType;
  layer = static_cast<int32_t>(UIShowLayer::Popup);
  switch (type) {
    case T::NovicePackage:
      panel = "UIPanel_NovicePackage2";
      return true;
    case T::DressUpPackage:
      panel = "UIPanel_DressUpPackage";
      layer = static_cast<int32_t>(UIShowLayer::TopResouce);
      return true;
    case T::GourmetPackage:
      panel = "UIPanel_GourmetPackage";
      return true;
    case T::General1Package:
      panel = "UIPanel_General1Package";
      return true;
    case T::General2Package:
      panel = "UIPanel_General2Package";
      return true;
    case T::General3Package:
      panel = "UIPanel_General3Package";
      return true;
    case T::General4Package:
      panel = "UIPanel_General4Package";
      return true;
    default:
      return false;
  }
}

void GiftPackageManager::OpenGiftPackageView() {
  auto* head = GetGiftPackage();
  if (!head) return;
  std::string panel;
  int32_t layer = 0;
  if (!PanelFor(head->GiftType, panel, layer)) return;
  if (auto* ui = UISystem::Instance())
    ui->ShowUI(std::make_shared<UIPanelDataBase>(panel, static_cast<UIShowLayer>(layer)));
}

// Also fine on an empty queue: the end time goes to MinValue and the empty state is saved.
void GiftPackageManager::PushNextGiftPackage() {
  if (!GiftIndexList.empty()) GiftIndexList.erase(GiftIndexList.begin());
  StartHeadWindow();
  SaveData();
}

// Null when the queue is empty or the id is not in the table. The definition belongs to the table,
// not to the caller.
GiftPackageDefinition* GiftPackageManager::GetGiftPackage() {
  if (GiftIndexList.empty()) return nullptr;
  return GiftPackageDefinition::Find(GiftIndexList.front());
}

bool GiftPackageManager::GiftPackageExit(GiftPackageType type) const {
  for (int32_t id : GiftIndexList)
    if (auto* d = GiftPackageDefinition::Find(id); d && d->GiftType == type) return true;
  return false;
}

engine::Event<int32_t>& GiftPackageManager::GiftBought() {
  static engine::Event<int32_t> bought;
  return bought;
}

bool GiftPackageManager::IsQueued(int32_t giftId) const {
  return std::find(GiftIndexList.begin(), GiftIndexList.end(), giftId) != GiftIndexList.end();
}

// Takes out the first queued gift with this SaveID and ignores a purchase that matches none.
void GiftPackageManager::OnGiftBought(const std::string& saveId) {
  if (saveId.empty()) return;
  for (size_t i = 0; i < GiftIndexList.size(); ++i) {
    // Copied, because the erase below removes the element and the event still needs the id.
    const int32_t id = GiftIndexList[i];
    auto* d = GiftPackageDefinition::Find(id);
    if (!d || d->SaveID != saveId) continue;
    if (i == 0) {
      PushNextGiftPackage();
    } else {
      // A gift further back leaves without touching the head's running window; only a bought head
      // goes through PushNextGiftPackage, which starts a new one.
      GiftIndexList.erase(GiftIndexList.begin() + static_cast<std::ptrdiff_t>(i));
      SaveData();
    }
    // Saved first: a popup that closes on it cannot outrun the queue.
    GiftBought().Invoke(id);
    return;
  }
}

void GiftPackageManager::SaveData() {
  try {
    nlohmann::ordered_json j;
    j["GiftIndexList"] = GiftIndexList;
    j["PushGiftEndTime"] = PushGiftEndTime.ToString();
    SaveUtils::SetString(kSaveKey, j.dump());
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("SaveData error!") + e.what());
  }
}

void GiftPackageManager::LoadData() {
  try {
    if (!SaveUtils::HasKey(kSaveKey)) return;
    std::string text = SaveUtils::GetString(kSaveKey);
    if (text.empty()) return;
    auto j = nlohmann::json::parse(text);
    GiftIndexList = j.at("GiftIndexList").get<std::vector<int32_t>>();
    engine::DateTimeOffset end;
    // An end time that does not parse becomes MinValue, so the head's window counts as over.
    PushGiftEndTime = engine::DateTimeOffset::TryParse(j.at("PushGiftEndTime").get<std::string>(), end)
                          ? end
                          : engine::DateTimeOffset::MinValue();
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("LoadData error!") + e.what());
  }
  // Runs after a failed read too, on whatever the queue then holds.
  DropUnknown("the saved queue");
  WatchPurchases();
}

nlohmann::ordered_json GiftPackageManager::GetSaveDataToFirestore() const {
  nlohmann::ordered_json d;
  // The list travels as text inside the document: ids 3 and 5 become the string "[3,5]", which
  // SetSaveDataFromFirestore parses again.
  d["indexList"] = nlohmann::json(GiftIndexList).dump();
  d["endTime"] = PushGiftEndTime.ToString();
  return d;
}

// The queue and the end time are applied separately, so one can be taken while the other is
// missing or unreadable.
void GiftPackageManager::SetSaveDataFromFirestore(const nlohmann::json* dict) {
  if (!dict || !dict->is_object()) return;
  bool applied = false;
  if (auto it = dict->find("indexList"); it != dict->end() && it->is_string()) {
    try {
      auto list = nlohmann::json::parse(it->get<std::string>());
      // The conversion throws before the assignment takes place, so a bad list leaves the local
      // queue whole.
      GiftIndexList = list.get<std::vector<int32_t>>();
      applied = true;
    } catch (const std::exception& e) {
      engine::Debug::LogError(
          std::string("[GiftPackageManager] the cloud queue is not readable; the local one is kept: ") + e.what());
    }
  }
  if (auto it = dict->find("endTime"); it != dict->end() && it->is_string()) {
    engine::DateTimeOffset end;
    if (engine::DateTimeOffset::TryParse(it->get<std::string>(), end)) {
      PushGiftEndTime = end;
      applied = true;
    }
  }
  DropUnknown("the cloud queue");
  WatchPurchases();
  // Saved whatever it holds, an empty queue too, so the old local queue does not come back.
  if (applied) SaveData();
}
