/*
 * Redeems a code through a cloud function and credits the gifts in its answer. The panel's OnOk
 * sends the text through CollectRewardCodeAsync, ParseRewardCode turns the reply into a result and
 * a container, and OnCompleted grants the gifts or shows the reason for a refusal. The panel's
 * `waiting` flag spans the whole trip, so a second tap sends nothing. If the panel is destroyed
 * meanwhile, the callback grants the gifts itself.
 */
#include "promo/RewardCodeSystem.h"

#include <exception>
#include <stdexcept>

#include "core/GameTerms.h"
#include "core/LogUtils.h"
#include "core/NumberText.h"
#include "core/RewardBounds.h"
#include "core/TimerSystem.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/prefab/Prefab.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/GameManager.h"
#include "promo/PromoInstance.h"
#include "promo/PromoLinks.h"
#include "sdk/FirebaseSystem.h"
#include "sdk/NuvaSdk.h"
#include "sdk/NuvaSdkBase.h"
#include "ui/UISystem.h"
#include "ui/UI_InputText.h"

namespace {

using Result = RewardCodeSystem::RewardCodeResult;
using nlohmann::json;

// Marks a reply whose shape is wrong, as opposed to a well-formed refusal. ParseRewardCode catches
// it and returns Error.
struct Unreadable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string TextOf(const json& v) {
  // Strings are taken out directly because dump() would keep their quotes. Numbers go through
  // dump(), so 5 and "5" both give "5".
  if (v.is_string()) return v.get<std::string>();
  if (v.is_null()) return "";
  return v.dump();
}

// A member that holds an object or array, or a text holding one.
json Nested(const json& v, bool wantArray) {
  // Parsing with exceptions off yields a discarded value for bad text, which the next check turns
  // into Unreadable. Both [..] and "[..]" are accepted for a list.
  json out = v.is_string() ? json::parse(v.get<std::string>(), nullptr, false) : v;
  if (out.is_discarded() || (wantArray ? !out.is_array() : !out.is_object()))
    throw Unreadable(std::string("the reply's ") + (wantArray ? "gift list" : "data") + " does not read");
  return out;
}

std::shared_ptr<RewardPackContainer> NewContainer() {
  return std::make_shared<RewardPackContainer>("CDKey", "");
}

}  // namespace

RewardCodeSystem& RewardCodeSystem::Instance() {
  return promo::Instance<RewardCodeSystem>();
}

void RewardCodeSystem::CollectRewardCodeAsync(const std::string& code, Completion completed) {
  // `completed` does not run for an empty code; OnOk checks for that before it sets `waiting`,
  // which would otherwise stay set.
  if (code.empty()) return;
  auto* sdk = Torvel::NuvaSdk::Instance();
  if (sdk) sdk->ShowProgressBar();
  // The request id keeps a late answer to an earlier request from completing this one.
  std::string requestId = "cdk-" + std::to_string(Torvel::Timer::TimerSystem::UtcNow().ToUnixTimeMilliseconds()) + "-" +
                          std::to_string(++requestSerial_);
  // Both callbacks capture only `completed`, not this object, and fetch the SDK again, so they do
  // not depend on either still being there when the answer arrives.
  auto ok = [completed](const std::string& answer) {
    if (auto* s = Torvel::NuvaSdk::Instance()) s->HideProgressBar();
    std::shared_ptr<RewardPackContainer> container;
    Result r = ParseRewardCode(answer, container);
    if (completed) completed(r, container);
  };
  auto fail = [completed](const std::string&) {
    if (auto* s = Torvel::NuvaSdk::Instance()) s->HideProgressBar();
    // A failed call still hands over an empty container, so the receiver need not test for null.
    if (completed) completed(Result::Error, NewContainer());
  };
  Torvel::Firebase::FirebaseSystem::Instance().ExecuteCloudFunctionAsync("admin-claim_cdk", json{{"cdk", code}}, ok,
                                                                         fail, requestId);
}

