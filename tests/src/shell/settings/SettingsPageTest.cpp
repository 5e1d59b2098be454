// The settings page as a player meets it: opened from the play page, its switches, avatars, name,
// language and rating, each through taps and typed text.
#include <fstream>
#include <sstream>

#include "SettingsTestSupport.h"
#include "core/AudioManager.h"
#include "core/GameTerms.h"
#include "core/LanguageManager.h"
#include "engine/Scene.h"
#include "engine/audio/AudioSource.h"
#include "engine/ui/ScrollRect.h"
#include "game/PlayerData.h"
#include "game/TimeManager.h"
#include "native/CloudFunctions.h"
#include "native/RateFeedback.h"
#include "progress/TaskGoalsManager.h"
#include "progress/dungeon/Page_Dungeon.h"
#include "sdk/FirebaseSystem.h"
#include "shell/UI_MainMenu.h"
#include "shell/cloud/PlayerFirestoreData.h"
#include "shell/settings/NamePanels.h"
#include "shell/settings/RatePanels.h"
#include "social/MailSystem.h"
#include "ui/UI_InputText.h"
#include "ui/UI_Manager.h"

namespace kastel::test {
namespace {

using engine::DateTimeOffset;
using engine::TimeSpan;

// Reads the whole event file again on each call, so an entry written earlier in the same test
// still matches a search. A file that can't be opened gives an empty string, and a search for an
// expected entry then fails the test in the ordinary way.
std::string NativeLog() {
  std::ifstream in(native::StandIn::Current()->profileDir() + "/native_events.jsonl");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Adds a click counter to the settings fixture, so a test can tell a tap that sounds from a silent
// one.
class SettingsPageTest : public SettingsTest {
 protected:
  // Button clicks sounding now.
  static int ClicksPlaying() {
    // With no click clip to compare against, the result is -1 and not 0. Zero would read as
    // silence and let a check for a silent tap pass without testing it.
    auto& so = AudioManager::audioClipSO();
    if (!so || !so->Button || !so->Button->Clip()) return -1;
    int n = 0;
    // Walks the roots of the loaded scenes and adds one for each source that is playing and holds
    // the click's clip. Two overlapping clicks give 2, while music or other effects add nothing.
    for (engine::Scene* scene : engine::SceneManager::LoadedScenes())
      for (auto& root : scene->roots())
        for (engine::AudioSource* a : root->GetComponentsInChildren<engine::AudioSource>(true))
          n += a->isPlaying() && a->clip() == so->Button->audioClip;
    return n;
  }
};

TEST_F(SettingsPageTest, TheSwitchesFlipSaveAndShowTheirMarkers) {
  ASSERT_TRUE(Boot());
  Page_Setting* page = OpenSettings();
  ASSERT_TRUE(page);
  EXPECT_EQ(page->tmp_RateUs->text, GameTerms::Get("Obj/Other/Text4"));
  EXPECT_EQ(page->lbl_versionInfo->text.rfind("v", 0), 0u);
  PlayerData& p = *GameManager::Instance()->playerData;
  // Member pointers let one loop drive the three switches: the button to tap, the player flag it
  // flips, the save key that must follow and the marker shown while it is off.
  struct Case {
    const char* button;
    bool PlayerData::*flag;
    const char* key;
    engine::GameObject* Page_Setting::*off;
  } cases[] = {
      {"button_Sound", &PlayerData::IsEffectOn, "PlayerData_Effect", &Page_Setting::soundOffGO},
      {"button_Music", &PlayerData::IsMusicOn, "PlayerData_Music", &Page_Setting::musicOffGO},
      {"button_Haptic", &PlayerData::IsHapticOn, "PlayerData_Haptic", &Page_Setting::hapticOffGO},
  };
  // The sound switch clicks only while effects are on: turning them off clicks, turning them on is
  // silent.
  ASSERT_GE(ClicksPlaying(), 0) << "no click sound in the catalogue";
  // A click still sounding from opening the page would be counted as the switch's own, so the test
  // waits for quiet first. The same wait before the second tap keeps the first tap's click out of
  // the silent check.
  RunUntil([] { return ClicksPlaying() == 0; }, 3);
  Play("tapobject button_Sound\n");
  EXPECT_GT(ClicksPlaying(), 0);
  RunUntil([] { return ClicksPlaying() == 0; }, 3);
  // This second tap also puts effects back on, which the loop below needs because it asserts that
  // each flag starts as on.
  Play("tapobject button_Sound\n");
  EXPECT_EQ(ClicksPlaying(), 0);
  for (const Case& c : cases) {
    ASSERT_TRUE(p.*c.flag) << c.button;
    Play(std::string("tapobject ") + c.button + "\n");
    EXPECT_FALSE(p.*c.flag) << c.button;
    // The fallback is the opposite of the expected value, here and in the check for on below. A
    // key that was never saved therefore fails the test and can't pass by default.
    EXPECT_FALSE(SaveUtils::GetBool(c.key, true)) << c.key;
    EXPECT_TRUE(Active(page->*c.off)) << c.button;
    Play(std::string("tapobject ") + c.button + "\n");
    EXPECT_TRUE(p.*c.flag) << c.button;
    EXPECT_TRUE(SaveUtils::GetBool(c.key, false)) << c.key;
    EXPECT_FALSE(Active(page->*c.off)) << c.button;
  }
  // The text after the check is evaluated only on failure, so front() isn't called on an empty
  // list.
  EXPECT_TRUE(RealErrors().empty()) << RealErrors().front();
}

TEST_F(SettingsPageTest, ChoosingAnAvatarStoresItAndMovesTheFrame) {
  ASSERT_TRUE(Boot());
  Page_Setting* page = OpenSettings();
  ASSERT_TRUE(page);
  // A new player wears the default avatar in the first frame.
  EXPECT_EQ(page->playerHeadIcon->sprite->name, "Avatar6");
  EXPECT_TRUE(Active(page->Bg[0]));
  // The grid's second picture is Avatar9.
  Play("tapobject Avatar1\n");
  // What is stored is the name of the picture, Avatar9, and not the name of the tapped object,
  // Avatar1.
  EXPECT_EQ(SaveUtils::GetString("playerHeadIcon", ""), "Avatar9");
  EXPECT_EQ(page->playerHeadIcon->sprite->name, "Avatar9");
  // Looks at every frame, so a frame left on around the old avatar fails as surely as a missing
  // one around the new. Index 1 is the second picture.
  for (size_t i = 0; i < page->Bg.size(); ++i) EXPECT_EQ(Active(page->Bg[i]), i == 1) << i;
}

TEST_F(SettingsPageTest, AStoredAvatarWithoutAPictureIsLeftAsStored) {
  ASSERT_TRUE(Boot());
  // Stored before the page opens, so the page meets the unknown name while it sets itself up.
  PlayerData::SetLocalPlayerHeadIcon("Avatar77");
  Page_Setting* page = OpenSettings();
  ASSERT_TRUE(page);
  EXPECT_EQ(SaveUtils::GetString("playerHeadIcon", ""), "Avatar77");
  EXPECT_EQ(page->playerHeadIcon->sprite->name, "Avatar6") << "the authored picture stays";
  EXPECT_TRUE(Active(page->Bg[0]));
  // Scroll position 0 is what PlaceOf gives for a name it has no place for. The default Avatar6
  // shares frame 0 but scrolls to 1, so this value tells the two cases apart.
  EXPECT_FLOAT_EQ(page->IconScrollView->verticalNormalizedPosition(), 0.0f);
}

// The cases sit at the ends of each run of frames that share a scroll position: 0 and 2 give 1, 3
// and 5 give 0.6, 6 and 8 give 0.2, and 9 gives 0. Avatar11 and the empty name fall back to frame
// 0 with scroll 0.
TEST(SettingsTables, AvatarFramesAndScrollPositions) {
  struct Case {
    const char* avatar;
    int32_t frame;
    float scroll;
  } cases[] = {{"Avatar6", 0, 1},    {"Avatar10", 2, 1},   {"Avatar3", 3, 0.6f},
               {"Avatar7", 5, 0.6f}, {"Avatar8", 6, 0.2f}, {"Avatar5", 8, 0.2f},
               {"Avatar1", 9, 0},    {"Avatar11", 0, 0},   {"", 0, 0}};
  for (const Case& c : cases) {
    auto place = Page_Setting::PlaceOf(c.avatar);
    EXPECT_EQ(place.frame, c.frame) << c.avatar;
    EXPECT_FLOAT_EQ(place.scroll, c.scroll) << c.avatar;
  }
}

TEST_F(SettingsPageTest, TheSignInLineShowsTheAgeOfTheLastCloudSave) {
  ASSERT_TRUE(Boot());
  // One moment is taken here and passed to every case, so the time the test itself needs can't
  // move an age over a limit.
  const DateTimeOffset now = TimeManager::ServerUtcNow();
  const std::string signedIn = GameTerms::Get("Obj/Chain/SignSuccessDescribe");
  auto with = [&](const char* term, int n) {
    return signedIn + " (" + GameTerms::Format(term, std::to_string(n)) + ")";
  };
  // Ages are cut down to whole units: 7 * 60 + 5 = 425 seconds reads as 7 minutes and 29 hours as
  // 1 day. Thirty seconds still reads as 1 minute, not 0. A save dated in the future or at
  // MinValue adds no age to the line.
  struct Case {
    DateTimeOffset saved;
    std::string line;
  } cases[] = {
      {now.AddSeconds(-30), with("Obj/Cloud/Text_m", 1)},
      {now.AddSeconds(-(29 * 3600.0)), with("Obj/Cloud/Text_d", 1)},
      {now.AddSeconds(-7200), with("Obj/Cloud/Text_h", 2)},
      {now.AddSeconds(-(7 * 60 + 5)), with("Obj/Cloud/Text_m", 7)},
      {now.AddSeconds(60), signedIn},
      {DateTimeOffset::MinValue(), signedIn},
  };
  for (const Case& c : cases) EXPECT_EQ(Page_Setting::SignedInLine(c.saved, now), c.line) << c.saved.ToString();
  // A player who has not signed in is asked to.
  Page_Setting* page = OpenSettings();
  ASSERT_TRUE(page);
  // The caption is checked only when the account is anonymous or has no id; otherwise this last
  // step is passed over.
  if (Torvel::Firebase::FirebaseSystem::Instance().IsAnonymous() ||
      Torvel::Firebase::FirebaseSystem::Instance().FirebaseID().empty())
    EXPECT_EQ(page->lbl_LoginDesc->text, GameTerms::Get("Obj/Set/Describe/Text"));
}

TEST_F(SettingsPageTest, SupportFormCarriesThePlayersFactsAsTexts) {
  ASSERT_TRUE(Boot());
  GameManager::Instance()->playerData->set_Pay_Orders(3);
  GameManager::Instance()->playerData->set_Pay_Totals(4.99f);
  // Parsed as ordered_json because plain json sorts its keys, and the comparison below also checks
  // the order in which the form lists them.
  nlohmann::ordered_json j = nlohmann::ordered_json::parse(Page_Setting::SupportJson());
  std::vector<std::string> keys;
  for (auto& [k, v] : j.items()) {
    keys.push_back(k);
    EXPECT_TRUE(v.is_string()) << k;
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"level", "gems", "coins", "pay_orders", "pay_total"}));
  EXPECT_EQ(j["level"], std::to_string(TaskGoalsManager::Instance()->curLevelIndex));
  EXPECT_EQ(j["coins"], std::to_string(Currencies::Coins()));
  EXPECT_EQ(j["pay_orders"], "3");
  // The total must be short text: std::to_string on the same float would give 4.990000.
  EXPECT_EQ(j["pay_total"], "4.99");
  // The page's web buttons open their addresses through the native page view.
  Page_Setting* page = OpenSettings();
  ASSERT_TRUE(page);
  Play("tapobject button_PrivacyPolicy\ntapobject btn_deleteAcount\n");
  const std::string log = NativeLog();
  EXPECT_NE(log.find(SettingsLinks::Get().privacyPolicy), std::string::npos);
  EXPECT_NE(log.find(SettingsLinks::Get().accountDeletion), std::string::npos);
}

TEST_F(SettingsPageTest, MailRedPointFollowsTheMailbox) {
  ASSERT_TRUE(Boot());
  Page_Setting* page = OpenSettings();
  ASSERT_TRUE(page);
  EXPECT_FALSE(Active(page->mailRedPoint));
  // A mail for this player lands in the cloud and the mailbox says so.
  auto& mail = Torvel::Mail::MailSystem::Instance();
  // The notice is raised directly, without going through a delivery.
  Torvel::Mail::MailSystem::newMailNotice().Invoke();
  // The condition is never true, so this simply runs the game for the full limit and gives the
  // page time to react.
  RunUntil([] { return false; }, 1);
  // The expected state comes from the mailbox's own list, so the red point must agree with it
  // whether or not there is mail to show.
  EXPECT_EQ(Active(page->mailRedPoint), !mail.GetShowEmails().empty());
}

// Counts the calls of a cloud function while keeping its handler.
class FunctionSpy {
 public:
  // The current handler is copied before Register puts the spy under the same name, since the spy
  // passes each call on to that copy. The new handler holds this, so the spy has to stay in place
  // for as long as it is registered.
  explicit FunctionSpy(const std::string& name) : name_(name) {
    const native::FunctionHandler* h = native::CloudFunctions::Find(name);
    if (h) original_ = *h;
    native::CloudFunctions::Register(name, [this](native::FunctionCall& c) {
      calls.push_back(c.params);
      // With no earlier handler the call is still recorded and answered with a plain Ok.
      return original_ ? original_(c) : native::FunctionResult::Ok();
    });
  }
  // Puts the name back as it was found: the earlier handler if there was one, otherwise none.
  // Without this a later call would reach a spy that no longer exists.
  ~FunctionSpy() {
    if (original_)
      native::CloudFunctions::Register(name_, original_);
    else
      native::CloudFunctions::Unregister(name_);
  }
  // Parameters of each call, in the order the calls came.
  std::vector<nlohmann::json> calls;

