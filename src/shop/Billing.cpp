#include "shop/Billing.h"

#include <nlohmann/json.hpp>

#include "board/model/MergeLevelManager.h"
#include "core/BoardText.h"
#include "core/Resettable.h"
#include "engine/Debug.h"
#include "game/GameManager.h"
#include "game/PlayerData.h"
#include "game/TimeManager.h"
#include "sdk/NuvaSdk.h"
#include "sdk/NuvaSdkBase.h"
#include "sdk/NuvaSdkListener.h"
#include "sdk/SaveUtils.h"

namespace {
// The purchase carries what was bought, so a pack that shares its save id with another (the two
// advert-removal packs) is granted its own rewards.
std::string Payload(const PayPackDefinition& pack) {
  nlohmann::json rewards = nlohmann::json::array();
  for (auto& r : pack.RewardItems) rewards.push_back({{"name", r.name}, {"num", r.num}});
  return nlohmann::json{{"SaveID", pack.SaveID}, {"RewardItems", rewards}}.dump();
}

bool ReadPayload(const std::string& text, std::string& saveId, std::vector<MergeRewardItem>& rewards) {
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (!j.is_object()) return false;
  auto id = j.find("SaveID");
  auto list = j.find("RewardItems");
  if (id == j.end() || !id->is_string() || list == j.end() || !list->is_array()) return false;
  saveId = id->get<std::string>();
  rewards.clear();
  for (auto& r : *list) {
    if (!r.is_object() || !r.contains("name") || !r["name"].is_string() || !r.contains("num") ||
        !r["num"].is_number_integer())
      continue;
    rewards.emplace_back(r["name"].get<std::string>(), r["num"].get<int32_t>());
  }
  return true;
}

// The books some purchases keep beside their rewards.
void KeepBooks(const std::string& saveId) {
  if (saveId == "skipAd") {
    PlayerData::buyADTime() = TimeManager::ServerUtcNow();
    GameManager::SavePlayerData_ReceivebuyADTime();
  } else if (saveId == "monthlyCard" || saveId == "card_Weekly") {
    engine::DateTimeOffset now = TimeManager::ServerUtcNow();
    PlayerData::BuyMonthlyCardTime() = now;
    PlayerData::ReceiveRewardsTime() = now;
    GameManager::SavePlayerData_BuyMonthlyCardTime();
    GameManager::SavePlayerData_ReceiveMonthlyCardRewardTime();
  } else if (saveId == "MonthCard") {
    PlayerData::BuyMonthlyCardTime() = TimeManager::ServerUtcNow();
    GameManager::SavePlayerData_BuyMonthlyCardTime();
  }
}
}  // namespace

Billing& Billing::Instance() {
  static Billing b;
  static bool registered = false;
  core::EnsureReset(&b, registered, [] { Instance().Reset(); });
  return b;
}

void Billing::Reset() {
  prices_.clear();
  waiting_.clear();
  pendingSuccess_.clear();
  pendingPack_.clear();
  subs_.clear();
  granted_.clear();
  grantedLoaded_ = false;
  purchaseGranted.Clear();
  purchaseFailed.Clear();
  purchaseCanceled.Clear();
}

void Billing::InitSystem() {
  if (!subs_.empty()) return;
  using L = Torvel::NuvaSdkListener;
  subs_.push_back(L::OnPaymentSuccessWithPurchase().Add([this](const std::string& r) { OnPurchaseRecord(r); }));
  subs_.push_back(L::OnPaymentData().Add([this](const std::string& t) { OnPriceData(t); }));
  subs_.push_back(L::OnPaymentEvent().Add([this](Torvel::NuvaSdk::PaymentResult r, int32_t id) {
    OnPaymentResult(static_cast<int32_t>(r), id);
  }));
  // Records that arrived before anyone listened.
  if (auto* l = L::Instance()) l->OnHandlePaymentPurchaseData();
}

void Billing::TryMakePurchase(const std::shared_ptr<PayPackDefinition>& pack, engine::Vector3 flyFrom,
                              SuccessAction success) {
  if (!pack) return;
  try {
    if (auto* gm = GameManager::Instance()) gm->SavePlayerData();
    flyFrom_ = flyFrom;
    auto* sdk = Torvel::NuvaSdk::Instance();
    if (!sdk) throw std::runtime_error("no native SDK");
    pendingSuccess_[pack->SaveID] = std::move(success);
    pendingPack_[pack->SaveID] = pack;
    sdk->PayWithPayload2(pack->PayID, pack->SaveID, Payload(*pack));
  } catch (const std::exception& e) {
    engine::Debug::LogError("[Billing.TryMakePurchase] " + pack->SaveID + ": " + e.what());
  }
}

void Billing::LoadGranted() {
  if (grantedLoaded_) return;
  grantedLoaded_ = true;
  nlohmann::json j = nlohmann::json::parse(SaveUtils::GetString(kGrantedOrdersKey, "[]"), nullptr, false);
  if (j.is_array())
    for (auto& id : j)
      if (id.is_string()) granted_.insert(id.get<std::string>());
}

void Billing::SaveGranted() { SaveUtils::SetString(kGrantedOrdersKey, nlohmann::json(granted_).dump()); }

bool Billing::IsOrderGranted(const std::string& orderId) const {
  const_cast<Billing*>(this)->LoadGranted();
  return granted_.count(orderId) > 0;
}

