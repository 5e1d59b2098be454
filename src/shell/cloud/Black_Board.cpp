/*
 * Turns a Firestore document into two account flags, a full block and a lighter one, and enforces
 * the full one. ReadDocument fetches the text, OnReadFirestoreSuccess decides, and BlockAccount or
 * UnBlockAccount writes the flags to the save, where CheckBlockAccountData loads them from. While
 * the full block is set, a single coroutine on GameManager keeps bringing the panel back. A failed
 * read or parse leaves the saved state in force, so being offline does not lift a block.
 */
#include "shell/cloud/Black_Board.h"

#include <nlohmann/json.hpp>

#include "core/GameTerms.h"
#include "core/LogUtils.h"
#include "core/Resettable.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/Currencies.h"
#include "game/GameManager.h"
#include "progress/TaskGoalsManager.h"
#include "sdk/FirebaseSystem.h"
#include "sdk/NuvaSdk.h"
#include "sdk/NuvaSdkBase.h"
#include "sdk/SaveUtils.h"
#include "ui/UISystem.h"

namespace {
constexpr const char* kPanel = "UIPanel_BlackBoard";
// The one handle for the panel loop, shared by all calls, so that a new start can stop the loop
// before it.
engine::Coroutine& Keeper() {
  static engine::Coroutine c;
  return c;
}

bool PanelShown() {
  UIPanelBase* p = nullptr;
  return UISystem::Instance()->TryGetUIOnlyOpen(kPanel, p);
}

// A block value: its text parses as the integer 1.
bool IsOne(const nlohmann::json& v) {
  // Strings are taken as they are and other values as their JSON text, so 1, "1" and " +1 " all
  // count, while true and 1.0 do not.
  std::string t = v.is_string() ? v.get<std::string>() : v.dump();
  size_t a = t.find_first_not_of(" \t"), b = t.find_last_not_of(" \t");
  if (a == std::string::npos) return false;
  t = t.substr(a, b - a + 1);
  if (!t.empty() && t[0] == '+') t = t.substr(1);
  return t == "1";
}
}  // namespace

// Clears only what is in memory. The saved flags stay, and CheckBlockAccountData can load them
// again.
void Black_Board::ResetStatics() {
  IsBlockAccount_All = false;
  IsBlockAccount_CanPlayLocal = false;
  Keeper() = engine::Coroutine{};
}

Black_Board& Black_Board::Instance() {
  static Black_Board instance;
  static bool registered = false;
  core::EnsureReset(&instance, registered, [] { ResetStatics(); });
  return instance;
}

// The save overrides the flags in memory, so a caller has to write the save first, as BlockAccount
// does. Only the full block goes on to start the loop.
void Black_Board::CheckBlockAccountData() {
  IsBlockAccount_All = SaveUtils::GetBool(Blocked_account_All, false);
  IsBlockAccount_CanPlayLocal = SaveUtils::GetBool(Blocked_account_Cloud, false);
  if (!IsBlockAccount_All) return;
  GameManager* gm = GameManager::Instance();
  if (!gm) return;
  // One keeper at a time.
  if (Keeper().running()) gm->StopCoroutine(Keeper());
  Keeper() = gm->StartCoroutine(CheckBlockUI());
}

// Reopens the panel whenever it is found closed, looking every 0.2 seconds while it is open. The
// loop ends by itself once the flag is cleared, and hides the panel on its way out.
engine::Routine Black_Board::CheckBlockUI() {
  for (;;) {
    if (!IsBlockAccount_All) {
      UISystem::Instance()->HideUI(kPanel);
      co_return;
    }
    if (PanelShown()) {
      co_await engine::WaitForSeconds{0.2f};
    } else {
      UISystem::Instance()->ShowUI(std::make_shared<UIPanelDataBase>(kPanel, UIShowLayer::Top));
      // Gives up the frame after asking for the panel; without a wait here the loop could spin on
      // ShowUI within a single frame.
      co_await engine::NextFrame{};
    }
  }
}

void Black_Board::ReadDocument() {
  Torvel::Firebase::FirebaseSystem::Instance().ReadFirestoreAsync(
      CollectionName, [](const std::string& text) { Black_Board::Instance().OnReadFirestoreSuccess(text); },
      [](const std::string& error) { Black_Board::Instance().OnReadFirestoreFail(error); });
}

