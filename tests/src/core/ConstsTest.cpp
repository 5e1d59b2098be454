/*
 * Pins constants to literal values, chiefly strings that cannot be guessed from the constant's
 * name, so that changing one by accident fails here.
 */
#include <gtest/gtest.h>

#include "core/Consts.h"

namespace {

TEST(ConstsTest, KeysWhoseValueDiffersFromTheirName) {
  EXPECT_EQ(Consts::UI_StoreItemBG, "ItemBG_Storage");
  // Aliases are compared with each other, so the literal is stated once and both names must move
  // together.
  EXPECT_EQ(Consts::UI_StoreItemBGPrefabName, Consts::UI_StoreItemBG);
  EXPECT_EQ(Consts::UI_ShowTask, "UIPanel_Task");
  EXPECT_EQ(Consts::UIPanel_Task, Consts::UI_ShowTask);
  EXPECT_EQ(Consts::UI_TopPopup, "UIPanel_TopPopup");
  EXPECT_EQ(Consts::SaveKey_Currency_Coins, "Currency_Coins");
  EXPECT_EQ(Consts::SaveKey_curLV, "SaveKey_curLV");
  EXPECT_EQ(Consts::SaveKey_FirestoreID, "last_firebase_id");
  EXPECT_EQ(Consts::AD_TodayTimes, "ADTodayTimes_");
  EXPECT_EQ(Consts::RefreshKey_ShowBottomAD, "refresh_showBottomAD");
  EXPECT_EQ(Consts::DefaultHeight, 2160.0f);
  EXPECT_EQ(Consts::MaxRankReward, 50);
  EXPECT_EQ(Consts::RewardBoxStr.front(), "RewardGardenBox");
  EXPECT_EQ(Consts::RewardBoxStr.back(), "RewardPastaBox");
}

}  // namespace
