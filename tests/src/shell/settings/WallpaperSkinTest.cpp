// Wallpaper skins: the store's catalogue, unlock and order, a festival skin earned once, the cloud
// pair, and the chooser opened from the play page.
#include "SettingsTestSupport.h"
#include "core/GameTerms.h"
#include "engine/anim/Skeleton.h"
#include "game/SkinHooks.h"
#include "progress/TaskGoalsDefinition.h"
#include "progress/TaskGoalsManager.h"
#include "progress/branch/FestivalLinks.h"
#include "shell/Page_Play.h"
#include "shell/cloud/PlayerFirestoreData.h"
#include "shell/settings/ChooseSkinSystem.h"
#include "shell/settings/SkinPanels.h"
#include "ui/UI_Manager.h"

namespace kastel::test {
namespace {

using Strings = std::vector<std::string>;

class WallpaperSkinTest : public SettingsTest {
 protected:
  ChooseSkinSystem& skins() { return ChooseSkinSystem::Instance(); }
  // The order tables' chapter skins, swapped for a small table of three for the length of a test.
  void UseChapters(std::vector<std::pair<std::string, int32_t>> rows) {
    saved_ = TaskGoalsDefinition::UnlockSkinDic();
    TaskGoalsDefinition::UnlockSkinDic().Clear();
    for (auto& [name, level] : rows) TaskGoalsDefinition::UnlockSkinDic().Set(name, level);
    swapped_ = true;
  }
  void TearDown() override {
    if (swapped_) TaskGoalsDefinition::UnlockSkinDic() = saved_;
    SettingsTest::TearDown();
  }
  int CountRefreshes(const char* group) {
    engine::GameObject* listener = engine::GameObject::Create(std::string("listener-") + group);
    UI_Manager::RegisterRefreshEvent(
        listener, [this](const std::string&) { ++refreshes; }, group);
    return 0;
  }
  int refreshes = 0;

