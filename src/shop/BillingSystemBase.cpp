/*
 * Carries a real-money purchase from the payment call to its reward, and looks up store prices.
 * MakePurchase files a callback under the save id and sends a payload; the store's answer arrives
 * through a listener event, waits in Later and reaches ConsumeOrder, which rebuilds the pack from
 * the payload, grants it, records the token and asks for its consumption. Consume answers then
 * update the same record. InitSystem has to come first: it subscribes the listeners and lets the
 * token store load on first use. Price callbacks move from a waiting map to an in-flight map until
 * a usable price arrives.
 */
#include "shop/BillingSystemBase.h"

#include <nlohmann/json.hpp>

#include "core/BoardText.h"
#include "core/LogUtils.h"
#include "engine/Debug.h"
#include "engine/MainThread.h"
#include "game/TimeManager.h"
#include "sdk/FirebaseSystem.h"
#include "sdk/NuvaSdk.h"
#include "sdk/NuvaSdkBase.h"
#include "sdk/NuvaSdkListener.h"
#include "sdk/SaveData/SaveUtils.h"

namespace Torvel::Purchase {

namespace {

using Torvel::LogUtils;
using Listener = Torvel::NuvaSdkListener;

constexpr int64_t kAnswerWaitMs = 100;

// Keeps empty fields and returns at least one, so the size is the number of bars plus one: "7|A||"
// gives "7", "A" and two empty texts.
std::vector<std::string> SplitBars(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t bar = text.find('|', start);
    if (bar == std::string::npos) {
      out.push_back(text.substr(start));
      return out;
    }
    out.push_back(text.substr(start, bar - start));
    start = bar + 1;
  }
}

bool Blank(const std::string& s) {
  for (unsigned char c : s)
    if (!std::isspace(c)) return false;
  return true;
}

// The absent text is used only when the key is missing; a null member gives an empty text, and
// numbers give their JSON text.
std::string JsonText(const nlohmann::json& j, const char* key, const std::string& absent) {
  auto it = j.find(key);
  if (it == j.end()) return absent;
  if (it->is_string()) return it->get<std::string>();
  if (it->is_null()) return "";
  return it->dump();
}

// Accepts a number or a string holding one; anything else counts as 0, which MakePurchase takes as
// no store price.
float JsonFloat(const nlohmann::json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end()) return 0;
  if (it->is_number()) return it->get<float>();
  float f = 0;
  return it->is_string() && BoardText::TryFloat(it->get<std::string>(), f) ? f : 0;
}

bool IsNoPrice(const std::string& price) {
  return price == "0" || price == "$0" || price == "???";
}

std::string UsdText(float usd) {
  return FloatText(usd);
}

// The title without its trailing bracketed part (the store appends the app's name so).
std::string CutTitle(const std::string& title, const std::string& open, const std::string& close) {
  size_t o = title.rfind(open);
  size_t c = title.rfind(close);
  // Cuts only when the closing mark ends the title and something precedes the opening one. "Pack
  // (Big) (App)" becomes "Pack (Big) ", with the space before the last bracket kept, while "(App)"
  // stays whole.
  if (o == std::string::npos || o < 1 || c == std::string::npos || c + close.size() != title.size()) return title;
  return title.substr(0, o);
}

}  // namespace

// The task holds a bare this pointer and reads generation_ through it, so the system must outlive
// every posted answer.
void BillingSystemBase::Later(std::function<void()> fn) {
  int32_t gen = generation_;
  engine::MainThread::Post(
      [this, gen, fn = std::move(fn)] {
        if (gen == generation_) fn();
      },
      kAnswerWaitMs);
}

void BillingSystemBase::ResetState() {
  // Tasks already posted cannot be withdrawn; the new number makes them return without running.
  ++generation_;
  subs_.clear();
  paySuccessCBDict_.clear();
  consumePurchaseOrderDict_.Clear();
  // With the flag down the emptied store is not read again until InitSystem raises it.
  consumeStorePending_ = false;
  PaySuccessDataRuntimeCacheList_.clear();
  billingPriceDict_.clear();
  requestPayInfoDict_.clear();
  waitRequestPriceInfoDict_.clear();
  hasAddListener_ = false;
  isRegistPurchase_ = false;
}

