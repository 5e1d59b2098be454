/*
 * Carries a purchase from the store call to the granted rewards and the saved state that goes with
 * them. The pack is written into a JSON payload, and reading that payload back rebuilds what was
 * bought, so a grant can also be made from a stored record. GiveNormalReward hands out the items,
 * then AfterPurchase runs the offer's steps and updates the paid totals. Steps are looked up by
 * save id in tables shared by the whole program, so they must be set before the purchase they
 * serve is granted. Around a cloud copy, NotePurchasesToKeep runs before this device's records are
 * replaced and KeepNotedPurchases after.
 */
#include "shop/Billing.h"

#include <map>

#include <nlohmann/json.hpp>

#include "board/model/MergeLevelManager.h"
#include "core/AudioHooks.h"
#include "core/BoardText.h"
#include "core/GameTerms.h"
#include "core/LogUtils.h"
#include "core/Resettable.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "game/GameManager.h"
#include "game/PlayerData.h"
#include "game/TimeManager.h"
#include "sdk/NuvaSdk.h"
#include "sdk/NuvaSdkBase.h"
#include "sdk/SaveUtils.h"
#include "ui/TextTipSystem.h"

namespace {

// A number, or a number written as text.
bool LenientInt(const nlohmann::json& j, int32_t& out) {
  if (j.is_number_integer()) {
    // Read at 64 bits so the range test sees the real value: 2147483648 is refused here instead of
    // wrapping to a negative number.
    int64_t v = j.get<int64_t>();
    if (v < INT32_MIN || v > INT32_MAX) return false;
    out = static_cast<int32_t>(v);
    return true;
  }
  if (j.is_number_float()) {
    double d = j.get<double>();
    // Only whole values pass: 5.0 reads as 5, while 5.5 is refused and `out` keeps what it had.
    if (d != static_cast<double>(static_cast<int64_t>(d)) || d < INT32_MIN || d > INT32_MAX) return false;
    out = static_cast<int32_t>(d);
    return true;
  }
  return j.is_string() && BoardText::TryInt(j.get<std::string>(), out);
}

const nlohmann::json* Member(const nlohmann::json& j, const char* key, const char* legacyKey = nullptr) {
  // A JSON null counts as absent, so a null under the new key still falls back to the old one. The
  // returned pointer points into `j` and is good only while `j` lives unchanged.
  auto it = j.find(key);
  if (it != j.end() && !it->is_null()) return &*it;
  if (legacyKey) {
    it = j.find(legacyKey);
    if (it != j.end() && !it->is_null()) return &*it;
  }
  return nullptr;
}

}  // namespace

Billing& Billing::Instance() {
  static Billing b;
  static bool registered = false;
  // The reset clears the one instance in place rather than replacing it, so references handed out
  // earlier stay valid.
  core::EnsureReset(&b, registered, [] {
    Instance().ResetState();
    Instance().fly_pos = {0, 0, 0};
  });
  return b;
}

void Billing::InitSystem() {
  BillingSystemBase::InitSystem();
  // With no packs defined there is nothing to ask prices for, so no query is started.
  if (PayPackDefinition::Definitions().empty()) return;
  std::vector<std::pair<std::shared_ptr<BillingDataBase>, PriceCB>> list;
  for (auto& p : PayPackDefinition::Definitions()) list.emplace_back(p, nullptr);
  SearchPriceInfoAsync_List(list);
}

void Billing::TryMakePurchase(const std::shared_ptr<PayPackDefinition>& pack, engine::Vector3 flyFrom,
                              SuccessAction success) {
  try {
    if (auto* gm = GameManager::Instance()) gm->SavePlayerData();
    // Set before the store opens, because GiveNormalReward reads it when the grant arrives.
    fly_pos = flyFrom;
    MakePurchase(pack, [success](const std::shared_ptr<BillingDataBase>& granted) {
      auto p = std::dynamic_pointer_cast<PayPackDefinition>(granted);
      if (p && success) success(p);
    });
  } catch (const std::exception& e) {
    Torvel::LogUtils::LogErrorToSDK(std::string(e.what()) +
                                    "TryMakePurchase() failed in Billing when trying to purchase pack: " +
                                    (pack ? pack->SaveID : std::string()) + "; " + e.what());
  }
}

