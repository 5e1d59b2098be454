#pragma once
#include <string>
#include <vector>

#include "engine/DateTime.h"
#include "engine/Event.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "ui/UIPanelBase.h"

namespace engine {
class Button;
class GameObject;
class Image;
class RectTransform;
class ScrollRect;
class Sprite;
class Text;
}  // namespace engine

// The settings popup of the main menu ("UIPanel_Setting"): sound, music and haptics switches, the
// avatar, name and player id, the sign-in line, and the ways to language, mail, codes, account,
// rating, leaderboards, achievements, more games and the web pages. It keeps no state of its own.
class Page_Setting : public UIPanelBase {
 public:
  engine::Button *button_Sound = nullptr, *button_Music = nullptr, *button_Haptic = nullptr;
  engine::GameObject *soundOnGO = nullptr, *soundOffGO = nullptr, *musicOnGO = nullptr, *musicOffGO = nullptr,
                     *hapticOnGO = nullptr, *hapticOffGO = nullptr;
  engine::Button *button_TermsService = nullptr, *button_PrivacyPolicy = nullptr, *button_Help = nullptr,
                 *button_Language = nullptr, *button_Mail = nullptr, *button_RewardCode = nullptr,
                 *button_Copy = nullptr, *button_ChangeName = nullptr, *btn_Login = nullptr, *btn_RateUs = nullptr,
                 *btn_Rank = nullptr, *btn_Achievement = nullptr, *btn_MoreGame = nullptr, *btn_deleteAcount = nullptr,
                 *btn_Close = nullptr;
  engine::GameObject* mailRedPoint = nullptr;
  engine::Text *termsOfServiceText = nullptr, *privacyPolicyText = nullptr, *luangeText = nullptr, *helpText = nullptr,
               *tmp_RateUs = nullptr, *tmp_Rank = nullptr, *tmp_Achievement = nullptr, *tmp_MoreGame = nullptr,
               *tmp_deleteAcount = nullptr, *Text_GamePlayerID = nullptr, *lbl_playerID = nullptr,
               *lbl_versionInfo = nullptr, *lbl_Login = nullptr, *lbl_LoginDesc = nullptr, *lbl_PlayerName = nullptr,
               *lbl_AvatarEnabled = nullptr, *lbl_Confirm = nullptr, *lbl_ModifyName = nullptr,
               *lbl_ModifyAvatar = nullptr, *lbl_Title = nullptr;
  engine::GameObject* bottomGroup = nullptr;
  engine::Image* playerHeadIcon = nullptr;
  std::vector<engine::Image*> allHeadIcon;
  std::vector<engine::GameObject*> Bg;
  engine::ScrollRect* IconScrollView = nullptr;
  engine::RectTransform* gridRect = nullptr;

  // Raised when the mailbox may have changed.
  static engine::Event<>& refreshMailRedPoint();

  void OnInitUI() override;
  engine::Routine OnShowUI() override;

  void InitUI();
  void SwitchSound();
  void SwitchMusic();
  void SwitchHaptic();
  void SetupLanguageText();
  void RefreshPlayerID();
  void RefreshSignInState();
  void RefreshFirestoreDataDate();
  void CopyPlayerID();
  void OpenLinkOfHelp();
  void SetMainIcon();
  void OnChooseHeadIcon(const std::shared_ptr<engine::Sprite>& sprite);
  void SetIconScrollView(const std::shared_ptr<engine::Sprite>& sprite);
  void SetIconBg(int32_t index);
  void RefreshRedPoint();
  void ChangePlayerName(const std::string& name);

  // The avatar's frame index and list scroll position; any other name: frame 0, position 0.
  struct AvatarPlace {
    int32_t frame;
    float scroll;
  };
  static AvatarPlace PlaceOf(const std::string& avatar);
  // The sign-in line for a save of that time seen at `now` (a signed-in, non-anonymous account).
  static std::string SignedInLine(const engine::DateTimeOffset& saved, const engine::DateTimeOffset& now);
  // The support form's player facts: level, gems, coins, paid orders and total, all as texts.
  static std::string SupportJson();
};

// The addresses the settings page opens and the game's own store id, read from
// assets/data/SettingsLinks.json.
struct SettingsLinks {
  std::string termsOfUse, privacyPolicy, accountDeletion, support, storePackage = "com.brelvo.kastel";
  static const SettingsLinks& Get();
};
