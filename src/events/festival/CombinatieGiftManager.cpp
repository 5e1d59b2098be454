/*
 * Runs a limited-time offer of three gift packs and one bundle of all three, set up from a remote
 * JSON text. InitFrom loads the last bought window, works out the present window and builds the
 * packs; until that succeeds the offer counts as closed. A window is identified by its start time
 * as text, and a purchase stores that text so IsOpen turns false for the rest of the window. A
 * purchase granted before set-up leaves a saved flag, which the next successful InitFrom settles.
 */
#include "events/festival/CombinatieGiftManager.h"

#include <exception>

#include <nlohmann/json.hpp>

#include "core/BoardText.h"
#include "core/Resettable.h"
#include "core/TimerSystem.h"
#include "engine/Debug.h"
#include "progress/TaskGoalsManager.h"
#include "sdk/RemoteConfigSystem.h"
#include "sdk/SaveUtils.h"
#include "shop/Billing.h"
#include "shop/PayPackDefinition.h"

using nlohmann::json;
using Torvel::Timer::TimerSystem;

namespace {

// An int or bool read from its value's text; absent or unreadable keeps the default.
void ReadInt(const json& o, const char* key, int32_t& out) {
  // Accepts 5 as well as "5", since the remote text may quote its numbers.
  auto it = o.find(key);
  if (it == o.end()) return;
  int32_t n = 0;
  if (it->is_number_integer()) {
    // Read as 64 bits first, so 3000000000 keeps the default instead of wrapping to a negative
    // number.
    int64_t v = it->get<int64_t>();
    if (v >= INT32_MIN && v <= INT32_MAX) out = static_cast<int32_t>(v);
  } else if (it->is_string() && BoardText::TryInt(it->get<std::string>(), n)) {
    out = n;
  }
}

void ReadBool(const json& o, const char* key, bool& out) {
  // Only true, false and those words as text in either case count; a 1 or "1" leaves the default.
  auto it = o.find(key);
  if (it == o.end()) return;
  if (it->is_boolean())
    out = it->get<bool>();
  else if (it->is_string() && BoardText::EqualsIgnoreCase(it->get<std::string>(), "true"))
    out = true;
  else if (it->is_string() && BoardText::EqualsIgnoreCase(it->get<std::string>(), "false"))
    out = false;
}

// The result tells the caller to supply its own date when the key is absent or unreadable.
bool ReadDate(const json& o, const char* key, engine::DateTimeOffset& out) {
  auto it = o.find(key);
  return it != o.end() && it->is_string() && engine::DateTimeOffset::TryParse(it->get<std::string>(), out);
}

// Derives from std::runtime_error, so the handler in InitWindow catches it and closes the offer.
struct BadNumber : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A non-empty array (itself or as text) replaces the pack; a non-integer "number" fails the reading.
void ReadGifts(const json& o, const char* key, std::vector<MergeRewardItem>& out) {
  auto it = o.find(key);
  if (it == o.end()) return;
  json arr = it->is_string() ? json::parse(it->get<std::string>(), nullptr, false) : *it;
  if (!arr.is_array() || arr.empty()) return;
  // Cleared only once a non-empty array is at hand, so a missing or broken list keeps the default
  // pack.
  out.clear();
  for (const json& raw : arr) {
    // Single entries may also be JSON held in a string; those without a name or number are
    // skipped.
    json e = raw.is_string() ? json::parse(raw.get<std::string>(), nullptr, false) : raw;
    if (!e.is_object() || e.empty() || !e.contains("name") || !e.contains("number")) continue;
    // 5 and "5" are accepted; 2.5 or "many" throws, so no pack is sold with a guessed amount.
    const json& number = e["number"];
    int32_t n = 0;
    if (number.is_number_integer())
      n = number.get<int32_t>();
    else if (!number.is_string() || !BoardText::TryInt(number.get<std::string>(), n))
      throw BadNumber(std::string(key) + " has a count that is not a whole number");
    // A name that is not text is taken as its JSON form, so 12 becomes "12".
    std::string name = e["name"].is_string() ? e["name"].get<std::string>() : e["name"].dump();
    out.emplace_back(name, n);
  }
}

}  // namespace

CombinatieGiftManager& CombinatieGiftManager::Instance() {
  static CombinatieGiftManager m;
  static bool registered = false;
  core::EnsureReset(&m, registered, [] { m.Reset(); });
  return m;
}