std::string Billing::WritePayload(const PayPackDefinition& pack) {
  // The ordered form keeps the keys in the order they are added here; plain nlohmann::json would
  // sort them by name.
  nlohmann::ordered_json j;
  j["saveid"] = pack.SaveID;
  j["payid"] = pack.UnityID;
  // The price as written ("0.99"), not the float's double digits.
  auto cost = nlohmann::ordered_json::parse(Torvel::Purchase::FloatText(pack.Cost), nullptr, false);
  // Text that doesn't parse as a number is written as 0, which ParsePayLoadData takes as no price
  // and so keeps the pack's own.
  j["cost"] = cost.is_number() ? cost : nlohmann::ordered_json(0);
  // Leaving the list out is meaningful: the reader then keeps `hasRewards` false and the pack's
  // own rewards are used.
  if (!pack.RewardItems.empty()) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (auto& r : pack.RewardItems)
      list.push_back({{"name", r.name},
                      {"num", r.num},
                      {"source", r.source.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(r.source)},
                      {"IsCurrency", r.IsCurrency()}});
    j["rewarditems"] = std::move(list);
  }
  // Invalid UTF-8 in a name or source is replaced; the default handler would throw and the whole
  // payload would be lost.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool Billing::ReadPayload(const std::string& text, Payload& out, std::string& error) {
  // Cleared first so nothing from an earlier read remains. After a false return `out` may still be
  // partly filled, so callers must go by the result.
  out = Payload{};
  if (text.empty()) {
    error = "empty payload";
    return false;
  }
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    error = "the payload is not a JSON object";
    return false;
  }
  // The earlier form of the payload wrote "SaveID" and "RewardItems"; its purchases may still wait.
  const nlohmann::json* id = Member(j, "saveid", "SaveID");
  if (!id || !id->is_string() || id->get<std::string>().empty()) {
    error = "the payload names no Save ID";
    return false;
  }
  out.saveId = id->get<std::string>();
  if (const nlohmann::json* p = Member(j, "payid")) {
    // A store id that is not a number is pay id 0, as the pack itself reads it.
    if (!LenientInt(*p, out.payId)) out.payId = 0;
    // Set even when the id was unreadable: it then counts as 0, and ParsePayLoadData refuses the
    // payload unless the store's pay id is 0 too.
    out.hasPayId = true;
  }
  if (const nlohmann::json* c = Member(j, "cost")) {
    float f = 0;
    if (c->is_number())
      out.cost = c->get<float>();
    else if (c->is_string() && BoardText::TryFloat(c->get<std::string>(), f))
      out.cost = f;
  }
  if (const nlohmann::json* list = Member(j, "rewarditems", "RewardItems")) {
    if (!list->is_array()) {
      error = "the payload's rewarditems is not a list";
      return false;
    }
    // Marks that a list was present, not that it held anything usable, so an empty list means no
    // rewards rather than the registered ones.
    out.hasRewards = true;
    for (auto& r : *list) {
      if (!r.is_object()) continue;
      const nlohmann::json* name = Member(r, "name");
      const nlohmann::json* num = Member(r, "num");
      int32_t n = 0;
      // A malformed entry is dropped without failing the payload. A "num" of 3 or "3" is kept as
      // 3; an entry without a name or number is skipped.
      if (!name || !name->is_string() || !num || !LenientInt(*num, n)) continue;
      std::string source;
      if (const nlohmann::json* s = Member(r, "source"); s && s->is_string()) source = s->get<std::string>();
      out.rewards.emplace_back(name->get<std::string>(), n, source);
    }
  }
  return true;
}