 private:
  std::string name_;
  // Empty when the name had no handler, which both the call and the destructor test for.
  native::FunctionHandler original_;
};

TEST_F(SettingsPageTest, RenameKeepsBlanksAndReachesTheTeamsOnlyWhileTeamsAreOpen) {
  ASSERT_TRUE(Boot());
  // Created after Boot, so calls made while the game starts aren't counted.
  FunctionSpy league("league-update");
  Page_Setting* page = OpenSettings();
  ASSERT_TRUE(page);
  // Typed as the window's text input delivers it, blanks and all.
  Play("tapobject button_ChangeName\nwait 1\ntapobject intputPlayerName\n");
  engine::Input::QueueText("  Ann Lee ");
  Play("key return\ntapobject btn_Fix\nwait 1\n");
  EXPECT_EQ(SaveUtils::GetString("playerName", ""), "  Ann Lee ");
  EXPECT_EQ(page->lbl_PlayerName->text, "  Ann Lee ");
  EXPECT_FALSE(Open("UIPanel_ChangeName"));
  EXPECT_TRUE(Open("UIPanel_Setting")) << "the settings page stays under the name popup";
  EXPECT_TRUE(league.calls.empty()) << "teams are closed below level 7";

  // Empty input: nothing changes and the popup closes.
  int raised = 0;
  // Added after the first rename, so the count covers only the empty confirmation and the rename
  // that follows.
  UIPanel_ChangeName::changeName().AddPermanent([&raised](const std::string&) { ++raised; });
  Play("tapobject button_ChangeName\nwait 1\ntapobject btn_Fix\nwait 1\n");
  EXPECT_EQ(SaveUtils::GetString("playerName", ""), "  Ann Lee ");
  EXPECT_EQ(raised, 0);
  EXPECT_FALSE(Open("UIPanel_ChangeName"));

  // Moves the player straight to the first level at which teams are open; no reload follows, so
  // the next rename has to see the new level.
  TaskGoalsManager::Instance()->curLevelIndex = 7;
  Play(
      "tapobject button_ChangeName\nwait 1\ntapobject intputPlayerName\ntype Bo\nkey return\ntapobject btn_Fix\nwait "
      "2\n");
  // Still counting from before the empty confirmation: 0 after that one, 1 after this rename.
  EXPECT_EQ(raised, 1);
  ASSERT_EQ(league.calls.size(), 1u);
  // A missing field falls back to an empty name or a score of 0, which fails the comparison and
  // doesn't throw. The score sent is the level index set above.
  EXPECT_EQ(league.calls[0].value("name", ""), "Bo");
  EXPECT_EQ(league.calls[0].value("score", 0), 7);
}

TEST_F(SettingsPageTest, LanguageChooserMarksTheCurrentOneAndEveryChoiceRewritesThePages) {
  ASSERT_TRUE(Boot());
  // Set before the page and the chooser open, so the chooser has to mark index 5 and not the first
  // language.
  LanguageManager::set_CurrentLangaugeCode("pt-BR");
  Page_Setting* page = OpenSettings();
  ASSERT_TRUE(page);
  Play("tapobject button_Language\nwait 1\n");
  auto* lang = OpenPanel<UIPanel_ChooseLanguage>("UIPanel_ChooseLanguage");
  ASSERT_TRUE(lang);
  ASSERT_EQ(lang->btn_Language.size(), 14u);
  auto face = [](engine::Button* b) { return b->gameObject()->GetComponent<engine::Image>()->sprite; };
  for (size_t i = 0; i < 14; ++i) {
    engine::Button* b = lang->btn_Language[i];
    // Exactly one of the fourteen buttons may wear the brown face, and its brown caption must be
    // the active one; the others show green.
    EXPECT_EQ(face(b), (i == 5 ? lang->img_btn_brown : lang->img_btn_green)->sprite) << i;
    EXPECT_EQ(b->transform()->Find("text_brown")->gameObject()->activeSelf(), i == 5) << i;
    EXPECT_EQ(b->transform()->Find("text_green")->gameObject()->activeSelf(), i != 5) << i;
  }
  // The green caption of the marked button is inactive but still carries the language's own name.
  EXPECT_EQ(ShellTest::TextOf(lang->btn_Language[5]->transform(), "text_green"), "Português");

  // Choosing the language in use still raises the refresh; the settings page (active, under the
  // chooser) writes its captions again.
  int refreshes = 0;
  // An object of the test's own to register the refresh listener with, so refreshes are counted
  // apart from what the pages do.
  engine::GameObject* listener = engine::GameObject::Create("listener");
  UI_Manager::RegisterRefreshEvent(
      listener, [&refreshes](const std::string&) { ++refreshes; }, "RefreshEvent_LanguageChanged");
  // Both languages give the same English caption, so only a planted wrong text can show that the
  // page really wrote it again.
  page->tmp_RateUs->text = "stale";
  Play("tapobject btn_Language5\nwait 0.2\n");
  EXPECT_EQ(LanguageManager::CurrentLangaugeCode(), "pt-BR");
  EXPECT_EQ(refreshes, 1);
  // Only English texts ship: the other languages show them.
  EXPECT_EQ(page->tmp_RateUs->text, "Rate Us");
  EXPECT_TRUE(Open("UIPanel_ChooseLanguage")) << "the chooser stays open after a choice";

  Play("tapobject btn_Language0\nwait 0.2\n");
  EXPECT_EQ(LanguageManager::CurrentLangaugeCode(), "en");
  // One refresh for each choice: the first kept the language, the second changed it.
  EXPECT_EQ(refreshes, 2);
  EXPECT_EQ(page->tmp_RateUs->text, "Rate Us");
  EXPECT_TRUE(lang->btn_Language[0]->transform()->Find("text_brown")->gameObject()->activeSelf());
}

// The dungeon page, seen once and then left for the play page, is written again by a language
// choice made in the settings, although it is out of view when the choice is made.
TEST_F(SettingsPageTest, ALanguageChoiceRewritesTheDungeonPageOutOfView) {
  ASSERT_TRUE(Boot());
  // Visiting the dungeon tab first gives its page items to rewrite; going back to the play tab
  // then takes it out of view. The waits leave time for the page changes.
  Play("wait 3\ntapobject Tab4\nwait 1.5\ntapobject Tab2\nwait 1.5\n");
  auto* dungeon = UI_MainMenu::Instance()->pageDungeon->GetComponent<Page_Dungeon>();
  ASSERT_TRUE(dungeon);
  ASSERT_FALSE(dungeon->dungeonItemList.empty());
  for (auto& item : dungeon->dungeonItemList) {
    ASSERT_TRUE(item && item->btn_entText && item->text_title);
    item->btn_entText->text = item->text_title->text = "stale";
  }
  // Branches without an object or a title are skipped here and in the check below.
  for (auto& [type, branch] : dungeon->saveBranchDic)
    if (branch && branch->text_title) branch->text_title->text = "stale";
  ASSERT_TRUE(OpenSettings());
  Play("tapobject button_Language\nwait 1\ntapobject btn_Language0\nwait 0.2\n");
  for (size_t i = 0; i < dungeon->dungeonItemList.size(); ++i) {
    DungeonItem* item = dungeon->dungeonItemList[i].get();
    EXPECT_EQ(item->btn_entText->text, GameTerms::Get("Obj/Dungeon/ButtonText2")) << i;
    // Titles are checked only for having been replaced, while the button text is compared with its
    // exact term.
    EXPECT_NE(item->text_title->text, "stale") << i;
  }
  for (auto& [type, branch] : dungeon->saveBranchDic)
    if (branch && branch->text_title) EXPECT_NE(branch->text_title->text, "stale") << static_cast<int>(type);
}

TEST_F(SettingsPageTest, FewStarsLeadToFeedbackAndManyToTheStore) {
  ASSERT_TRUE(Boot());
  ASSERT_TRUE(OpenSettings());
  // Three stars: the feedback popup, whose text reaches the backend unchanged with the stars.
  Play("tapobject btn_RateUs\nwait 1\ntapobject btn_Star2\n");
  auto* rate = OpenPanel<UIPanel_Evaluate>("UIPanel_Evaluate");
  ASSERT_TRUE(rate);
  // Star buttons count from 0, so tapping btn_Star2 means three stars and lights indexes 0 to 2.
  for (size_t j = 0; j < rate->star.size(); ++j) EXPECT_EQ(rate->star[j]->activeSelf(), j <= 2) << j;
  Play("tapobject btn_Rate\nwait 1\n");
  EXPECT_FALSE(Open("UIPanel_Evaluate"));
  auto* suggest = OpenPanel<UIPanel_Suggest>("UIPanel_Suggest");
  ASSERT_TRUE(suggest);
  // The description must contain a real line break and not the two characters backslash and n, as
  // the next check confirms.
  EXPECT_NE(suggest->t_Desc->text.find('\n'), std::string::npos);
  EXPECT_EQ(suggest->t_Desc->text.find("\\n"), std::string::npos);
  Play("tapobject t_Suggest\ntype more boards, please!\nkey return\ntapobject btn_Rate\nwait 1\n");
  EXPECT_FALSE(Open("UIPanel_Suggest"));
  auto rows = native::RateFeedback::Rows(native::StandIn::Current()->cloud());
  // Exactly one row, so feedback sent twice would fail as well as feedback lost.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].stars, 3);
  EXPECT_EQ(rows[0].text, "more boards, please!");
  // Called directly to pin the message's form: the rate stays a number, the blanks at both ends
  // are kept and the quote inside the text is escaped.
  EXPECT_EQ(UIPanel_Suggest::FeedbackMessage(2, " a\"b "), R"({"rate":2,"feedback":" a\"b "})");

  // Four stars: the store page of the game's own package.
  Play("tapobject btn_RateUs\nwait 1\ntapobject btn_Star3\ntapobject btn_Rate\nwait 1\n");
  // Four stars close the rating popup without opening the feedback one, which three stars did
  // open.
  EXPECT_FALSE(Open("UIPanel_Evaluate"));
  EXPECT_FALSE(Open("UIPanel_Suggest"));
  EXPECT_NE(NativeLog().find("com.brelvo.kastel"), std::string::npos);
}

}  // namespace
}  // namespace kastel::test
