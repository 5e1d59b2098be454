#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../game/GameTestSupport.h"
#include "core/GameTerms.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ScriptPlayer.h"
#include "engine/ui/UI.h"
#include "game/Currencies.h"
#include "native/RedemptionCodes.h"
#include "native/StandIn.h"
#include "promo/RewardCodeSystem.h"
#include "sdk/SaveUtils.h"
#include "shell/cloud/AccountPanels.h"

namespace kastel::test {
namespace {

using R = RewardCodeSystem::RewardCodeResult;

// A reply with the expected result and packs. Packs are compared as their text: name, count,
// source, then the target if there is one, so 5 coins for "t" read "coins,5,CDKey,t".
struct ReplyCase {
  const char* reply;
  R result;
  std::vector<std::string> packs;
};

TEST(RewardCodeRepliesTest, RepliesReadIntoAResultAndGifts) {
  // Both data and the gift list inside it may come as JSON or as a string holding JSON, and a
  // count may be a string of digits. Gifts with a fraction, no name or an empty one are skipped
  // singly, but an entry that isn't an object makes the reply an Error. An empty or absent list is
  // Fail_Others, unlike a list whose entries were all skipped. "null" is Fail_Others too, while an
  // array or broken text is an Error.
  const std::vector<ReplyCase> cases = {
      {R"({"result":"ok","data":{"gift":[{"name":"gems","num":50,"target":""},{"name":"coins","num":"5",)"
       R"("target":"t"}]}})",
       R::Success,
       {"gems,50,CDKey", "coins,5,CDKey,t"}},
      {R"({"result":"ok","data":"{\"gift\":\"[{\\\"name\\\":\\\"gems\\\",\\\"num\\\":3}]\"}"})",
       R::Success,
       {"gems,3,CDKey"}},
      {R"({"result":"ok","data":{"gift":[{"name":"gems","num":2.5},{"name":"","num":1},{"num":4},{"name":"x",)"
       R"("num":7}]}})",
       R::Success,
       {"x,7,CDKey"}},
      // The server took the code but nothing in it is usable: a success that grants nothing.
      {R"({"result":"ok","data":{"gift":[{"name":"gems","num":0}]}})", R::Success, {}},
      // Counts from outside are bounded as mail is.
      {R"({"result":"ok","data":{"gift":[{"name":"gems","num":2147483647},{"name":"coins","num":"40"}]}})",
       R::Success,
       {"gems,99999999,CDKey", "coins,40,CDKey"}},
      {R"({"result":"ok","data":{"gift":[]}})", R::Fail_Others, {}},
      {R"({"result":"ok","data":{}})", R::Fail_Others, {}},
      {R"({"result":"ok"})", R::Fail_Others, {}},
      {R"({"result":"ok","data":"not json"})", R::Error, {}},
      {R"({"result":"ok","data":{"gift":["gems"]}})", R::Error, {}},
      {R"({"result":"error","code":"claimed"})", R::Fail_Claimed, {}},
      {R"({"result":"error","code":"max_limit"})", R::Fail_MaxLimit, {}},
      {R"({"result":"error","code":"expired"})", R::Fail_Expired, {}},
      {R"({"result":"error","code":"not_started"})", R::Fail_Not_Started, {}},
      {R"({"result":"error","code":"banned"})", R::Fail_Not_Exists, {}},
      {R"({"result":"error"})", R::Fail_Others, {}},
      {R"({"result":"maybe"})", R::Fail_Others, {}},
      {R"({"data":{}})", R::Fail_Others, {}},
      {"null", R::Fail_Others, {}},
      {"[1]", R::Error, {}},
      {"{", R::Error, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    // Starts out null on purpose: the parser has to create the container on every path, failures
    // included, and mark its source as CDKey, so a caller can read it whatever the result.
    std::shared_ptr<RewardPackContainer> container;
    EXPECT_EQ(RewardCodeSystem::ParseRewardCode(c.reply, container), c.result);
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->Source.value_or(""), "CDKey");
    std::vector<std::string> packs;
    for (auto& p : container->Rewards()) packs.push_back(p->ToString());
    EXPECT_EQ(packs, c.packs);
  }
}

TEST(RewardCodeRepliesTest, EveryRefusalHasItsBody) {
  EXPECT_EQ(UIPanel_RewardCode::FailBodyKey(R::Fail_Claimed), "Obj/Redemption_Code/NotTip4");
  EXPECT_EQ(UIPanel_RewardCode::FailBodyKey(R::Fail_MaxLimit), "Obj/Redemption_Code/NotTip3");
  EXPECT_EQ(UIPanel_RewardCode::FailBodyKey(R::Fail_Expired), "Obj/Redemption_Code/NotTip1");
  EXPECT_EQ(UIPanel_RewardCode::FailBodyKey(R::Fail_Not_Started), "Obj/Redemption_Code/NotTip2");
  // These three have no text of their own and share the general one.
  for (R r : {R::Fail_Not_Exists, R::Fail_Others, R::Error})
    EXPECT_EQ(UIPanel_RewardCode::FailBodyKey(r), "Obj/Redemption_Code/NotTip");
}

class RewardCodePanelTest : public BootedGameTest {
 protected:
  // Loads the script, hands it to the UI and runs the game until the script is done or the limit
  // of 30 is reached. A step that found nothing to act on ends up in errors(), and the first of
  // them becomes the failure text. A failed ASSERT returns from this helper only, and the calling
  // test goes on.
  void Play(const std::string& script) {
    auto player = std::make_unique<engine::ScriptPlayer>();
    std::string error;
    ASSERT_TRUE(player->LoadText(script, error)) << error;
    engine::UI::PlayScript(std::move(player));
    ASSERT_TRUE(RunUntil([] { return !engine::UI::script() || engine::UI::script()->done(); }, 30));
    ASSERT_TRUE(engine::UI::script()->errors().empty()) << engine::UI::script()->errors().front();
  }
  // Null while no tip is on screen, which the tests use to tell a refusal from a quiet success.
  UIPanel_LoginTip* Tip() { return Shown<UIPanel_LoginTip>("UIPanel_LoginTip"); }
};

// The settings page that leads here is not built: the panel is opened as that page would open it,
// and everything after is the player's taps and typing.
TEST_F(RewardCodePanelTest, ACodeGrantsOnceAndASecondTryIsRefused) {
  ASSERT_TRUE(BootGame());
  // Lets the panels that come up at start go away first, so that the taps below reach the code
  // panel.
  RunUntil([] { return !UISystem::Instance()->HasUI(); }, 30);
  auto* panel = Open<UIPanel_RewardCode>(std::make_shared<UIPanelDataBase>("UIPanel_RewardCode", UIShowLayer::Popup));
  ASSERT_NE(panel, nullptr);
  int32_t gems = Currencies::Gems(), coins = Currencies::Coins();
  Play("tapobject btn_ok\nwait 0.5\n");  // nothing typed: nothing sent
  EXPECT_FALSE(panel->waiting);
  std::filesystem::create_directories("promo-shots");
  // The second tap on btn_ok follows the first directly, while the answer may still be on its way.
  // The gifts must come once all the same: 50 gems, not 100.
  Play(
      "tapobject _inputField\ntype WELCOME\nscreenshot promo-shots/code-typed.png\ntapobject btn_ok\ntapobject "
      "btn_ok\nwait 2\n");
  EXPECT_EQ(Currencies::Gems(), gems + 50);
  EXPECT_EQ(Currencies::Coins(), coins + 500);
  // Reads the save store rather than the running balance, so a credit that was never saved would
  // show here.
  EXPECT_EQ(SaveUtils::GetInt("Currency_Gems", 0), gems + 50) << "credited and saved when the answer came";
  EXPECT_EQ(Shown<UIPanel_RewardCode>("UIPanel_RewardCode"), nullptr) << "a success closes the panel";

  panel = Open<UIPanel_RewardCode>(std::make_shared<UIPanelDataBase>("UIPanel_RewardCode", UIShowLayer::Popup));
  ASSERT_NE(panel, nullptr);
  // The same code in the same game is answered as claimed, and NotTip4 is the body FailBodyKey
  // gives for that.
  Play("tapobject _inputField\ntype WELCOME\ntapobject btn_ok\nwait 2\nscreenshot promo-shots/code-claimed.png\n");
  ASSERT_NE(Tip(), nullptr);
  EXPECT_EQ(Tip()->lbl_Body->text, GameTerms::Get("Obj/Redemption_Code/NotTip4"));
  EXPECT_EQ(Currencies::Gems(), gems + 50);
  EXPECT_NE(Shown<UIPanel_RewardCode>("UIPanel_RewardCode"), nullptr) << "a refusal leaves the panel open";
}

// A code the server takes whose gifts the game can't grant (a store filled by hand, past the
// operator's checks): the panel closes as for any success, nothing is granted, and no tip says the
// code didn't work while its use is gone.
TEST_F(RewardCodePanelTest, ACodeWithoutAGrantableGiftClosesThePanelAndGrantsNothing) {
  ASSERT_TRUE(BootGame());
  RunUntil([] { return !UISystem::Instance()->HasUI(); }, 30);
  // Two ways to end up with nothing. The parser doesn't check names, as the gift "x" in the reply
  // table shows, so NoSuchThing gets through it and is only found useless when granted. The zero
  // count is already dropped while parsing.
  struct Case {
    const char* code;
    nlohmann::json gifts;
  } cases[] = {
      {"ODD-NAME", nlohmann::json::array({{{"name", "NoSuchThing"}, {"num", 5}}})},
      {"ZERO-GEMS", nlohmann::json::array({{{"name", "gems"}, {"num", 0}}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    std::string why;
    ASSERT_TRUE(native::RedemptionCodes::Add(native::StandIn::Current()->cloud(), {c.code, c.gifts, 0, 0, 0, 1}, why))
        << why;
    const int32_t gems = Currencies::Gems(), coins = Currencies::Coins();
    auto* panel = Open<UIPanel_RewardCode>(std::make_shared<UIPanelDataBase>("UIPanel_RewardCode", UIShowLayer::Popup));
    ASSERT_NE(panel, nullptr);
    Play(std::string("tapobject _inputField\ntype ") + c.code + "\ntapobject btn_ok\nwait 2\n");
    EXPECT_EQ(Shown<UIPanel_RewardCode>("UIPanel_RewardCode"), nullptr) << "the server took the code: the panel closes";
    EXPECT_EQ(Tip(), nullptr);
    EXPECT_EQ(Currencies::Gems(), gems);
    EXPECT_EQ(Currencies::Coins(), coins);
  }
}

}  // namespace
}  // namespace kastel::test