void BillingSystemBase::InitSystem() {
  // Raised on repeated calls too, so the next use reads the saved text again and adds the tokens
  // not yet in memory.
  consumeStorePending_ = true;
  if (hasAddListener_) return;
  hasAddListener_ = true;
  subs_.push_back(Listener::OnPaymentEvent().Add([this](NuvaSdk::PaymentResult result, int32_t id) {
    Later([this, result, id] {
      if (result == NuvaSdk::PaymentResult::Success)
        OnPaymentEventSuccess(id);
      else
        OnPaymentEventFail(id, "");
    });
  }));
  subs_.push_back(Listener::OnPaymentWithPayloadEvent().Add(
      [this](NuvaSdk::PaymentResult result, int32_t id, const std::optional<std::string>& payload) {
        // Failures are dropped here because the plain payment event above already passes them to
        // OnPaymentEventFail.
        if (result != NuvaSdk::PaymentResult::Success) return;
        // Copied out of the event's argument, since the handler runs after the event has returned.
        std::string text = payload.value_or("");
        Later([this, id, text] { OnPaymentWithPayloadSuccess(id, text); });
      }));
  // Has to precede the request for held purchase texts, so that their handler is already
  // subscribed.
  RegistNewPaymentPurchase();
  // Purchase texts that arrived before anyone listened.
  if (auto* l = Listener::Instance()) l->OnHandlePaymentPurchaseData("");
  // Price texts skip Later and are handled as soon as the event fires.
  subs_.push_back(Listener::OnPaymentData().Add([this](const std::string& text) { OnPaymentData(text); }));
}

// Can be called on its own before InitSystem; the flag keeps each event subscribed once, as a
// second subscription would handle every answer twice.
void BillingSystemBase::RegistNewPaymentPurchase() {
  if (isRegistPurchase_) return;
  isRegistPurchase_ = true;
  subs_.push_back(Listener::OnPaymentSuccessWithPurchase().Add(
      [this](const std::string& text) { Later([this, text] { OnPaymentSuccessWithPurchase(text); }); }));
  subs_.push_back(Listener::OnConsumeSuccess().Add(
      [this](const std::string& token) { Later([this, token] { OnConsumeSuccess(token); }); }));
  subs_.push_back(Listener::OnConsumeError().Add(
      [this](const std::string& text) { Later([this, text] { OnConsumeError(text); }); }));
}

void BillingSystemBase::QueryOrder() {
  if (auto* sdk = NuvaSdk::Instance()) sdk->HasPaid(-1);
}

void BillingSystemBase::OnPaymentWithPayloadSuccess(int32_t billingId, const std::string& payload) {
  BillingInfo order;
  order.payID = billingId;
  order.payload = payload;
  ConsumeOrder(std::move(order));
}

bool BillingSystemBase::ReadPurchaseText(const std::string& text, BillingInfo& out, std::string& error) {
  if (text.empty() || text == "{}") {
    error = "[OnPaymentSuccessWithPurchase] data is null";
    return false;
  }
  auto f = SplitBars(text);
  // Exactly three bars are required: "7|ORD1|tok|data" is accepted, and a payload with a bar of
  // its own would be refused, so payload forms must do without bars.
  if (f.size() != 4) {
    error = "[OnPaymentSuccessWithPurchase] length != 4, data:" + text;
    return false;
  }
  int32_t id = 0;
  if (!BoardText::TryInt(f[0], id)) {
    error = "[OnPaymentSuccessWithPurchase] error payID:" + f[0];
    return false;
  }
  // Written only after all checks, so a refused text leaves the caller's record alone; both dates
  // start at the minimum.
  out = BillingInfo{};
  out.payID = id;
  out.orderID = f[1];
  out.purchaseToken = f[2];
  out.payload = f[3];
  return true;
}

void BillingSystemBase::OnPaymentSuccessWithPurchase(const std::string& text) {
  // While a subclass answers false, the raw text is handed back to the listener to keep and
  // nothing is parsed or granted.
  if (!IsPurchaseSend()) {
    if (auto* l = Listener::Instance()) l->AddPaymentPurchaseData(text);
    engine::Debug::LogWarning("[OnPaymentSuccessWithPurchase warning]IsPurchaseSend false!");
    return;
  }
  BillingInfo order;
  std::string error;
  if (!ReadPurchaseText(text, order, error)) {
    LogUtils::LogErrorToSDK(error);
    return;
  }
  ConsumeOrder(std::move(order));
}