std::string Billing::GetPayLoadData(const std::shared_ptr<BillingDataBase>& pack) {
  auto p = std::dynamic_pointer_cast<PayPackDefinition>(pack);
  // An empty payload stands for failure here, whether the pack is of another type or the writing
  // threw. ReadPayload refuses an empty text.
  if (!p) return "";
  try {
    return WritePayload(*p);
  } catch (...) {
    return "";
  }
}

bool Billing::ParsePayLoadData(int32_t payId, const std::string& payload, std::shared_ptr<BillingDataBase>& out) {
  try {
    Payload read;
    std::string error;
    if (!ReadPayload(payload, read, error)) {
      Torvel::LogUtils::LogErrorToSDK("[ParsePayLoadData] " + error + "! payID:" + std::to_string(payId) +
                                      ",payload:" + payload);
      return false;
    }
    // What the store charged for must be what the payload describes.
    if (read.hasPayId && read.payId != payId) {
      Torvel::LogUtils::LogErrorToSDK("[ParsePayLoadData] payID error! payID:" + std::to_string(payId) +
                                      ",payload:" + payload);
      return false;
    }
    // Stands in when the save id is no longer registered, so an old purchase can still be rebuilt
    // from its payload alone.
    auto made = PayPackDefinition::Create(read.saveId, std::to_string(payId), read.rewards, read.cost);
    auto registered = PayPackDefinition::Find(read.saveId);
    // The purchase is granted what it carried; the registered pack itself stays as it is, so a
    // pack sharing the Save ID (the two advert-removal packs) is never granted another's rewards.
    auto granted = std::make_shared<PayPackDefinition>(registered ? *registered : *made);
    if (read.hasRewards) granted->RewardItems = read.rewards;
    // The id the store reported is the one kept, over whatever the copied pack had.
    granted->PayID = payId;
    // A price of 0 means the payload had none or an unreadable one, so the copy keeps its own and
    // the paid totals still get a figure.
    if (read.cost > 0) granted->Cost = read.cost;
    out = granted;
    return true;
  } catch (...) {
    return false;
  }
}

void Billing::OnPaymentEventFail(int32_t billingId, const std::string&) {
  // The store's sheet says so on a phone; here the player would otherwise see nothing at all.
  engine::Debug::Log("[Billing] the payment of pack " + std::to_string(billingId) + " did not go through");
  // At the screen's centre, whole on the screen, whichever button started the purchase.
  const engine::Vector3 centre{engine::Screen::width() * 0.5f, engine::Screen::height() * 0.5f, 0};
  if (auto* tips = TextTipSystem::Instance())
    tips->ShowTip(centre, GameTerms::Get("Obj/Shop/PayFailed"), TextTipColorType::Red);
}

void Billing::GiveNormalReward(const std::shared_ptr<BillingDataBase>& pack) {
  auto p = std::dynamic_pointer_cast<PayPackDefinition>(pack);
  if (!p) return;
  if (auto* gm = GameManager::Instance()) {
    auto type = static_cast<int32_t>(MergeLevelManager::Instance().CurrentLevelType);
    // Level type 0 is granted as type 1, in both branches below.
    if (type == 0) type = 1;
    core::AudioHooks::Play("Shop_Buy");
    int32_t id = 0;
    // Packs numbered 13 and up use the form of the grant that takes no start point. Lower numbers,
    // and ids that aren't numbers, let the rewards start from `fly_pos`: "12" goes there, "13"
    // does not.
    if (BoardText::TryInt(p->UnityID, id) && id >= 13)
      gm->GiveRewardItem(p->RewardItems, "Billing", type, false, nullptr, false);
    else
      gm->GiveRewardItem(p->RewardItems, "Billing", fly_pos, type);
  }
  // Runs after the rewards, so the save and upload at its end include them. It is reached without
  // a GameManager as well, and the offer's step still runs then.
  AfterPurchase(*p);
}