// Assigning a new object returns every field to its default; saved data is not touched.
void CombinatieGiftManager::Reset() {
  *this = CombinatieGiftManager{};
}

void CombinatieGiftManager::Load() {
  lastBuyGiftStartTime = SaveUtils::GetString(SaveKey_LastBuy, "");
}
void CombinatieGiftManager::Save() {
  SaveUtils::SetString(SaveKey_LastBuy, lastBuyGiftStartTime);
}

void CombinatieGiftManager::Init() {
  InitFrom(Torvel::RemoteConfig::RemoteConfigSystem::GetRemoteConfig_String(RemoteKey));
}

void CombinatieGiftManager::WatchPurchases() {
  // The hook goes through Instance() and captures nothing, so it holds no pointer to a particular
  // object.
  for (const char* id : SaveIds)
    Billing::SetAfterPurchase(id, [](const PayPackDefinition&) { Instance().OnPackGranted(); });
}

void CombinatieGiftManager::OnPackGranted() {
  // Before set-up the window's start text is unknown, so only the fact of the purchase is saved;
  // InitFrom turns it into a bought window later.
  if (isInit) {
    lastBuyGiftStartTime = m_startText;
    Save();
  } else {
    SaveUtils::SetBool(SaveKey_BuyPending, true);
  }
}

void CombinatieGiftManager::InitFrom(const std::string& remote) {
  // Closed first, so a failed set-up cannot leave an earlier window open.
  isInit = false;
  Load();
  InitWindow(remote);
  // Must follow InitWindow, which produces m_startText. If set-up failed, the flag stays saved for
  // a later try.
  if (isInit && SaveUtils::GetBool(SaveKey_BuyPending, false)) {
    lastBuyGiftStartTime = m_startText;
    Save();
    // Removed once used; otherwise the next window would be marked bought too.
    SaveUtils::DeleteKey(SaveKey_BuyPending);
  }
}

// Every early return leaves isInit false, and so the offer closed.
void CombinatieGiftManager::InitWindow(const std::string& remote) {
  if (remote.empty()) return;
  json o = json::parse(remote, nullptr, false);
  if (o.is_discarded()) {
    // Logged, and the offer stays closed; the start-up chain goes on.
    engine::Debug::LogError(std::string("[CombinatieGiftManager] ") + RemoteKey +
                            " is not valid JSON; the offer stays closed");
    return;
  }
  if (!o.is_object()) return;
  try {
    ReadBool(o, "isOpen", isOpen);
    ReadInt(o, "openLv", openLv);
    engine::DateTimeOffset now = TimerSystem::ServerUtcNow();
    engine::DateTimeOffset start;
    // Without a start date the window begins at midnight of the server's current day; without an
    // end date it lasts three days.
    if (!ReadDate(o, "startTime", start)) start = engine::DateTimeOffset(now.dateTime().Date(), now.Offset());
    engine::DateTimeOffset end;
    if (!ReadDate(o, "endTime", end)) end = start.AddDays(3);
    m_startTime = start;
    m_endTime = end;
    ReadInt(o, "loopDay", m_loopDay);
    ReadInt(o, "payID1", m_payId1);
    ReadGifts(o, "gift1List", m_gift1Reward);
    ReadInt(o, "payID2", m_payId2);
    ReadGifts(o, "gift2List", m_gift2Reward);
    ReadInt(o, "payID3", m_payId3);
    ReadGifts(o, "gift3List", m_gift3Reward);
    ReadInt(o, "payIDAll", m_payIdAll);
    // The minimum date serves as "no date" and keeps the offer closed.
    if (m_startTime == engine::DateTimeOffset::MinValue() || m_endTime == engine::DateTimeOffset::MinValue()) return;
    // A loop of 0 days never reaches the present: the window stays in the past.
    for (int moves = 0; moves < 1000 && m_loopDay > 0 && m_endTime < now; ++moves) {
      // Both ends move by whole loops, so the length stays the same: days 1 to 4 with a loop of 7,
      // seen on day 10, become days 8 to 11. The cap of 1000 moves bounds the loop.
      m_startTime = m_startTime.AddDays(m_loopDay);
      m_endTime = m_endTime.AddDays(m_loopDay);
    }
    // The bundle holds the three packs' rewards in order, without merging equal items.
    std::vector<MergeRewardItem> all = m_gift1Reward;
    all.insert(all.end(), m_gift2Reward.begin(), m_gift2Reward.end());
    all.insert(all.end(), m_gift3Reward.begin(), m_gift3Reward.end());
    packDefinition1 = PayPackDefinition::Create("CombinatieGift1", std::to_string(m_payId1), m_gift1Reward, 0);
    packDefinition2 = PayPackDefinition::Create("CombinatieGift2", std::to_string(m_payId2), m_gift2Reward, 0);
    packDefinition3 = PayPackDefinition::Create("CombinatieGift3", std::to_string(m_payId3), m_gift3Reward, 0);
    packDefinitionAll = PayPackDefinition::Create("CombinatieGiftAll", std::to_string(m_payIdAll), all, 0);
    // Taken after the loop moves, so each repeat has its own text and a pack bought in one does
    // not close the next.
    m_startText = m_startTime.ToString();
    // Set last, after everything that can throw.
    isInit = true;
  } catch (const std::exception& e) {
    isInit = false;
    engine::Debug::LogError(std::string("[CombinatieGiftManager] ") + RemoteKey + ": " + e.what() +
                            "; the offer stays closed");
  }
}