RewardCodeSystem::RewardCodeResult RewardCodeSystem::ParseRewardCode(const std::string& reply,
                                                                     std::shared_ptr<RewardPackContainer>& container) {
  // Set before anything can return or throw, so each result comes with a valid container.
  container = NewContainer();
  try {
    json j = json::parse(reply, nullptr, false);
    if (j.is_discarded()) throw Unreadable("the reply is not JSON");
    if (j.is_null()) return Result::Fail_Others;
    if (!j.is_object()) throw Unreadable("the reply is not a JSON object");
    auto result = j.find("result");
    if (result == j.end() || result->is_null()) return Result::Fail_Others;
    std::string r = TextOf(*result);
    if (r == "ok") {
      auto data = j.find("data");
      // An "ok" that lacks its data or gift list is reported as a refusal. If the data is there
      // but has the wrong type, Nested throws and the result is Error.
      if (data == j.end()) return Result::Fail_Others;
      json d = Nested(*data, false);
      auto gift = d.find("gift");
      if (d.empty() || gift == d.end()) return Result::Fail_Others;
      json gifts = Nested(*gift, true);
      if (gifts.empty()) return Result::Fail_Others;
      for (const auto& g : gifts) {
        if (!g.is_object()) throw Unreadable("a gift is not a JSON object");
        auto name = g.find("name");
        auto num = g.find("num");
        // An incomplete gift is passed over and the rest still count, whereas an entry that is no
        // object at all rejects the whole reply.
        if (name == g.end() || num == g.end()) continue;
        std::string n = TextOf(*name);
        int32_t count = 0;
        if (n.empty() || !core::NumberText::TryParseInt32(TextOf(*num), count) || count <= 0) continue;
        // A gift from outside is bounded as mail is.
        if (const int64_t bound = RewardBounds::MaxCount(n); count > bound) {
          engine::Debug::LogWarning("[ParseCDKey] the gift " + n + " " + std::to_string(count) + " is above " +
                                    std::to_string(bound) + "; " + std::to_string(bound) + " is granted");
          // The cast cannot overflow, as the bound is below a count that already fits 32 bits.
          // With a bound of 100, a count of 250 becomes 100.
          count = static_cast<int32_t>(bound);
        }
        auto target = g.find("target");
        container->AddReward(std::make_shared<RewardPack>(n, count, "", target == g.end() ? "" : TextOf(*target)));
      }
      // The server has taken the code: a reply without a usable gift still closes the panel, and
      // nothing is granted.
      if (container->Count() == 0)
        Torvel::LogUtils::LogErrorToSDK("[ParseCDKey] a success reply without a usable gift: " + reply);
      return Result::Success;
    }
    if (r == "error") {
      auto code = j.find("code");
      if (code == j.end()) return Result::Fail_Others;
      std::string c = TextOf(*code);
      if (c == "claimed") return Result::Fail_Claimed;
      if (c == "max_limit") return Result::Fail_MaxLimit;
      if (c == "expired") return Result::Fail_Expired;
      if (c == "not_started") return Result::Fail_Not_Started;
      // A code not listed above, or a null one, is reported as a non-existing redemption code; a
      // reply with no "code" member gives Fail_Others.
      return Result::Fail_Not_Exists;
    }
    return Result::Fail_Others;
  } catch (const std::exception& e) {
    Torvel::LogUtils::LogErrorToSDK("[ParseCDKey error]", e);
    // Gifts read before the throw are discarded: if the second of two entries is malformed, the
    // first is not handed over either.
    container = NewContainer();
    return Result::Error;
  }
}

// --- panel -------------------------------------------------------------------------------------------