namespace {
std::map<std::string, Billing::AfterPurchaseStep>& AfterSteps() {
  // Built on first call, so a step registered during static start-up finds a ready map. A std::map
  // also keeps its entries in place as others are added, which the pointers returned by StepFor
  // rely on.
  static std::map<std::string, Billing::AfterPurchaseStep> steps;
  return steps;
}
std::map<std::string, Billing::AfterPurchaseStep>& PrefixSteps() {
  static std::map<std::string, Billing::AfterPurchaseStep> steps;
  return steps;
}
// The step of a save id: its own, else the step of a prefix it begins with.
const Billing::AfterPurchaseStep* StepFor(const std::string& saveId) {
  // An empty function stored under the exact id counts as no step, and the search goes on to the
  // prefixes.
  if (auto it = AfterSteps().find(saveId); it != AfterSteps().end() && it->second) return &it->second;
  // The id must be longer than the prefix: "msg_" serves "msg_7" but not "msg_" itself. Prefixes
  // are tried in alphabetical order and the first match wins, so for "abc" the prefix "a" is taken
  // before "ab".
  for (const auto& [prefix, step] : PrefixSteps())
    if (step && !prefix.empty() && saveId.size() > prefix.size() && saveId.rfind(prefix, 0) == 0) return &step;
  return nullptr;
}

// The purchases whose state billing keeps itself, saved in the frame of the grant.
struct OwnStep {
  const char* saveId;
  void (*apply)();
};

void CardBought() {
  // One clock reading serves both fields, so the purchase and the last reward time start out
  // exactly equal.
  engine::DateTimeOffset now = TimeManager::ServerUtcNow();
  PlayerData::BuyMonthlyCardTime() = now;
  PlayerData::ReceiveRewardsTime() = now;
  GameManager::SavePlayerData_BuyMonthlyCardTime();
  GameManager::SavePlayerData_ReceiveMonthlyCardRewardTime();
}

// Each entry both changes its state and saves it. The lambdas capture nothing, which is what lets
// them convert to the plain function pointers held here.
const OwnStep kOwnSteps[] = {
    {"monthlyCard", &CardBought},
    {"card_Weekly", &CardBought},
    {"MonthCard",
     [] {
       PlayerData::BuyMonthlyCardTime() = TimeManager::ServerUtcNow();
       GameManager::SavePlayerData_BuyMonthlyCardTime();
     }},
    {"CycleGift", [] { SaveUtils::SetBool("CycleGift2_Buy", true); }},
    {"CycleGift3", [] { SaveUtils::SetBool("CycleGift3_Buy", true); }},
    {"skipAd",
     [] {
       PlayerData::buyADTime() = TimeManager::ServerUtcNow();
       GameManager::SavePlayerData_ReceivebuyADTime();
     }},
};

const OwnStep* OwnStepFor(const std::string& saveId) {
  // The whole id must match, so "CycleGift" doesn't catch a purchase of "CycleGift3".
  for (const OwnStep& step : kOwnSteps)
    if (saveId == step.saveId) return &step;
  return nullptr;
}
}  // namespace

void Billing::SetAfterPurchase(const std::string& saveId, AfterPurchaseStep step) {
  // A later call for the same id replaces the earlier step; the two are not chained.
  AfterSteps()[saveId] = std::move(step);
}
void Billing::SetAfterPurchaseForPrefix(const std::string& prefix, AfterPurchaseStep step) {
  // An empty prefix can be stored but StepFor passes over it, so it can't become a step for every
  // purchase.
  PrefixSteps()[prefix] = std::move(step);
}

size_t Billing::NotePurchasesToKeep(const std::set<std::string>& heldTokens) {
  nlohmann::json noted = nlohmann::json::array();
  for (const auto& [token, record] : consumePurchaseOrderDict_)
    // A record without a payload is a store answer for a purchase this device never granted.
    if (!token.empty() && !heldTokens.count(token) && !record.payload.empty()) noted.push_back(token);
  // The note is rewritten whole each time, and removed when nothing is missing, so an older list
  // can't be granted by a later KeepNotedPurchases.
  if (noted.empty())
    SaveUtils::DeleteKey(kKeepPurchasesKey);
  else
    SaveUtils::SetString(kKeepPurchasesKey, noted.dump());
  return noted.size();
}

