#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/RewardPack.h"
#include "engine/Routine.h"
#include "ui/UIPanelBase.h"

namespace engine {
class Button;
class Text;
}  // namespace engine
class UI_InputText;

// Redemption codes: the cloud function checks the code and answers the gifts or why it refused.
class RewardCodeSystem {
 public:
  enum class RewardCodeResult : int32_t {
    Success = 0,
    Fail_Claimed = 1,
    Fail_MaxLimit = 2,
    Fail_Expired = 3,
    Fail_Not_Started = 4,
    Fail_Not_Exists = 5,
    Fail_Others = 6,
    Error = 7,
  };
  using Completion = std::function<void(RewardCodeResult, std::shared_ptr<RewardPackContainer>)>;

  static RewardCodeSystem& Instance();

  // Nothing is sent for an empty code. Each request carries its own id, so only its own answer
  // reaches the callback.
  void CollectRewardCodeAsync(const std::string& code, Completion completed);
  // Every container handed back is new, with source "CDKey". Never throws.
  static RewardCodeResult ParseRewardCode(const std::string& reply, std::shared_ptr<RewardPackContainer>& container);

 private:
  int64_t requestSerial_ = 0;
};

// The code entry panel: one request at a time; the gifts are credited when the answer arrives.
class UIPanel_RewardCode : public UIPanelBase {
 public:
  engine::Button* _btn_close = nullptr;
  UI_InputText* _inputField = nullptr;
  engine::Text* txt_title = nullptr;
  engine::Button* btn_ok = nullptr;
  engine::Text* txt_ok = nullptr;
  bool waiting = false;

  void OnInitUI() override;
  engine::Routine OnShowUI() override;
  void OnOk();
  void OnCompleted(RewardCodeSystem::RewardCodeResult result, const std::shared_ptr<RewardPackContainer>& container);
  // The body term of a refusal.
  static std::string FailBodyKey(RewardCodeSystem::RewardCodeResult result);
};