 private:
  OrderedDict<int32_t> saved_;
  bool swapped_ = false;
};

TEST_F(WallpaperSkinTest, UnlockFollowsTheLevelIndexAndEarnedFestivalSkins) {
  ASSERT_TRUE(Boot());
  // A new player wears the first skin and has no festival list stored.
  EXPECT_EQ(skins().curSkinName, "cj00_SkeletonData");
  EXPECT_FALSE(SaveUtils::HasKey("ChooseFestivalSkin"));
  UseChapters({{"cj00_SkeletonData", 0}, {"Chapter1_Castle", 15}, {"Chapter2_Castle", 30}});
  auto* goals = TaskGoalsManager::Instance();
  struct Case {
    int32_t level;
    bool complete;
    Strings earned;
    Strings unlocked;
  } cases[] = {
      {1, false, {}, {"cj00_SkeletonData"}},
      {16, false, {}, {"cj00_SkeletonData", "Chapter1_Castle"}},
      {30, false, {}, {"cj00_SkeletonData", "Chapter1_Castle"}},
      {30, true, {}, {"cj00_SkeletonData", "Chapter1_Castle", "Chapter2_Castle"}},
      // Earned festival skins count in table order, whatever order they were earned in.
      {1,
       false,
       {"gejdc_SkeletonData", "halloween_Spine"},
       {"cj00_SkeletonData", "halloween_Spine", "gejdc_SkeletonData"}},
  };
  for (const Case& c : cases) {
    goals->curLevelIndex = c.level;
    goals->IsCompleteAllChapter = c.complete;
    skins().saveFestivalSkin = c.earned;
    EXPECT_EQ(skins().ReturnUnLockSkinList(), c.unlocked) << c.level << (c.complete ? " complete" : "");
  }
  // Every festival skin counts once it is earned.
  for (const auto& f : ChooseSkinSystem::FestivalTable()) {
    skins().saveFestivalSkin = {f.skin};
    Strings u = skins().ReturnUnLockSkinList();
    EXPECT_NE(std::find(u.begin(), u.end(), f.skin), u.end()) << f.skin;
  }
}

TEST_F(WallpaperSkinTest, AnOpenFestivalListsItsSkinLockedAndAClosedOneDropsIt) {
  ASSERT_TRUE(Boot());
  UseChapters({{"cj00_SkeletonData", 0}});
  bool open = true;
  FestivalLinks::Get().isFestivalOpen = [&open](int32_t board) { return open && board == 9; };
  EXPECT_EQ(skins().ReturnAllSkinList(), (Strings{"cj00_SkeletonData", "christmas_Spine"}));
  EXPECT_EQ(skins().ReturnGetSkinTypeByName("christmas_Spine"), getSkinType::ChristmasParty);
  EXPECT_EQ(skins().ReturnUnLockSkinList(), (Strings{"cj00_SkeletonData"}));
  open = false;
  EXPECT_EQ(skins().ReturnAllSkinList(), (Strings{"cj00_SkeletonData"}));
  EXPECT_EQ(skins().ReturnGetSkinTypeByName("christmas_Spine"), getSkinType::None);
  FestivalLinks::Get().isFestivalOpen = nullptr;
}

TEST_F(WallpaperSkinTest, AFestivalSkinIsEarnedOnceAndBecomesTheWallpaper) {
  ASSERT_TRUE(Boot());
  CountRefreshes("page_Play_RefreshBackground");
  // The festival's reward claim grants through the store's door.
  SkinHooks::Get().setFestivalSkin(8);
  EXPECT_EQ(skins().curSkinName, "halloween_Spine");
  EXPECT_EQ(SaveUtils::GetString("SaveKey_ChooseSkin", ""), "halloween_Spine");
  EXPECT_EQ(SaveUtils::GetString("ChooseFestivalSkin", ""), R"(["halloween_Spine"])");
  EXPECT_EQ(refreshes, 1);
  EXPECT_TRUE(SkinHooks::Get().hasFestivalSkin(8));
  // The play page redrew its background with the new skin.
  auto* play = engine::FindObjectOfType<Page_Play>();
  ASSERT_TRUE(play);
  ASSERT_TRUE(play->mainViewSpine);
  EXPECT_EQ(play->mainViewSpine->name(), "halloween_Spine");

  // Again: only a save, no second entry, no redraw; the wallpaper chosen since stays.
  skins().SetSkinByName("cj00_SkeletonData");
  EXPECT_EQ(refreshes, 2);
  SkinHooks::Get().setFestivalSkin(8);
  EXPECT_EQ(skins().saveFestivalSkin, (Strings{"halloween_Spine"}));
  EXPECT_EQ(skins().curSkinName, "cj00_SkeletonData");
  EXPECT_EQ(refreshes, 2);
  EXPECT_EQ(SaveUtils::GetString("ChooseFestivalSkin", ""), R"(["halloween_Spine"])");
  // A daily event's kind has no skin; a name outside the catalogue changes nothing.
  SkinHooks::Get().setFestivalSkin(12);
  skins().SetSkinByName("no_such_skin");
  EXPECT_EQ(skins().curSkinName, "cj00_SkeletonData");
  EXPECT_EQ(refreshes, 2);
  // A chapter skin still locked may be set: being listed is enough.
  skins().SetSkinByName("Chapter3_Castle");
  EXPECT_EQ(SaveUtils::GetString("SaveKey_ChooseSkin", ""), "Chapter3_Castle");
}

// A restored cloud copy's wallpaper is on the play page at once, not from the next start.
TEST_F(WallpaperSkinTest, ARestoredCopyShowsItsWallpaperAtOnce) {
  ASSERT_TRUE(Boot());
  auto* play = engine::FindObjectOfType<Page_Play>();
  ASSERT_TRUE(play && play->mainViewSpine);
  ASSERT_EQ(play->mainViewSpine->name(), "cj00_SkeletonData");
  PlayerFirestoreData copy;
  copy.fields = PlayerFirestoreData::LocalDocument();
  copy.fields["chooseSkinDic"] = {{"curName", "halloween_Spine"}, {"festivalSkin", R"(["halloween_Spine"])"}};
  copy.FirestoreDataToLocalData();
  ASSERT_TRUE(play->mainViewSpine);
  EXPECT_EQ(play->mainViewSpine->name(), "halloween_Spine");
  EXPECT_EQ(SaveUtils::GetString("SaveKey_ChooseSkin", ""), "halloween_Spine");
}

TEST_F(WallpaperSkinTest, TheCloudPairReadsWholeOrNotAtAll) {
  ASSERT_TRUE(Boot());
  skins().SetFestivalSkin(24);
  auto out = skins().GetSaveDataToFirestore();
  EXPECT_EQ(out.dump(), R"({"curName":"gejdc_SkeletonData","festivalSkin":"[\"gejdc_SkeletonData\"]"})");
  // The document carries the pair.
  EXPECT_EQ(PlayerFirestoreData::LocalDocument()["chooseSkinDic"], out);

  using J = nlohmann::ordered_json;
  struct Case {
    const char* dic;
    bool throws;
    const char* cur;
    Strings festival;
  } cases[] = {
      // An empty list in the cloud keeps the local one.
      {R"({"curName":"cj00_SkeletonData","festivalSkin":"[]"})", false, "cj00_SkeletonData", {"gejdc_SkeletonData"}},
      {R"({"festivalSkin":"[\"halloween_Spine\",\"christmas_Spine\"]"})",
       false,
       "cj00_SkeletonData",
       {"halloween_Spine", "christmas_Spine"}},
      // Unreadable lists change nothing, the current skin included.
      {R"({"curName":"Chapter1_Castle","festivalSkin":"not a list"})",
       true,
       "cj00_SkeletonData",
       {"halloween_Spine", "christmas_Spine"}},
      {R"({"curName":"Chapter1_Castle","festivalSkin":"[1,2]"})",
       true,
       "cj00_SkeletonData",
       {"halloween_Spine", "christmas_Spine"}},
      {R"({})", false, "cj00_SkeletonData", {"halloween_Spine", "christmas_Spine"}},
  };
  for (const Case& c : cases) {
    bool threw = false;
    try {
      skins().SetSaveDataFromFirestore(J::parse(c.dic));
    } catch (const std::exception&) {
      threw = true;
    }
    EXPECT_EQ(threw, c.throws) << c.dic;
    EXPECT_EQ(skins().curSkinName, c.cur) << c.dic;
    EXPECT_EQ(skins().saveFestivalSkin, c.festival) << c.dic;
  }
  // A whole document whose list does not read is refused before anything local changes.
  std::string error;
  EXPECT_FALSE(
      PlayerFirestoreData::Parse(R"({"Experience":5,"chooseSkinDic":{"curName":"x","festivalSkin":"{"}})", error));
  EXPECT_NE(error.find("festivalSkin"), std::string::npos) << error;
  EXPECT_TRUE(PlayerFirestoreData::Parse(R"({"chooseSkinDic":{"curName":"x","festivalSkin":"[]"}})", error)) << error;
}

TEST_F(WallpaperSkinTest, TheChooserFromThePlayPageListsLocksSortsAndUses) {
  ASSERT_TRUE(Boot());
  UseChapters({{"cj00_SkeletonData", 0}, {"Chapter1_Castle", 15}, {"Chapter2_Castle", 30}});
  FestivalLinks::Get().isFestivalOpen = [](int32_t board) { return board == 9 || board == 10; };
  skins().SetFestivalSkin(8);
  Play("wait 3\ntapobject btn_ChooseSkin\nwait 1\n");
  auto* chooser = OpenPanel<UIPanel_ChooseSkin>("UIPanel_ChooseSkin");
  ASSERT_TRUE(chooser);
  EXPECT_EQ(chooser->Lbl_Title->text, GameTerms::Get("Obj/Wallpaper/Title"));
  // Unlocked in catalogue order, locked festival skins in reverse, then locked chapters.
  Strings order;
  for (auto& child : chooser->grid->children())
    if (auto* item = child->GetComponent<Item_ChooseSkin>()) order.push_back(item->skinName);
  EXPECT_EQ(order, (Strings{"cj00_SkeletonData", "halloween_Spine", "cjqrj_SkeletonData", "christmas_Spine",
                            "Chapter1_Castle", "Chapter2_Castle"}));
  auto cell = [&](const std::string& name) { return chooser->skinItemDic.Find(name)->get(); };
  Item_ChooseSkin* halloween = cell("halloween_Spine");
  EXPECT_TRUE(Active(halloween->t_InUse->transform()->parent()->gameObject()));
  EXPECT_FALSE(Active(halloween->btn_Use->gameObject()));
  Item_ChooseSkin* chapter = cell("Chapter1_Castle");
  EXPECT_FALSE(chapter->HasUnLock());
  EXPECT_EQ(chapter->t_UnLockAt->text, GameTerms::Format("Obj/Wallpaper/Btn2", "15"));
  EXPECT_TRUE(Active(chapter->unActiveBg));
  EXPECT_EQ(cell("christmas_Spine")->t_UnLockAt->text, GameTerms::Get("Obj/Wallpaper/Btn5"));
  // Each cell shows its skin's picture, playing "animation".
  RunFrames(5);
  ASSERT_TRUE(cell("cj00_SkeletonData")->skeleton);
  EXPECT_EQ(cell("cj00_SkeletonData")->skeleton->animationState()->GetCurrent(0)->animationName, "animation");

  // Using the first skin moves the in-use mark and redraws the play page.
  TapOn(cell("cj00_SkeletonData")->btn_Use->transform());
  EXPECT_EQ(skins().curSkinName, "cj00_SkeletonData");
  EXPECT_EQ(SaveUtils::GetString("SaveKey_ChooseSkin", ""), "cj00_SkeletonData");
  EXPECT_FALSE(Active(halloween->t_InUse->transform()->parent()->gameObject()));
  EXPECT_TRUE(Active(halloween->btn_Use->gameObject()));
  EXPECT_TRUE(Active(cell("cj00_SkeletonData")->t_InUse->transform()->parent()->gameObject()));
  FestivalLinks::Get().isFestivalOpen = nullptr;
  EXPECT_TRUE(RealErrors().empty()) << RealErrors().front();
}

TEST_F(WallpaperSkinTest, ThePreviewShowsTheFestivalsSkinOrTheThanksgivingOne) {
  ASSERT_TRUE(Boot());
  struct Case {
    int32_t type;
    const char* skin;
  } cases[] = {{9, "christmas_Spine"}, {26, "chunjie_SkeletonData"}, {3, "gejdc_SkeletonData"}};
  Play("wait 3\n");
  for (const Case& c : cases) {
    SkinHooks::Get().showPreviewSkin(c.type);
    ASSERT_TRUE(RunUntil([] { return OpenPanel<UIPanel_PreviewSkin>("UIPanel_PreviewSkin") != nullptr; }, 3));
    RunFrames(5);
    auto* preview = OpenPanel<UIPanel_PreviewSkin>("UIPanel_PreviewSkin");
    ASSERT_TRUE(preview && preview->mainViewSpine) << c.type;
    EXPECT_EQ(preview->mainViewSpine->name(), c.skin);
    TapOn(preview->btn_Close->transform());
    RunUntil([] { return !UISystem::Instance()->HasUIInShow(); }, 2);
    EXPECT_FALSE(OpenPanel<UIPanel_PreviewSkin>("UIPanel_PreviewSkin")) << c.type;
  }
}

}  // namespace
}  // namespace kastel::test