void Black_Board::OnReadFirestoreSuccess(const std::string& text) {
  try {
    // No document: the operator has nothing against this account.
    if (text.empty() || text == "{}") return UnBlockAccount();
    nlohmann::json j = nlohmann::json::parse(text);
    // Sends valid JSON of the wrong shape, such as [1], down the same path as a parse error.
    if (!j.is_object()) throw std::runtime_error("the document is not an object");
    // When "block" is present it decides alone: with "block" 0 and "block_local" 1 the account is
    // unblocked, because the second key is not read.
    if (j.contains("block")) {
      if (IsOne(j["block"]))
        BlockAccount(false);
      else
        UnBlockAccount();
      return;
    }
    if (j.contains("block_local") && IsOne(j["block_local"]))
      BlockAccount(true);
    else
      UnBlockAccount();
  } catch (const std::exception& e) {
    // Neither flag is touched on this path, so a damaged document cannot lift or set a block.
    Torvel::LogUtils::LogErrorToSDK("Black Board Parse error!", e);
    engine::Debug::LogWarning(std::string("Black Board Parse error! ") + e.what() + "; the saved block stays");
  }
}

void Black_Board::OnReadFirestoreFail(const std::string& error) {
  engine::Debug::LogWarning("[Black_Board] the block could not be read (" + error + "); the saved block stays");
}

// Sets exactly one of the two flags. Going from the full block to the lighter one also ends a
// running loop, which sees its flag cleared and hides the panel.
void Black_Board::BlockAccount(bool onlyLocal) {
  IsBlockAccount_CanPlayLocal = onlyLocal;
  IsBlockAccount_All = !onlyLocal;
  SaveUtils::SetBool(Blocked_account_All, IsBlockAccount_All);
  SaveUtils::SetBool(Blocked_account_Cloud, IsBlockAccount_CanPlayLocal);
  // Reads the values just saved and, for a full block, starts the loop.
  CheckBlockAccountData();
}

void Black_Board::UnBlockAccount() {
  IsBlockAccount_All = false;
  IsBlockAccount_CanPlayLocal = false;
  SaveUtils::SetBool(Blocked_account_All, false);
  SaveUtils::SetBool(Blocked_account_Cloud, false);
  // Hides the panel at once instead of leaving it up until the loop's next look.
  if (PanelShown()) UISystem::Instance()->HideUI(kPanel);
}

// --- the panel ---------------------------------------------------------------------------------

void UIPanel_BlackBoard::OnInitUI() {
  // Only the base's own init: the background is no close control here.
  Torvel::UI::UIBase::OnInitUI();
  engine::Ref<UIPanel_BlackBoard> self(this);
  if (btn_GoTo)
    btn_GoTo->onClick.AddListener([self] {
      if (self) self->OnBtnGoTo();
    });
}

engine::Routine UIPanel_BlackBoard::OnShowUI() {
  if (text_Btn) text_Btn->text = GameTerms::Get("Obj/Banner/Btn/Text");
  if (text_Title) text_Title->text = GameTerms::Get("Obj/Other/Text5");
  if (text_Desc) text_Desc->text = GameTerms::Get("Obj/Other/Text6");
  co_await UIPanelBase::OnShowUI();
}

void UIPanel_BlackBoard::OnBtnGoTo() {
  // The block may have been lifted while the panel was up; the button then only closes it.
  if (!Black_Board::IsBlockAccount_All) {
    UISystem::Instance()->HideUI(this);
    return;
  }
  const std::string uid = Torvel::Firebase::FirebaseSystem::Instance().FirebaseID();
  auto* sdk = Torvel::NuvaSdk::Instance();
  if (!sdk) return;
  std::string info;
  try {
    // The ordered variant keeps the keys in the order they are added here.
    nlohmann::ordered_json d;
    d["level"] = std::to_string(TaskGoalsManager::Instance()->curLevelIndex);
    d["gems"] = std::to_string(Currencies::Gems());
    d["coins"] = std::to_string(Currencies::Coins());
    GameManager* gm = GameManager::Instance();
    PlayerData* p = gm ? gm->playerData.get() : nullptr;
    d["pay_orders"] = p ? std::to_string(p->Pay_Orders()) : "0";
    // The totals are dumped to text first, so this field is a string holding JSON, not a nested
    // object. Without player data it is "0".
    d["pay_total"] = p ? nlohmann::json(p->Pay_Totals()).dump() : "0";
    info = d.dump();
  } catch (...) {
    // The details are optional: if collecting them fails, help is still requested with the ID and
    // an empty text.
    info.clear();
  }
  sdk->HelpEngagement(uid, info);
}
