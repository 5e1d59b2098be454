/*
 * Connects the settings and skin panels to the rest of the game. RegisterScripts gives the script
 * registry the panel classes and ties a name to each bound field, which is how the pointers used
 * by the page code get filled. Install fills the hook tables through which other modules reach
 * ChooseSkinSystem and the settings page. The hooks hold no state of their own: they look up the
 * singleton on each call. RegisterScripts has to run before a panel of these classes is built, and
 * Install before a hook is called.
 */
#include "shell/settings/SettingsSetup.h"

#include <nlohmann/json.hpp>

#include "core/StartupSteps.h"
#include "engine/prefab/Prefab.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "game/SkinHooks.h"
#include "progress/ProgressLinks.h"
#include "promo/UIPanel_CrossPromotion.h"
#include "sdk/NuvaSdk_Android.h"
#include "shell/ShellNeighbours.h"
#include "shell/settings/ChooseSkinSystem.h"
#include "shell/settings/NamePanels.h"
#include "shell/settings/Page_Setting.h"
#include "shell/settings/RatePanels.h"
#include "shell/settings/SkinPanels.h"
#include "social/MailSystem.h"
#include "ui/UISystem.h"
#include "ui/UI_InputText.h"

// The strings are what the registry sees, and each repeats the member's spelling, `luangeText` and
// `intputPlayerName` included; renaming a member leaves its string as it was. Bind takes single
// pointers, BindList the vectors, and BindOptional the two sign-in labels of the settings page,
// which may be absent.
void SettingsSetup::RegisterScripts() {
  using engine::ScriptRegistry;
  // Page_Setting is registered first, so finding it means that an earlier call has already gone
  // through the list. A second call then changes nothing.
  if (ScriptRegistry::Find("Page_Setting")) return;
  // The settings panel's asset is named "UIPanel_Setting" and carries this class.
  ScriptRegistry::Register<Page_Setting>("Page_Setting")
      .Bind("button_Sound", &Page_Setting::button_Sound)
      .Bind("button_Music", &Page_Setting::button_Music)
      .Bind("button_Haptic", &Page_Setting::button_Haptic)
      .Bind("soundOnGO", &Page_Setting::soundOnGO)
      .Bind("soundOffGO", &Page_Setting::soundOffGO)
      .Bind("musicOnGO", &Page_Setting::musicOnGO)
      .Bind("musicOffGO", &Page_Setting::musicOffGO)
      .Bind("hapticOnGO", &Page_Setting::hapticOnGO)
      .Bind("hapticOffGO", &Page_Setting::hapticOffGO)
      .Bind("button_TermsService", &Page_Setting::button_TermsService)
      .Bind("button_PrivacyPolicy", &Page_Setting::button_PrivacyPolicy)
      .Bind("button_Help", &Page_Setting::button_Help)
      .Bind("button_Language", &Page_Setting::button_Language)
      .Bind("button_Mail", &Page_Setting::button_Mail)
      .Bind("mailRedPoint", &Page_Setting::mailRedPoint)
      .Bind("button_RewardCode", &Page_Setting::button_RewardCode)
      .Bind("button_Copy", &Page_Setting::button_Copy)
      .Bind("button_ChangeName", &Page_Setting::button_ChangeName)
      .Bind("btn_Login", &Page_Setting::btn_Login)
      .Bind("btn_RateUs", &Page_Setting::btn_RateUs)
      .Bind("btn_Rank", &Page_Setting::btn_Rank)
      .Bind("btn_Achievement", &Page_Setting::btn_Achievement)
      .Bind("btn_MoreGame", &Page_Setting::btn_MoreGame)
      .Bind("btn_deleteAcount", &Page_Setting::btn_deleteAcount)
      .Bind("btn_Close", &Page_Setting::btn_Close)
      .Bind("termsOfServiceText", &Page_Setting::termsOfServiceText)
      .Bind("privacyPolicyText", &Page_Setting::privacyPolicyText)
      .Bind("luangeText", &Page_Setting::luangeText)
      .Bind("helpText", &Page_Setting::helpText)
      .Bind("tmp_RateUs", &Page_Setting::tmp_RateUs)
      .Bind("tmp_Rank", &Page_Setting::tmp_Rank)
      .Bind("tmp_Achievement", &Page_Setting::tmp_Achievement)
      .Bind("tmp_MoreGame", &Page_Setting::tmp_MoreGame)
      .Bind("tmp_deleteAcount", &Page_Setting::tmp_deleteAcount)
      .Bind("Text_GamePlayerID", &Page_Setting::Text_GamePlayerID)
      .Bind("lbl_playerID", &Page_Setting::lbl_playerID)
      .Bind("lbl_versionInfo", &Page_Setting::lbl_versionInfo)
      .BindOptional("lbl_Login", &Page_Setting::lbl_Login)
      .BindOptional("lbl_LoginDesc", &Page_Setting::lbl_LoginDesc)
      .Bind("lbl_PlayerName", &Page_Setting::lbl_PlayerName)
      .Bind("lbl_AvatarEnabled", &Page_Setting::lbl_AvatarEnabled)
      .Bind("lbl_Confirm", &Page_Setting::lbl_Confirm)
      .Bind("lbl_ModifyName", &Page_Setting::lbl_ModifyName)
      .Bind("lbl_ModifyAvatar", &Page_Setting::lbl_ModifyAvatar)
      .Bind("lbl_Title", &Page_Setting::lbl_Title)
      .Bind("bottomGroup", &Page_Setting::bottomGroup)
      .Bind("playerHeadIcon", &Page_Setting::playerHeadIcon)
      .BindList("allHeadIcon", &Page_Setting::allHeadIcon)
      .BindList("Bg", &Page_Setting::Bg)
      .Bind("IconScrollView", &Page_Setting::IconScrollView)
      .Bind("gridRect", &Page_Setting::gridRect);
  ScriptRegistry::Register<UIPanel_ChangeName>("UIPanel_ChangeName")
      .Bind("text_Title", &UIPanel_ChangeName::text_Title)
      .Bind("text_Fix", &UIPanel_ChangeName::text_Fix)
      .Bind("text_des", &UIPanel_ChangeName::text_des)
      .Bind("text_ShowInputName", &UIPanel_ChangeName::text_ShowInputName)
      .Bind("intputPlayerName", &UIPanel_ChangeName::intputPlayerName)
      .Bind("btn_Fix", &UIPanel_ChangeName::btn_Fix)
      .Bind("btn_Close", &UIPanel_ChangeName::btn_Close);
  ScriptRegistry::Register<UIPanel_ChooseLanguage>("UIPanel_ChooseLanguage")
      .Bind("text_Title", &UIPanel_ChooseLanguage::text_Title)
      .BindList("btn_Language", &UIPanel_ChooseLanguage::btn_Language)
      .Bind("btn_Close", &UIPanel_ChooseLanguage::btn_Close)
      .Bind("img_btn_brown", &UIPanel_ChooseLanguage::img_btn_brown)
      .Bind("img_btn_green", &UIPanel_ChooseLanguage::img_btn_green);
  // btn_Star and star are two lists joined by index: StarBtnClick takes the button's place in the
  // first and lights the entries of the second up to that place. Both must have the same order and
  // length.
  ScriptRegistry::Register<UIPanel_Evaluate>("UIPanel_Evaluate")
      .Bind("t_Title", &UIPanel_Evaluate::t_Title)
      .Bind("t_Desc", &UIPanel_Evaluate::t_Desc)
      .Bind("t_Rate", &UIPanel_Evaluate::t_Rate)
      .Bind("btn_Close", &UIPanel_Evaluate::btn_Close)
      .Bind("btn_Rate", &UIPanel_Evaluate::btn_Rate)
      .BindList("btn_Star", &UIPanel_Evaluate::btn_Star)
      .BindList("star", &UIPanel_Evaluate::star);
  // t_Suggest is the input box whose text RateBtnClick sends; without it the text counts as empty
  // and nothing is sent.
  ScriptRegistry::Register<UIPanel_Suggest>("UIPanel_Suggest")
      .Bind("t_Title", &UIPanel_Suggest::t_Title)
      .Bind("t_Rate", &UIPanel_Suggest::t_Rate)
      .Bind("t_Desc", &UIPanel_Suggest::t_Desc)
      .Bind("t_Suggest", &UIPanel_Suggest::t_Suggest)
      .Bind("btn_Close", &UIPanel_Suggest::btn_Close)
      .Bind("btn_Rate", &UIPanel_Suggest::btn_Rate);
  ScriptRegistry::Register<UIPanel_Community>("UIPanel_Community")
      .Bind("tmp_title", &UIPanel_Community::tmp_title)
      .Bind("btn_facebook", &UIPanel_Community::btn_facebook)
      .Bind("btn_Instagram", &UIPanel_Community::btn_Instagram)
      .Bind("btn_Youtube", &UIPanel_Community::btn_Youtube)
      .Bind("btn_TikTok", &UIPanel_Community::btn_TikTok)
      .Bind("btn_Twitter", &UIPanel_Community::btn_Twitter);
  // moreGameIndex and bound_ aren't bound: the panel sets them itself while it runs.
  ScriptRegistry::Register<UIPanel_ExitGame>("UIPanel_ExitGame")
      .Bind("text_title", &UIPanel_ExitGame::text_title)
      .Bind("text_content", &UIPanel_ExitGame::text_content)
      .Bind("text_confirm", &UIPanel_ExitGame::text_confirm)
      .Bind("text_cancel", &UIPanel_ExitGame::text_cancel)
      .Bind("btn_confirm", &UIPanel_ExitGame::btn_confirm)
      .Bind("btn_cancel", &UIPanel_ExitGame::btn_cancel)
      .Bind("btn_close", &UIPanel_ExitGame::btn_close)
      .Bind("moreGameBanner", &UIPanel_ExitGame::moreGameBanner);
  ScriptRegistry::Register<UIPanel_ChooseSkin>("UIPanel_ChooseSkin")
      .Bind("Btn_Close", &UIPanel_ChooseSkin::Btn_Close)
      .Bind("Lbl_Title", &UIPanel_ChooseSkin::Lbl_Title)
      .Bind("grid", &UIPanel_ChooseSkin::grid);
  ScriptRegistry::Register<Item_ChooseSkin>("Item_ChooseSkin")
      .Bind("spineRoot", &Item_ChooseSkin::spineRoot)
      .Bind("activeBg", &Item_ChooseSkin::activeBg)
      .Bind("unActiveBg", &Item_ChooseSkin::unActiveBg)
      .Bind("btn_Use", &Item_ChooseSkin::btn_Use)
      .Bind("t_Use", &Item_ChooseSkin::t_Use)
      .Bind("t_UnLockAt", &Item_ChooseSkin::t_UnLockAt)
      .Bind("t_InUse", &Item_ChooseSkin::t_InUse);
  ScriptRegistry::Register<UIPanel_PreviewSkin>("UIPanel_PreviewSkin")
      .Bind("trans_Spine", &UIPanel_PreviewSkin::trans_Spine)
      .Bind("btn_Close", &UIPanel_PreviewSkin::btn_Close)
      .Bind("t_Title", &UIPanel_PreviewSkin::t_Title);
}