// Grants, records and consumes one paid order, in that order. It can leave early with the order
// refused or held, and errors are logged without reaching the caller.
void BillingSystemBase::ConsumeOrder(BillingInfo order) {
  try {
    std::shared_ptr<BillingDataBase> pack;
    if (!ParsePayLoadData(order.payID, order.payload, pack) || !pack) {
      // Neither granted nor consumed: the store offers it again at the next start.
      LogUtils::LogErrorToSDK("[ConsumeOrder] ParsePayLoadData error! payID:" + std::to_string(order.payID) +
                              "; payload:" + order.payload);
      return;
    }
    const std::string& token = order.purchaseToken;
    // A recorded token has had its grant, so a repeated report skips straight to the consume
    // request. An empty token is never looked up and takes the grant path.
    bool known = !token.empty() && ConsumeStore().ContainsKey(token);
    if (!known) {
      PaySuccessCB cb;
      if (auto it = paySuccessCBDict_.find(pack->SaveID); it != paySuccessCBDict_.end()) cb = it->second;
      // This reward needs its callback, for instance when the order comes in after a restart. The
      // order is held unrecorded and unconsumed until CheckPurchase finds it by save id.
      if (!cb && pack->GiveType == BillingRewardGiveType::CallBackGive) {
        order.payPack = pack;
        PaySuccessDataRuntimeCacheList_.push_back(std::move(order));
        return;
      }
      // An exception from the reward or the callback is logged here, and the order still goes on
      // to be recorded and consumed.
      try {
        GiveNormalReward(pack);
        if (cb) cb(pack);
      } catch (const std::exception& e) {
        LogUtils::LogErrorToSDK("[ConsumeOrder] give rewards error!", e);
      }
      // A callback serves one grant; the next purchase of this save id has to bring its own.
      paySuccessCBDict_.erase(pack->SaveID);
      if (token.empty()) return;
      try {
        // The purchase text carries no date, so the time of the grant is stored. The minimum
        // consume date marks the token as unconfirmed until OnConsumeSuccess.
        order.purchaseDate = TimeManager::UtcNow();
        order.consumeDate = engine::DateTimeOffset::MinValue();
        order.payPack = nullptr;
        // Recorded before the consume request, so if that request fails and the store reports the
        // token again, it is already known and not granted twice.
        ConsumeStore().Set(token, order);
        SaveConsumePurchaseData();
        OnChangeConsumePurchaseOrder(token, order);
      } catch (const std::exception& e) {
        LogUtils::LogErrorToSDK("[ConsumeOrder] SaveConsume error!", e);
      }
    }
    if (token.empty()) return;
    try {
      // The grant and the token's record are saved in this frame; the stand-in commits them before
      // it consumes, and refuses the consume when they could not be written.
      if (auto* sdk = NuvaSdk::Instance()) sdk->ConsumePurchase(token);
    } catch (const std::exception& e) {
      LogUtils::LogErrorToSDK("[ConsumeOrder] ConsumePurchase error!", e);
    }
  } catch (const std::exception& e) {
    LogUtils::LogErrorToSDK("[ConsumeOrder] error!", e);
  }
}

// The record stays after consumption, so its token goes on blocking a second grant. A token
// without a record gets one holding just the token and the date.
void BillingSystemBase::OnConsumeSuccess(const std::string& token) {
  BillingInfo record;
  if (auto* r = ConsumeStore().Find(token))
    record = *r;
  else
    record.purchaseToken = token;
  record.consumeDate = TimeManager::UtcNow();
  ConsumeStore().Set(token, record);
  SaveConsumePurchaseData();
  OnChangeConsumePurchaseOrder(token, record);
}

void BillingSystemBase::OnConsumeError(const std::string& text) {
  auto f = SplitBars(text);
  // The text needs three fields, of which only the first, the token, is used.
  if (f.size() != 3) return;
  const std::string& token = f[0];
  BillingInfo record;
  if (auto* r = ConsumeStore().Find(token)) {
    // Errors for a token still waiting for its confirmation are not counted.
    if (!r->IsConsumed()) return;
    record = *r;
    // Counts an error that follows a confirmed consume; the consume date stays, so the record
    // still reads as consumed.
    ++record.consumeFail;
  } else {
    record.purchaseToken = token;
    record.consumeFail = 1;
  }
  ConsumeStore().Set(token, record);
  SaveConsumePurchaseData();
  OnChangeConsumePurchaseOrder(token, record);
}

