#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/MergeRewardItem.h"
#include "engine/DateTime.h"

class PayPackDefinition;

// The remotely configured offer of three gift packs and their bundle, repeating every few days and
// closed for the rest of a window once any of its packs was bought.
class CombinatieGiftManager {
 public:
  static CombinatieGiftManager& Instance();
  static constexpr const char* RemoteKey = "CombiatieGift";
  static constexpr const char* SaveKey_LastBuy = "Combinatie_LastBuy";
  // A pack granted before the window was read (a purchase re-delivered at start): the window that
  // Init sets is the one it closes.
  static constexpr const char* SaveKey_BuyPending = "Combinatie_BuyPending";
  static constexpr const char* SaveIds[] = {"CombinatieGiftAll", "CombinatieGift1", "CombinatieGift2",
                                            "CombinatieGift3"};

  bool isInit = false;
  bool isOpen = false;
  int32_t openLv = 6;
  std::string lastBuyGiftStartTime;
  engine::DateTimeOffset m_startTime = engine::DateTimeOffset::MinValue();
  engine::DateTimeOffset m_endTime = engine::DateTimeOffset::MinValue();
  // The window start's text, kept so the once-a-second check compares without building it.
  std::string m_startText;
  int32_t m_loopDay = 7;
  int32_t m_payId1 = 0, m_payId2 = 0, m_payId3 = 0, m_payIdAll = 0;
  std::vector<MergeRewardItem> m_gift1Reward, m_gift2Reward, m_gift3Reward;
  std::shared_ptr<PayPackDefinition> packDefinition1, packDefinition2, packDefinition3, packDefinitionAll;

  // Reads the remote value and sets the window. A value that is not JSON is logged and leaves the
  // offer closed; it never ends the caller's start-up chain.
  void Init();
  // Init's reading of one remote text (tests).
  void InitFrom(const std::string& remote);
  bool IsOpen() const;
  int32_t GetLeftTime() const;
  void BuyGift(int32_t gift, std::function<void()> success, std::function<void()> fail = nullptr);
  std::string GetGiftPrice(int32_t gift, std::function<void(const std::string&)> priceCb);
  void Load();
  void Save();
  // Billing's grant step of the four packs: the window is marked bought and saved with the grant,
  // also for a purchase answered late or re-delivered at a later start.
  void OnPackGranted();
  static void WatchPurchases();
  const std::vector<MergeRewardItem>& GiftList1() const { return m_gift1Reward; }
  const std::vector<MergeRewardItem>& GiftList2() const { return m_gift2Reward; }
  const std::vector<MergeRewardItem>& GiftList3() const { return m_gift3Reward; }
  const std::vector<MergeRewardItem>& GiftList(int32_t pack) const;

 private:
  void Reset();
  void InitWindow(const std::string& remote);
};
