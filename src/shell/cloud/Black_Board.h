#pragma once
#include <string>

#include "engine/Routine.h"
#include "ui/UIPanelBase.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

// An operator's block on the account, written to the player's own "black_board" document. The last
// answer is kept in two saved flags, so a blocked player is covered at once at the next start.
class Black_Board {
 public:
  static constexpr const char* CollectionName = "black_board";
  static constexpr const char* Blocked_account_All = "core_block_account_all";
  static constexpr const char* Blocked_account_Cloud = "core_block_account_cloud";
  static inline bool IsBlockAccount_All = false;
  static inline bool IsBlockAccount_CanPlayLocal = false;

  static Black_Board& Instance();

  // Loads both flags from the save; a whole block (re)starts the keeper of the block panel.
  void CheckBlockAccountData();
  // The answer to the read of the document. Only a document lifts a saved block: an answer that
  // does not read keeps the flags.
  void OnReadFirestoreSuccess(const std::string& text);
  // A read that failed: the saved flags stay in force for the run.
  void OnReadFirestoreFail(const std::string& error);
  void BlockAccount(bool onlyLocal);
  void UnBlockAccount();
  // Reads the document (the loader does it once, at the end of loading).
  void ReadDocument();

  static engine::Routine CheckBlockUI();
  static void ResetStatics();
};

// Covers the game while the whole account is blocked; its only button contacts customer support.
class UIPanel_BlackBoard : public UIPanelBase {
 public:
  engine::Button* btn_GoTo = nullptr;
  engine::Text *text_Btn = nullptr, *text_Title = nullptr, *text_Desc = nullptr;
  void OnInitUI() override;
  engine::Routine OnShowUI() override;
  void OnBtnGoTo();
};