void Billing::OnPurchaseRecord(const std::string& record) {
  // pay id | order id | token | payload (the payload is the rest).
  std::vector<std::string> f;
  size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    size_t bar = record.find('|', start);
    if (bar == std::string::npos) break;
    f.push_back(record.substr(start, bar - start));
    start = bar + 1;
  }
  f.push_back(record.substr(start));
  int32_t payId = 0;
  if (f.size() != 4 || !BoardText::TryInt(f[0], payId) || f[1].empty()) {
    engine::Debug::LogError("[Billing] unreadable purchase record ignored: " + record);
    return;
  }
  const std::string& orderId = f[1];
  const std::string& token = f[2];
  auto* sdk = Torvel::NuvaSdk::Instance();
  LoadGranted();
  if (granted_.count(orderId)) {
    // Granted before (a record delivered again, or a restart before it was consumed).
    if (sdk && !token.empty()) sdk->ConsumePurchase(token);
    return;
  }
  std::string saveId;
  std::vector<MergeRewardItem> rewards;
  std::shared_ptr<PayPackDefinition> pack;
  if (ReadPayload(f[3], saveId, rewards)) {
    pack = PayPackDefinition::Find(saveId);
  } else {
    for (auto& [id, p] : PayPackDefinition::DefinitionMap())
      if (p && p->PayID == payId) {
        pack = p;
        break;
      }
    if (!pack) {
      engine::Debug::LogError("[Billing] purchase " + orderId + " of pay id " + f[0] +
                              " names no known pack; kept for a later start");
      return;
    }
    saveId = pack->SaveID;
    rewards = pack->RewardItems;
  }
  auto pending = pendingPack_.find(saveId);
  std::shared_ptr<PayPackDefinition> shown = pending != pendingPack_.end() ? pending->second : pack;
  if (!shown) shown = std::make_shared<PayPackDefinition>(saveId, std::to_string(payId), rewards, 0.f, "", 0, "");

  // Credited, its books kept and the order marked in this frame; the store consumes it afterwards.
  MergeLevelType board = MergeLevelManager::Instance().CurrentLevelType;
  if (board == MergeLevelType::none) board = MergeLevelType::mainLine;
  if (auto* gm = GameManager::Instance()) gm->GiveRewardItem(rewards, "Billing", flyFrom_, static_cast<int32_t>(board));
  KeepBooks(saveId);
  granted_.insert(orderId);
  SaveGranted();
  if (sdk && !token.empty()) sdk->ConsumePurchase(token);

  SuccessAction success;
  if (auto it = pendingSuccess_.find(saveId); it != pendingSuccess_.end()) {
    success = std::move(it->second);
    pendingSuccess_.erase(it);
  }
  if (pending != pendingPack_.end()) pendingPack_.erase(pending);
  purchaseGranted.Invoke(shown);
  if (success) success(shown);
}

void Billing::OnPaymentResult(int32_t result, int32_t payId) {
  auto r = static_cast<Torvel::NuvaSdk::PaymentResult>(result);
  if (r != Torvel::NuvaSdk::PaymentResult::Failed && r != Torvel::NuvaSdk::PaymentResult::Cancel) return;
  for (auto it = pendingPack_.begin(); it != pendingPack_.end();) {
    if (it->second && it->second->PayID == payId) {
      pendingSuccess_.erase(it->first);
      it = pendingPack_.erase(it);
    } else {
      ++it;
    }
  }
  if (r == Torvel::NuvaSdk::PaymentResult::Failed) purchaseFailed.Invoke(payId);
  else purchaseCanceled.Invoke(payId);
}

void Billing::SearchPriceInfoAsync_List(
    const std::vector<std::pair<std::shared_ptr<BillingDataBase>, PriceAction>>& list) {
  std::set<int32_t> ask;
  for (auto& [record, action] : list) {
    if (!record) continue;
    int32_t id = record->PayID;
    if (auto it = prices_.find(id); it != prices_.end()) {
      if (action) action(it->second);
      continue;
    }
    if (action) waiting_[id].actions.push_back(action);
    ask.insert(id);
  }
  auto* sdk = Torvel::NuvaSdk::Instance();
  if (!sdk) return;
  for (int32_t id : ask) sdk->GetPaymentDataAsyn(id);
}

void Billing::SearchPriceInfoAsync_One(const std::shared_ptr<BillingDataBase>& pack, PriceAction action) {
  SearchPriceInfoAsync_List({{pack, std::move(action)}});
}

std::optional<std::string> Billing::tryGetPriceText(const std::string& payId) const {
  int32_t id = 0;
  if (!BoardText::TryInt(payId, id)) return std::nullopt;
  auto it = prices_.find(id);
  if (it == prices_.end() || it->second.Price.empty()) return std::nullopt;
  return it->second.Price;
}

void Billing::OnPriceData(const std::string& text) {
  size_t bar = text.find('|');
  int32_t id = 0;
  if (bar == std::string::npos || !BoardText::TryInt(text.substr(0, bar), id)) return;
  nlohmann::json j = nlohmann::json::parse(text.substr(bar + 1), nullptr, false);
  if (!j.is_object()) return;
  BillingPriceInfo info;
  info.PayId = id;
  auto str = [&](const char* k) { return j.contains(k) && j[k].is_string() ? j[k].get<std::string>() : std::string(); };
  info.Title = str("title");
  info.Desc = str("descStr");
  info.Price = str("price");
  if (j.contains("usd") && j["usd"].is_number()) info.UsdCost = j["usd"].get<float>();
  prices_[id] = info;
  auto it = waiting_.find(id);
  if (it == waiting_.end()) return;
  auto actions = std::move(it->second.actions);
  waiting_.erase(it);
  for (auto& a : actions)
    if (a) a(info);
}

void Billing::QueryOrder() {
  if (auto* sdk = Torvel::NuvaSdk::Instance()) sdk->HasPaid(-1);
}
