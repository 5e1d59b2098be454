#include "ShellTestSupport.h"
#include "shell/Page_Play.h"
#include "shell/TopResourceManager.h"
#include "shell/UI_MainMenu.h"
#include "ui/HVPageView.h"
#include "ui/UISystem.h"

namespace kastel::test {
namespace {

class MainMenuTest : public ShellTest {};

TEST_F(MainMenuTest, BootsToThePlayPageWithLiveCounters) {
  ASSERT_TRUE(Boot());
  RunFrames(40);
  UI_MainMenu* menu = UI_MainMenu::Instance();
  ASSERT_NE(menu, nullptr);
  ASSERT_NE(menu->PageView(), nullptr);
  EXPECT_EQ(menu->PageView()->Pages.size(), 5u);
  EXPECT_EQ(menu->PageView()->CurrentPage(), 2);
  ASSERT_NE(menu->pagePlay, nullptr);
  ASSERT_NE(TopResourceManager::Instance(), nullptr);
  EXPECT_EQ(TextOf(TopResourceManager::Instance()->gO_Coin->transform(), "lbl_Count"), "100");
  for (auto& e : errors_)
    if (e.find("Data not exist") == std::string::npos) ADD_FAILURE() << e;
}

}  // namespace
}  // namespace kastel::test