size_t Billing::KeepNotedPurchases() {
  auto* gm = GameManager::Instance();
  // Without a GameManager the note stays untouched, so a later call can still grant from it.
  if (!gm || !SaveUtils::HasKey(kKeepPurchasesKey)) return 0;
  // Parsing without exceptions turns damaged text into a value that is no array: nothing is
  // granted and the note is still removed below.
  auto noted = nlohmann::json::parse(SaveUtils::GetString(kKeepPurchasesKey, ""), nullptr, false);
  size_t kept = 0;
  if (noted.is_array())
    for (const auto& t : noted) {
      // The note holds tokens only, so each purchase's record must still be found in the
      // dictionary at this point.
      const BillingInfo* record = t.is_string() ? consumePurchaseOrderDict_.Find(t.get<std::string>()) : nullptr;
      std::shared_ptr<BillingDataBase> pack;
      auto p = record && ParsePayLoadData(record->payID, record->payload, pack)
                   ? std::dynamic_pointer_cast<PayPackDefinition>(pack)
                   : nullptr;
      if (!p) {
        Torvel::LogUtils::LogErrorToSDK("[Billing] the purchase " + t.dump() +
                                        " can't be kept: its record does not read");
        continue;
      }
      gm->GiveRewardItemNoAni(p->RewardItems, "Billing", GameManager::kMainLine);
      // Uploading is put off for each purchase, since one save after the loop covers them all.
      AfterPurchase(*p, false);
      ++kept;
    }
  // In the frame of the grants, so a kill grants them neither twice nor never.
  SaveUtils::DeleteKey(kKeepPurchasesKey);
  if (kept > 0) {
    SaveConsumePurchaseData();
    gm->SavePlayerDataAndUploadCloud();
  }
  return kept;
}

bool Billing::HasGrantStep(const std::string& saveId) {
  // Asks the same two lookups that AfterPurchase uses, so the answer can't differ from what a
  // grant would run.
  return OwnStepFor(saveId) != nullptr || StepFor(saveId) != nullptr;
}

void Billing::AfterPurchase(const PayPackDefinition& pack, bool upload) {
  try {
    const std::string& id = pack.SaveID;
    // The registered step runs before billing's own, and an id present in both tables gets both.
    if (const AfterPurchaseStep* step = StepFor(id)) (*step)(pack);
    if (const OwnStep* own = OwnStepFor(id)) own->apply();
    auto* gm = GameManager::Instance();
    PlayerData* data = gm ? gm->playerData.get() : nullptr;
    // The offer's state is already handled by here; without player data only the totals, the user
    // properties and the upload are skipped.
    if (!data) return;
    // The count is raised before the average is taken, so a first purchase divides by 1, not 0.
    // From 2 orders totalling 3.00, a 0.99 pack gives 3 orders, 3.99 in total and an average of
    // 1.33.
    data->set_Pay_Orders(data->Pay_Orders() + 1);
    data->set_Pay_Totals(data->Pay_Totals() + pack.Cost);
    if (auto* sdk = Torvel::NuvaSdk::Instance()) {
      auto text = [](float f) { return Torvel::Purchase::FloatText(f); };
      sdk->SetUserProperty("paid_total", text(data->Pay_Totals()));
      sdk->SetUserProperty("avg_order_price", text(data->Pay_Totals() / static_cast<float>(data->Pay_Orders())));
      sdk->SetUserProperty("last_pay_days", TimeManager::UtcNow().ToString());
      sdk->SetUserProperty("total_pay_num", std::to_string(data->Pay_Orders()));
    }
    // Last, so the saved data has the new totals. A caller passing false must save and upload
    // itself, as KeepNotedPurchases does.
    if (upload) gm->SavePlayerDataAndUploadCloud();
  } catch (const std::exception& e) {
    // A throwing step ends the bookkeeping here and doesn't reach the caller, whose rewards have
    // already been handed out.
    engine::Debug::Log(std::string("pay_exception") + e.what());
  }
}