void UIPanel_RewardCode::OnInitUI() {
  UIPanelBase::OnInitUI();
  // The listeners hold a Ref instead of a bare pointer, so one that runs after the panel is
  // destroyed finds it empty and does nothing.
  engine::Ref<UIPanel_RewardCode> self(this);
  if (_btn_close)
    _btn_close->onClick.AddListener([self] {
      if (self) UISystem::Instance()->HideUI(self.get());
    });
  if (btn_ok)
    btn_ok->onClick.AddListener([self] {
      if (self) self->OnOk();
    });
}

engine::Routine UIPanel_RewardCode::OnShowUI() {
  if (txt_title) txt_title->text = "Whoops!";
  if (txt_ok) txt_ok->text = GameTerms::Get("Obj/Chain/CunDangButton");
  // The panel is reused, so the last code is wiped on each show and cannot be sent again by
  // accident.
  if (_inputField) {
    if (_inputField->placeholder) _inputField->placeholder->text = "";
    _inputField->set_text("");
  }
  co_await UIPanelBase::OnShowUI();
}

void UIPanel_RewardCode::OnOk() {
  if (waiting || !_inputField || _inputField->text().empty()) return;
  // Set before the request goes out. Were the completion to run inside the call, setting it
  // afterwards would leave the panel locked.
  waiting = true;
  engine::Ref<UIPanel_RewardCode> self(this);
  RewardCodeSystem::Instance().CollectRewardCodeAsync(
      _inputField->text(), [self](RewardCodeSystem::RewardCodeResult r, std::shared_ptr<RewardPackContainer> c) {
        if (self)
          self->OnCompleted(r, c);
        else if (r == RewardCodeSystem::RewardCodeResult::Success) {
          // The panel went away meanwhile: the gifts are the player's all the same.
          std::vector<MergeRewardItem> list;
          // No filter is needed: ParseRewardCode adds only gifts with a name and a positive count.
          for (const auto& p : c->Rewards()) list.emplace_back(p->Name(), p->Num);
          if (auto* gm = GameManager::Instance())
            gm->GiveRewardItem(list, "CDKey", engine::Vector3{}, GameManager::kMainLine);
        }
      });
}

std::string UIPanel_RewardCode::FailBodyKey(RewardCodeSystem::RewardCodeResult result) {
  using R = RewardCodeSystem::RewardCodeResult;
  switch (result) {
    case R::Fail_Claimed:
      return "Obj/Redemption_Code/NotTip4";
    case R::Fail_MaxLimit:
      return "Obj/Redemption_Code/NotTip3";
    case R::Fail_Expired:
      return "Obj/Redemption_Code/NotTip1";
    case R::Fail_Not_Started:
      return "Obj/Redemption_Code/NotTip2";
    // Fail_Not_Exists, Fail_Others and Error share this general text.
    default:
      return "Obj/Redemption_Code/NotTip";
  }
}

void UIPanel_RewardCode::OnCompleted(RewardCodeSystem::RewardCodeResult result,
                                     const std::shared_ptr<RewardPackContainer>& container) {
  // Released whatever the result, so after a refusal the panel stays open and the player can
  // correct the code and try again.
  waiting = false;
  if (result == RewardCodeSystem::RewardCodeResult::Success) {
    std::vector<MergeRewardItem> list;
    for (const auto& p : container->Rewards())
      if (p && !p->Name().empty() && p->Num >= 1) list.emplace_back(p->Name(), p->Num);
    // The list can be empty on Success, when the server took the code but sent no usable gift. The
    // panel then closes without a grant.
    if (auto* gm = GameManager::Instance(); gm && !list.empty())
      gm->GiveRewardItem(list, "CDKey", engine::Vector3{}, GameManager::kMainLine);
    UISystem::Instance()->HideUI(this);
    return;
  }
  // The slot belongs to another owner and may be unset, in which case the refusal shows no
  // message.
  if (auto& tip = PromoLinks::Get().showLoginTip)
    tip(GameTerms::Get("Obj/Main/Tasks/Text1"), GameTerms::Get(FailBodyKey(result)),
        GameTerms::Get("Obj/Chain/SetLoinFailure4"));
}