bool CombinatieGiftManager::IsOpen() const {
  if (!isInit || !isOpen) return false;
  engine::DateTimeOffset now = TimerSystem::ServerUtcNow();
  // Both ends belong to the window.
  if (now < m_startTime || now > m_endTime) return false;
  if (TaskGoalsManager::Instance()->curLevelIndex < openLv) return false;
  return lastBuyGiftStartTime != m_startText;
}

int32_t CombinatieGiftManager::GetLeftTime() const {
  // Whole seconds to the end, negative once it has passed. The clamps matter because converting a
  // double outside the int32_t range is undefined.
  if (!isOpen) return 0;
  double s = (m_endTime - TimerSystem::ServerUtcNow()).TotalSeconds();
  if (s > INT32_MAX) return INT32_MAX;
  if (s < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(s);
}

const std::vector<MergeRewardItem>& CombinatieGiftManager::GiftList(int32_t pack) const {
  // A static empty list, so a reference can be returned for an unknown pack number; 0, the bundle
  // elsewhere, also gets it.
  static const std::vector<MergeRewardItem> none;
  return pack == 1 ? m_gift1Reward : pack == 2 ? m_gift2Reward : pack == 3 ? m_gift3Reward : none;
}

void CombinatieGiftManager::BuyGift(int32_t gift, std::function<void()> success, std::function<void()> fail) {
  (void)fail;
  // 0 is the bundle, 1 to 3 the single packs. Before set-up the pointers are empty and the call
  // ends quietly.
  std::shared_ptr<PayPackDefinition> pack = gift == 0   ? packDefinitionAll
                                            : gift == 1 ? packDefinition1
                                            : gift == 2 ? packDefinition2
                                            : gift == 3 ? packDefinition3
                                                        : nullptr;
  if (!pack) return;
  // A purchase granted while the popup stayed open (answered late) closed the window already.
  if (!IsOpen()) return;
  // Billing's grant step marks the window bought; the callback only lets the popup close.
  Billing::Instance().TryMakePurchase(pack, engine::Vector3{0, 0, 0},
                                      [success = std::move(success)](const std::shared_ptr<PayPackDefinition>&) {
                                        if (success) success();
                                      });
}

// Returns a text to show at once and passes the store's price to priceCb when it arrives.
std::string CombinatieGiftManager::GetGiftPrice(int32_t gift, std::function<void(const std::string&)> priceCb) {
  int32_t id = 0;
  std::string text = "0";
  switch (gift) {
    case 0:
      id = m_payIdAll, text = "5.99";
      break;
    case 1:
      id = m_payId1, text = "1.99";
      break;
    case 2:
      id = m_payId2, text = "2.99";
      break;
    case 3:
      id = m_payId3, text = "4.99";
      break;
    default:
      break;
  }
  // Shared with the callback, which may run after this function has returned. If it runs during
  // the call, the real price is returned instead of the fallback.
  auto shown = std::make_shared<std::string>(text);
  Billing::Instance().AddToPriceInfoWaitSearchList(
      id,
      [shown, priceCb = std::move(priceCb)](const BillingPriceInfo& info) {
        *shown = info.Price;
        if (priceCb) priceCb(info.Price);
      },
      true);
  return *shown;
}