// Delivers a held order for this save id if there is one, and otherwise starts a payment. A null
// pack or a blank save id does nothing.
void BillingSystemBase::MakePurchase(const std::shared_ptr<BillingDataBase>& pack, PaySuccessCB cb) {
  if (!pack || !pack->IsValid()) return;
  BillingPriceInfo price;
  if (auto it = billingPriceDict_.find(pack->PayID); it != billingPriceDict_.end())
    price = it->second;
  else
    price = SearchPriceInfo(pack->PayID);
  // Changes the caller's pack, and does so before the payload is built so that the payload carries
  // the store's amount. Without a positive store price the pack keeps its own cost.
  if (price.UsdCost > 0) pack->Cost = price.UsdCost;
  // An order already paid for is granted instead of charging again. The callback is passed as a
  // copy because it is still needed below.
  if (CheckPurchase(pack->SaveID, cb)) return;
  // Filed before the payment starts so that the answer can find it; an earlier callback under the
  // same save id is replaced.
  paySuccessCBDict_[pack->SaveID] = std::move(cb);
  std::string payload = GetPayLoadData(pack);
  if (auto* sdk = NuvaSdk::Instance()) sdk->PayWithPayload2(pack->PayID, pack->SaveID, payload);
}

bool BillingSystemBase::CheckPurchase(const std::string& saveId, PaySuccessCB cb) {
  if (saveId.empty()) return false;
  // Runs from the newest held order to the oldest and releases one per call.
  for (size_t i = PaySuccessDataRuntimeCacheList_.size(); i-- > 0;) {
    auto& held = PaySuccessDataRuntimeCacheList_[i];
    if (!held.payPack || held.payPack->SaveID != saveId) continue;
    // A callback already filed for this save id wins over the new one; ConsumeOrder picks it up
    // from the map.
    if (!paySuccessCBDict_.count(saveId)) paySuccessCBDict_[saveId] = std::move(cb);
    // Taken out of the list before it is processed, because ConsumeOrder can append to the list
    // and its callback can call back in, either of which would invalidate the reference.
    BillingInfo order = held;
    PaySuccessDataRuntimeCacheList_.erase(PaySuccessDataRuntimeCacheList_.begin() + static_cast<std::ptrdiff_t>(i));
    ConsumeOrder(std::move(order));
    return true;
  }
  return false;
}

ConsumeOrderStore& BillingSystemBase::ConsumeStore() {
  if (consumeStorePending_) {
    // Lowered before the load, so an override that itself calls ConsumeStore gets the store
    // instead of recursing.
    consumeStorePending_ = false;
    LoadConsumePurchaseData();
  }
  return consumePurchaseOrderDict_;
}

void BillingSystemBase::LoadConsumePurchaseData() {
  consumeStorePending_ = false;
  try {
    std::string text = SaveData::SaveUtils::GetString(kConsumeStoreKey, "");
    // Adds to what is in memory; text that is not a JSON object leaves the store unchanged.
    if (!text.empty()) ReadConsumeStore(text, consumePurchaseOrderDict_);
  } catch (...) {
  }
}

void BillingSystemBase::SaveConsumePurchaseData() {
  // Going through ConsumeStore loads a pending store first; writing the bare member could replace
  // the saved tokens with a partial set.
  std::string text = WriteConsumeStore(ConsumeStore());
  SaveData::SaveUtils::SetString(kConsumeStoreKey, text);
  SendCloudConsumePurchaseData(text);
}

void BillingSystemBase::SendCloudConsumePurchaseData(const std::string& json) {
  auto& fb = Firebase::FirebaseSystem::Instance();
  // Signed out there is no document of the player's to write; the local key holds the store.
  if (!fb.IsFirebaseLinked()) return;
  // Merged by token into the account's records: another device's purchases stay in them.
  fb.UpdateFirestoreAsync(kCloudCollection, kCloudCollection, json, nullptr, [json](const std::string&) {
    // Repeats the same update at most once, as this call passes no callbacks. The text is captured
    // by value because it must outlive the outer call.
    Firebase::FirebaseSystem::Instance().UpdateFirestoreAsync(kCloudCollection, kCloudCollection, json, nullptr,
                                                              nullptr);
  });
}

// --- the base payload ------------------------------------------------------------------------

