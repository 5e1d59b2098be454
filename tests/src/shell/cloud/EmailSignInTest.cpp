// The e-mail sign-in as a player does it: taps and typed text through the engine's input, into the
// e-mail panel opened from the account panel, signed in by the stand-in.
#include "CloudTestSupport.h"
#include "core/GameTerms.h"
#include "engine/ui/Input.h"
#include "engine/ui/ScriptPlayer.h"
#include "shell/cloud/AccountPanels.h"

namespace kastel::test {
namespace {

Torvel::Firebase::FirebaseSystem& FB() {
  return Torvel::Firebase::FirebaseSystem::Instance();
}

class EmailSignInTest : public CloudTest {
 protected:
  void Play(const std::string& script) {
    auto p = std::make_unique<engine::ScriptPlayer>();
    std::string error;
    ASSERT_TRUE(p->LoadText(script, error)) << error;
    engine::UI::PlayScript(std::move(p));
    ASSERT_TRUE(RunUntil([] { return engine::UI::script()->done(); }, 30));
    EXPECT_TRUE(engine::UI::script()->errors().empty()) << engine::UI::script()->errors().front();
    RunFrames(2);
  }
};

TEST_F(EmailSignInTest, ATypedAddressAndPasswordSignIn) {
  ASSERT_TRUE(Boot());
  ASSERT_FALSE(FB().IsEmailLinked());
  UISystem::Instance()->ShowUI(std::make_shared<UIPanelDataBase>("UIPanel_AccountLogin", UIShowLayer::Popup));
  ASSERT_TRUE(RunUntil([] { return PanelOpen("UIPanel_AccountLogin") && !UISystem::Instance()->HasInShowingUI(); }, 5));

  // A typo mended with backspace; the address has every mark an address may carry.
  Play(
      "wait 1\ntapobject btn_Email\nwait 1\n"
      "tapobject input_Email\ntype ann.lee+kastel_1-x@mail.example.orh\nkey backspace\ntype g\n"
      "tapobject input_Password\ntype pässwörd 1\nkey return\n");
  auto* panel = OpenPanel<UIPanel_EmailLogin>("UIPanel_EmailLogin");
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->input_Email->text(), "ann.lee+kastel_1-x@mail.example.org");
  EXPECT_EQ(panel->input_Password->text(), "pässwörd 1");
  EXPECT_EQ(panel->input_Password->textComponent->text, "**********");
  EXPECT_FALSE(engine::Input::textInputActive());

  Play("tapobject btn_login\n");
  ASSERT_TRUE(RunUntil([] { return FB().IsEmailLinked(); }, 10));
  ASSERT_TRUE(RunUntil([] { return !PanelOpen("UIPanel_EmailLogin"); }, 5));
  EXPECT_EQ(SaveUtils::GetString(UIPanel_EmailLogin::kLastEmail, ""), "ann.lee+kastel_1-x@mail.example.org");
  auto* account = OpenPanel<UIPanel_AccountLogin>("UIPanel_AccountLogin");
  ASSERT_TRUE(account);
  EXPECT_NE(account->lbl_Email->text.find(GameTerms::Get("Obj/Chain/SignSuccessButton")), std::string::npos)
      << account->lbl_Email->text;
  // The long "address(linked)" label is drawn, whole lines inside its box, not left out.
  const engine::TextLayout& drawn = account->lbl_Email->DrawnLayout();
  ASSERT_FALSE(drawn.glyphs.empty()) << "the linked button draws no label";
  engine::Rect box = account->lbl_Email->rectTransform()->rect();
  for (const engine::PlacedGlyph& g : drawn.glyphs) {
    EXPECT_GE(g.y, -0.5f);
    EXPECT_LE(g.y + drawn.lineHeight, box.height + 0.5f);
    EXPECT_LE(g.x + g.w, box.width + 0.5f);
  }

  // The stand-in tied that address to this account.
  EXPECT_EQ(native::StandIn::Current()->accounts().DisplayName(native::Accounts::kPassword),
            "ann.lee+kastel_1-x@mail.example.org");
}

}  // namespace
}  // namespace kastel::test
