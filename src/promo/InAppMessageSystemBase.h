#pragma once
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/Event.h"
#include "promo/InAppMessagePackData.h"

// The in-app message queue: turns the SDK's messages into packs, keeps one current pack and a short
// wait list (both saved, so they survive a restart), expires and promotes them once a second and asks
// the game to show the current one. Subclasses decide only how a pack is shown.
class InAppMessageSystemBase {
 public:
  static constexpr size_t kMaxWaitList = 5;
  using EventListener = std::function<void(const std::map<std::string, std::string>&)>;

  virtual ~InAppMessageSystemBase() = default;

  bool hasAddListener = false;
  bool isInitSuccess = false;
  const InAppMessagePackPtr& CurrentPackData() const { return CurrentPackData_; }
  std::map<std::string, std::vector<EventListener>> EventDict;

  virtual std::string SaveKey_CurrentPack() const { return "Torvel_InAppMessage_CurrentPack"; }
  virtual std::string SaveKey_PackWaitList() const { return "Torvel_InAppMessage_WaitList"; }
  // Ids of paid packs granted before the start step, as a JSON array; the start step drops them.
  virtual std::string SaveKey_BoughtPacks() const { return "Torvel_InAppMessage_Bought"; }
  virtual void SetParseExtraParameter(const std::string& /*parameter*/, InAppMessagePackData& /*pack*/) {}
  virtual bool TryShowPackUIAuto() = 0;
  virtual void SaveData_CurrentPack(const std::string& text);
  virtual std::string LoadData_CurrentPack();
  virtual void DeleteData_CurrentPack();
  virtual void SaveData_PackWaitList(const std::string& text);
  virtual std::string LoadData_PackWaitList();
  virtual void DeleteData_PackWaitList();

  // Starts the queue once a server-corrected time is known.
  void InitSystem();
  void TryRefreshCurrentPackData();
  void SetPackShow(const std::string& id);
  void SetPackHide(const std::string& id);
  void SetPackCollect(const std::string& id, float payUsdCost, bool cleanPack);
  void CleanCurrentPack();
  // Billing granted the paid pack of message `id`, in this run or re-delivered at a later start:
  // the message leaves the queue in the grant's frame, so it is never sold again.
  void SetPackBought(const std::string& id, float payUsdCost);
  // Raised once a pack was marked bought; an open panel of it stops selling.
  engine::Event<const std::string&> PackBought;
  // Hands a text to the listener as if the SDK had sent it.
  void Debug_SendInAppMessage(const std::string& text);

  // --- the message and action readers ---------------------------------------------------------
  // No pack when the text is not a JSON object.
  InAppMessagePackPtr ParseJsonToPackData(const std::string& text);
  void ParseActionStr(InAppMessagePackData& pack, const std::string& action);
  void TryParseRemoteConfigKey(InAppMessagePackData& pack);

  // One message: parsed, queued and saved (an event goes to its listeners only).
  void ParsePackData(const std::string& text);
  bool TryAddToPackDataList(const InAppMessagePackPtr& pack);

  const std::optional<std::vector<InAppMessagePackPtr>>& PackDataWaitList() const { return PackDataWaitList_; }

 protected:
  void StartStep();
  void LoadCurrentPack();
  void LoadWaitList();
  void SaveCurrentPack();
  void SaveWaitList();
  void ClearCurrentPack();
  void DropBoughtPacks(const std::vector<std::string>& ids);

  InAppMessagePackPtr CurrentPackData_;
  std::optional<std::vector<InAppMessagePackPtr>> PackDataWaitList_;
  engine::Subscription messageSub_, tickSub_;
};