std::string BillingSystemBase::GetPayLoadData(const std::shared_ptr<BillingDataBase>& pack) {
  // The empty text given for an unusable pack is refused by ParsePayLoadData.
  if (!pack || !pack->IsValid()) return "";
  // Without a container the last field is empty but its separator stays, so the reader still finds
  // five fields: "gem&12&0.99&0&".
  return pack->SaveID + "&" + std::to_string(pack->PayID) + "&" + UsdText(pack->Cost) + "&" +
         std::to_string(static_cast<int32_t>(pack->GiveType)) + "&" +
         (pack->RewardPackContainer ? pack->RewardPackContainer->ToString() : std::string());
}

bool BillingSystemBase::ParsePayLoadData(int32_t payId, const std::string& payload,
                                         std::shared_ptr<BillingDataBase>& out) {
  if (payload.empty()) return false;
  const std::string where = "payID:" + std::to_string(payId) + ",payload:" + payload;
  try {
    std::vector<std::string> f;
    size_t start = 0;
    for (;;) {
      size_t amp = payload.find('&', start);
      f.push_back(payload.substr(start, amp == std::string::npos ? std::string::npos : amp - start));
      if (amp == std::string::npos) break;
      start = amp + 1;
    }
    // Empty fields count, but a further "&" inside the save id or the reward text would make six
    // fields and refuse the payload.
    if (f.size() != 5) return false;
    if (f[0].empty()) LogUtils::LogErrorToSDK("[ParsePayLoadData] saveID error! " + where);
    int32_t id = 0;
    // This check and the one above only log. The pack is still built, with the pay id the store
    // reported and not the one in the payload.
    if (!BoardText::TryInt(f[1], id) || id != payId)
      LogUtils::LogErrorToSDK("[ParsePayLoadData] payID error! " + where);
    float cost = 0;
    if (!BoardText::TryFloat(f[2], cost)) cost = 0;
    int32_t give = 0;
    if (!BoardText::TryInt(f[3], give)) give = 0;
    // An unreadable cost becomes 0, and any give type other than 1 becomes NormalGive.
    out = std::make_shared<BillingDataBase>(
        f[0], payId, cost, give == 1 ? BillingRewardGiveType::CallBackGive : BillingRewardGiveType::NormalGive,
        ::RewardPackContainer::ToContainer(f[4]));
    return true;
  } catch (const std::exception& e) {
    LogUtils::LogErrorToSDK("[ParsePayLoadData] parse error! " + where, e);
    return false;
  }
}

// --- prices ------------------------------------------------------------------------------------

void BillingSystemBase::AddToPriceInfoWaitSearchList(int32_t payId, PriceCB cb, bool searchNow) {
  // A known price calls back at once, inside this call. Otherwise the callback joins a request
  // already in flight, or waits for the next search.
  if (auto it = billingPriceDict_.find(payId); it != billingPriceDict_.end()) {
    if (cb) {
      try {
        cb(it->second);
      } catch (...) {
      }
    }
  } else if (auto in = requestPayInfoDict_.find(payId); in != requestPayInfoDict_.end()) {
    in->second.push_back(std::move(cb));
  } else {
    waitRequestPriceInfoDict_[payId].push_back(std::move(cb));
  }
  if (searchNow) SearchPriceInfoWaitListAsync();
}

void BillingSystemBase::SearchPriceInfoWaitListAsync() {
  if (waitRequestPriceInfoDict_.empty()) return;
  // The waiting list is detached first, so callbacks added while requests go out collect in a
  // fresh map for the next search.
  auto waiting = std::move(waitRequestPriceInfoDict_);
  waitRequestPriceInfoDict_.clear();
  auto* sdk = NuvaSdk::Instance();
  for (auto& [id, cbs] : waiting) {
    // Callbacks are in the in-flight map before the request goes out, so even an immediate answer
    // finds them.
    auto& inFlight = requestPayInfoDict_[id];
    for (auto& cb : cbs) inFlight.push_back(std::move(cb));
    if (sdk) sdk->GetPaymentDataAsyn(id);
  }
}

void BillingSystemBase::SearchPriceInfoAsync_One(const std::shared_ptr<BillingDataBase>& pack, PriceCB cb) {
  // Searching now also sends everything queued earlier with searchNow false.
  if (pack) AddToPriceInfoWaitSearchList(pack->PayID, std::move(cb), true);
}