// The mail subscription is a function-local static, so it is made on the first call only and lasts
// until the process ends; the hooks are plain assignments that a second call just writes again.
// Reading the support address calls SettingsLinks::Get, which loads its asset and waits for it, so
// assets must be ready to load by now: a failure here would stay for the whole process.
void SettingsSetup::Install() {
  auto& st = core::StartupSteps::Get();
  // Only stored here under its name; InitSystem runs when the step is called.
  st.steps["ChooseSkinSystem.InitSystem"] = [] { ChooseSkinSystem::Instance().InitSystem(); };
  // The mailbox tells the settings page when new mail may be there.
  static engine::Subscription newMail =
      Torvel::Mail::MailSystem::newMailNotice().Add([] { Page_Setting::refreshMailRedPoint().Invoke(); });
  // The support form's address is one of the page's settings.
  Torvel::NuvaSdk_Android::contactFormUrl() = SettingsLinks::Get().support;

  auto& s = SkinHooks::Get();
  // Reads the name at the moment of the call, so a skin changed later is seen without setting the
  // hook again.
  s.curSkinName = [] { return ChooseSkinSystem::Instance().curSkinName; };
  // The caller gives only a level type; the panel's data object is made here.
  s.showPreviewSkin = [](int32_t levelType) {
    UISystem::Instance()->ShowUI(std::make_shared<UIPanelData_PreviewSkin>(levelType));
  };
  // The save data crosses the hook as JSON text, so the caller needs to know neither the skin
  // types nor the JSON type. skinFromFirestore takes such a text back.
  s.skinToFirestore = [] { return ChooseSkinSystem::Instance().GetSaveDataToFirestore().dump(); };
  s.skinFromFirestore = [](const std::string& text) {
    // The text must be valid JSON: parse throws on anything else, an empty text included, and the
    // exception goes on to the hook's caller before the skin data is touched.
    ChooseSkinSystem::Instance().SetSaveDataFromFirestore(nlohmann::ordered_json::parse(text));
  };
  // A second table gets the same answer as SkinHooks::curSkinName from the same source, so the two
  // can't drift apart.
  ShellNeighbours::Get().curSkinName = [] { return ChooseSkinSystem::Instance().curSkinName; };
  // Festival rewards grant through the store; the jigsaw makes a new chapter's picture the wallpaper.
  s.setFestivalSkin = [](int32_t levelType) { ChooseSkinSystem::Instance().SetFestivalSkin(levelType); };
  s.hasFestivalSkin = [](int32_t levelType) { return ChooseSkinSystem::Instance().HasFestivalSkin(levelType); };
  // Picks by the skin's name, where the festival hooks above go by level type; the name is passed
  // on unchanged.
  ProgressLinks::Get().setSkinByName = [](const std::string& name) {
    ChooseSkinSystem::Instance().SetSkinByName(name);
  };
}