void BillingSystemBase::SearchPriceInfoAsync_List(
    const std::vector<std::pair<std::shared_ptr<BillingDataBase>, PriceCB>>& list) {
  // Queues the whole list before sending, so two packs with pay id 12 share one request and both
  // callbacks get its answer.
  for (auto& [pack, cb] : list)
    if (pack) AddToPriceInfoWaitSearchList(pack->PayID, cb, false);
  SearchPriceInfoWaitListAsync();
}

std::optional<std::string> BillingSystemBase::tryGetPriceText(int32_t payId) const {
  auto it = billingPriceDict_.find(payId);
  if (it == billingPriceDict_.end()) return std::nullopt;
  return it->second.Price;
}

// Text that is not a number gives nothing, just like an id with no cached price.
std::optional<std::string> BillingSystemBase::tryGetPriceText(const std::string& payIdText) const {
  int32_t id = 0;
  if (!BoardText::TryInt(payIdText, id)) return std::nullopt;
  return tryGetPriceText(id);
}

bool BillingSystemBase::ReadPriceText(const std::string& text, BillingPriceInfo& out) {
  // Splits at the first bar only, so the JSON part may contain bars.
  size_t bar = text.find('|');
  if (bar == std::string::npos || bar + 1 >= text.size()) return false;
  int32_t id = 0;
  if (!BoardText::TryInt(text.substr(0, bar), id)) return false;
  std::string body = text.substr(bar + 1);
  if (Blank(body)) return false;
  nlohmann::json j = nlohmann::json::parse(body, nullptr, false);
  if (j.is_discarded() || !j.is_object() || j.empty()) return false;
  std::string price = JsonText(j, "price", "???");
  if (j.contains("price") && IsNoPrice(price)) return false;
  float usd = JsonFloat(j, "usd");
  // With no "price" and a "usd" of 0.99 the text becomes "US$0.99".
  if (j.contains("usd") && price == "???") price = "US$" + UsdText(usd);
  std::string title = JsonText(j, "title", "???");
  std::string cut = CutTitle(title, "(", ")");
  // The second bracket pair is tried only when the first cut nothing, so at most one bracketed
  // part is removed.
  if (cut == title) cut = CutTitle(title, "\xEF\xBC\x88", "\xEF\xBC\x89");
  out = BillingPriceInfo(id, cut, JsonText(j, "descStr", "???"), price, usd);
  return true;
}

void BillingSystemBase::OnPaymentData(const std::string& text) {
  try {
    BillingPriceInfo info;
    // An unusable answer, or a price of "0", "$0" or "???", leaves its callbacks waiting.
    if (!ReadPriceText(text, info)) return;
    // Cached before the callbacks run, so one that asks for this price again is answered from the
    // cache.
    billingPriceDict_[info.PayId] = info;
    auto it = requestPayInfoDict_.find(info.PayId);
    if (it == requestPayInfoDict_.end()) return;
    // Moved out and erased first, since a callback may register further requests and change the
    // map during the loop.
    auto cbs = std::move(it->second);
    requestPayInfoDict_.erase(it);
    for (auto& cb : cbs) {
      if (!cb) continue;
      // Caught one by one, so a callback that throws does not stop those after it.
      try {
        cb(info);
      } catch (...) {
      }
    }
  } catch (...) {
  }
}

// Asks the SDK directly and returns the answer in the same call. A failure gives a record with
// just the pay id and is not cached, so the next call asks again.
BillingPriceInfo BillingSystemBase::SearchPriceInfo(int32_t payId) {
  if (auto it = billingPriceDict_.find(payId); it != billingPriceDict_.end()) return it->second;
  BillingPriceInfo empty(payId, "", "", "", 0);
  try {
    auto* sdk = NuvaSdk::Instance();
    if (!sdk) return empty;
    // This answer is bare JSON, without the pay id and bar that ReadPriceText expects.
    nlohmann::json j = nlohmann::json::parse(sdk->GetPaymentData(payId), nullptr, false);
    if (j.is_discarded() || !j.is_object()) return empty;
    std::string price = JsonText(j, "price", "???");
    if (j.contains("price") && IsNoPrice(price)) return empty;
    float usd = JsonFloat(j, "usd");
    if (j.contains("usd") && price == "???") price = "US$" + UsdText(usd);
    // The title is stored as the store gives it, with no bracketed part cut off.
    BillingPriceInfo info(payId, JsonText(j, "title", "???"), JsonText(j, "descStr", "???"), price, usd);
    billingPriceDict_[payId] = info;
    return info;
  } catch (...) {
    return empty;
  }
}

}  // namespace Torvel::Purchase
