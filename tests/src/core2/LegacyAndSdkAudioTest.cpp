/*
 * Drives the game's older music manager and the SDK audio classes inside an engine that is stepped
 * by hand. Time moves only through Advance, RunFrames and RunUntil, so each check of a fade or a
 * throttle reads the state left by the steps before it and the order of the calls matters. The
 * first fixture builds one music manager over copied clips; the second builds its objects per test
 * and resets the static audio state they share. The last two tests reuse that second fixture for
 * skeleton copying and for configuration read from resources.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "AssetFixture.h"
#include "core/AssetLoaderService.h"
#include "core/AudioButtonComponent.h"
#include "core/AudioController.h"
#include "core/AudioService.h"
#include "core/SkeletonExtension.h"
#include "core/SoundManager.h"
#include "core/TorvelCnfManager.h"
#include "engine/Time.h"
#include "engine/ui/Selectable.h"

using torvel::game::SoundManager;
namespace fs = std::filesystem;

class LegacyAudioTest : public AssetFixture {
 protected:
  void SetUp() override {
    // The base fixture goes first because the copies land in its folder. copy_file without options
    // throws if the target exists, so a name can be copied only once per folder.
    AssetFixture::SetUp();
    // Built-in music pieces: a copy of one shipped tone under several names.
    std::string tone = std::string(KASTEL_TESTS_DIR) + "/../assets/audio/sfx/Button.wav";
    std::string music = std::string(KASTEL_TESTS_DIR) + "/../assets/audio/bgm/home.wav";
    fs::copy_file(tone, dir.path() + "/resources/Musics/Extra Moves Ver 1.wav");
    fs::copy_file(music, dir.path() + "/resources/Musics/Theme.wav");
    auto* go = engine::GameObject::Create("SoundManager");
    sm = go->AddComponent<SoundManager>();
    sm->bgMusic = go->AddComponent<engine::AudioSource>();
    sm->bgMusic->playOnAwake = false;
    // With a one-second fade the volume equals the seconds elapsed, which the fade checks rely on.
    sm->fadeInOutTimeMax = 1.0f;
  }
  SoundManager* sm = nullptr;
};

// The lookup cuts the folder only together with a .wav ending: "some/folder/Theme.wav" becomes
// "Theme" and is found, while "some/folder/Theme" is looked up whole and misses.
TEST_F(LegacyAudioTest, MusicClipNames) {
  EXPECT_TRUE(SoundManager::LoadMusicClip("some/folder/Theme.wav")) << "folders and extension dropped";
  EXPECT_TRUE(SoundManager::LoadMusicClip("Theme"));
  EXPECT_FALSE(SoundManager::LoadMusicClip("some/folder/Theme")) << "without .wav the whole name is used";
  EXPECT_FALSE(SoundManager::LoadMusicClip(""));
  EXPECT_FALSE(SoundManager::LoadMusicClip("Missing.wav"));
}

TEST_F(LegacyAudioTest, FadesInAndOutAndResumes) {
  sm->PlayBGMusic("Theme", true, true);
  EXPECT_TRUE(sm->bgMusic->isPlaying());
  EXPECT_EQ(sm->bgMusic->volume(), 0.0f);
  // Half of the fade gives a volume near 0.5; the tolerance covers the size of a frame step. The
  // next 0.6 s bring the total to 1.1 s, past the end, where the volume must be exactly 1.
  Advance(0.5);
  EXPECT_NEAR(sm->bgMusic->volume(), 0.5f, 0.05f);
  Advance(0.6);
  EXPECT_EQ(sm->bgMusic->volume(), 1.0f);
  EXPECT_FALSE(sm->fadeInning);

  // The same piece while it plays: only the loop flag changes.
  sm->PlayBGMusic("Theme", false, true);
  EXPECT_FALSE(sm->fadeInning);
  EXPECT_FALSE(sm->bgMusic->loop());
  EXPECT_EQ(sm->bgMusic->volume(), 1.0f);
  sm->PlayBGMusic("Theme", true, true);

  // Stopping only starts a fade-out, so half a second later it is still under way.
  sm->StopBGMusic();
  Advance(0.5);
  EXPECT_TRUE(sm->fadeOuting);
  sm->PlayBGMusic("Theme", true, true);
  EXPECT_FALSE(sm->fadeOuting) << "playing the piece again cancels the fade-out";
  // The restarted piece begins again from silence and not from the half-faded volume, so it needs
  // a full second to get back to 1.
  EXPECT_EQ(sm->bgMusic->volume(), 0.0f);
  Advance(1.1);
  EXPECT_EQ(sm->bgMusic->volume(), 1.0f);

  // Switching music off also fades, hence the wait before isPlaying is read. Switching it on
  // restarts the remembered piece within the call, with no frame in between.
  sm->OnMusicChanged(false);
  Advance(1.1);
  EXPECT_FALSE(sm->bgMusic->isPlaying());
  EXPECT_EQ(sm->GetBGVol(), 0.0f);
  sm->OnMusicChanged(true);
  EXPECT_TRUE(sm->bgMusic->isPlaying());
  EXPECT_EQ(sm->bgMusicName, "Theme");
}

TEST_F(LegacyAudioTest, OrderedPiecesAndTheThrottle) {
  // Guards the next check: if the clock had already passed 0.1 s, the first call would be
  // accepted.
  ASSERT_LT(engine::Time::time, 0.1f);
  EXPECT_FALSE(sm->SetStartTime(7)) << "a new id in the first 0.1 s of the run";
  Advance(0.2);
  // Accepting an id starts its waiting time. The immediate repeat is refused, and 0.15 s later the
  // same id passes again.
  EXPECT_TRUE(sm->SetStartTime(7));
  EXPECT_FALSE(sm->SetStartTime(7));
  Advance(0.15);
  EXPECT_TRUE(sm->SetStartTime(7));

  sm->PlayLevelContinue();
  RunFrames(1);
  EXPECT_EQ(sm->bgMusicName, "Extra Moves Ver 1");
  EXPECT_FALSE(sm->bgMusic->loop());
  // The piece does not loop, so waiting for its length plus 0.1 s lets it end and the follow-up
  // run. That step clears the name and the clip and turns looping back on.
  Advance(sm->bgMusic->clip()->length() + 0.1);
  EXPECT_EQ(sm->bgMusicName, "") << "the level music has no name: nothing plays";
  EXPECT_EQ(sm->bgMusic->clip(), nullptr);
  EXPECT_TRUE(sm->bgMusic->loop());

  EXPECT_EQ(SoundManager::COMBOS().size(), 11u);
  EXPECT_EQ(SoundManager::COMBOS().at("small_4"), "VO-Great Job");
  EXPECT_EQ(SoundManager::toyTrainForwardName(), "Train_Forward");
  SoundManager::InitInstance();
  // The component made in SetUp does not count as the shared instance, so the tests reach it
  // through sm.
  EXPECT_EQ(SoundManager::Instance(), nullptr) << "no SoundManager asset ships";
}

class SdkAudioTest : public AssetFixture {
 protected:
  // These statics outlive a test. Without the reset the next one could start with sound switched
  // on, a configuration already loaded or a pointer to an old controller.
  void TearDown() override {
    Torvel::Audio::AudioModel::IsSoundActive = false;
    Torvel::Audio::AudioModel::audioSoundConfigCollection.reset();
    Torvel::Audio::AudioService::audioController = nullptr;
    AssetFixture::TearDown();
  }
};

TEST_F(SdkAudioTest, KeysAreNormalised) {
  using D = Torvel::Audio::AudioSoundSerializableDictionary;
  struct Case {
    const char* in;
    const char* out;
  };
  // Spaces go wherever they stand, but tabs and line breaks only at the ends: "\tBigCoin\n" is
  // trimmed, while "Big\tCoin" keeps its tab.
  for (Case c :
       {Case{" Big Coin ", "BigCoin"}, Case{"\tBigCoin\n", "BigCoin"}, Case{"Big\tCoin", "Big\tCoin"}, Case{"", ""}}) {
    EXPECT_EQ(D::NormalizeKey(c.in), c.out) << c.in;
  }
  D d;
  auto clip = engine::AudioClip::CreateSilent("coin", 1);
  // Keys and values pair by position. " coin" and "co in " both become "coin", first with null and
  // then with the clip, and "extra" has no partner, so one entry remains.
  d.keys = {" coin", "co in ", "extra"};
  d.values = {nullptr, clip};
  d.OnAfterDeserialize();
  EXPECT_EQ(d.Count(), 1) << "the extra key has no clip; a later duplicate replaces the earlier";
  EXPECT_EQ(d["coin"], clip);
  d.Set("", clip);
  d.OnBeforeSerialize();
  EXPECT_EQ(d.keys, (std::vector<std::string>{"coin"})) << "an empty key moves to its clip's name";
  // Add refuses a key that is taken after normalising, here "coin", whereas loading lets the later
  // duplicate win.
  EXPECT_THROW(d.Add("c oin", clip), std::exception);

  Torvel::Audio::AudioSoundConfigScriptable config;
  // The second call adds nothing, since the empty key is already there: the count of 2 is one
  // empty entry plus "real".
  config.AddEmptySound();
  config.AddEmptySound();
  config.SoundConfiguration().Add("real", clip);
  EXPECT_EQ(config.SoundConfiguration().Count(), 2);
  config.RemoveEmptySound();
  EXPECT_EQ(config.SoundConfiguration().Keys(), (std::vector<std::string>{"real"}));
}

TEST_F(SdkAudioTest, ClickPlaysNothingWhileTheServiceIsOff) {
  // The key has no clip, so the test can watch the configuration being loaded without needing a
  // sound.
  Write("resources/AudioSoundConfigScriptable.json", R"({"keys": ["x"], "values": []})");
  auto* go = engine::GameObject::Create("btn", true);
  auto* button = go->AddComponent<engine::Button>();
  auto* comp = go->AddComponent<Torvel::Audio::AudioButtonComponent>();
  comp->soundName = "x";
  // Adding the component is enough to attach its click listener. The button is added first, and
  // disabling the component detaches the listener again.
  EXPECT_EQ(button->onClick.GetListenerCount(), 1);
  button->onClick.Invoke();
  EXPECT_FALSE(Torvel::Audio::AudioModel::audioSoundConfigCollection) << "nothing is loaded";
  Torvel::Audio::AudioModel::IsSoundActive = true;
  button->onClick.Invoke();
  EXPECT_TRUE(Torvel::Audio::AudioModel::audioSoundConfigCollection) << "switched on, the first click loads";
  comp->set_enabled(false);
  EXPECT_EQ(button->onClick.GetListenerCount(), 0);
}

TEST_F(SdkAudioTest, ControllerChannelsAndMusicSwitch) {
  auto* go = engine::GameObject::Create("audio");
  auto* c = go->AddComponent<Torvel::Audio::AudioController>();
  // The channels are ready only after initialisation, which takes some frames.
  ASSERT_TRUE(RunUntil([&] { return c->IsInitSuccess(); }, 2));
  EXPECT_EQ(c->soundChannels.size(), 3u);
  EXPECT_EQ(c->musicChannels.size(), 2u);
  EXPECT_FLOAT_EQ(c->musicChannels[0]->volume(), 0.28f);
  EXPECT_FLOAT_EQ(c->soundChannels[2]->volume(), 0.2f);

  // A loaded clip is given back only when another clip replaces it.
  auto tone = Torvel::Addressable::AssetLoaderService::LoadAssetFromKey<engine::AudioClip>("Tone");
  ASSERT_TRUE(tone);
  auto& table = Torvel::Addressable::AssetLoaderService::addressableHandleCache();
  // The repeat keeps the clip's entry in the handle table, because the clip replaced is the same
  // one. Playing "other" is what removes it.
  c->PlayMusic(tone);
  c->PlayMusic(tone);
  EXPECT_EQ(table.count("Tone"), 1u);
  c->PlayMusic(engine::AudioClip::CreateSilent("other", 5));
  EXPECT_EQ(table.count("Tone"), 0u);
  // PlayMusic moves to the other of the two channels on each call. Starting from 0 makes the next
  // calls land on 1, then 0, then 1.
  c->usedMusicChannelIndex = 0;
  c->StopMusic();

  auto clipA = engine::AudioClip::CreateSilent("A", 5), clipB = engine::AudioClip::CreateSilent("B", 5);
  c->PlayMusic(clipA);
  EXPECT_EQ(c->usedMusicChannelIndex, 1);
  EXPECT_EQ(c->musicChannels[1]->clip(), clipA);
  EXPECT_TRUE(c->musicChannels[1]->isPlaying());
  // Even the same clip changes channel, and the channel left behind gives up its clip.
  c->PlayMusic(clipA);
  EXPECT_EQ(c->usedMusicChannelIndex, 0);
  EXPECT_EQ(c->musicChannels[0]->clip(), clipA);
  EXPECT_EQ(c->musicChannels[1]->clip(), nullptr);
  c->PauseMusic();
  // While music is paused a new clip is still put on the next channel, but it is not started.
  c->PlayMusic(clipB);
  EXPECT_EQ(c->musicChannels[1]->clip(), clipB);
  EXPECT_FALSE(c->musicChannels[1]->isPlaying()) << "paused music waits";
  c->ResumeMusic();
  EXPECT_FALSE(c->isMusicPausing);

  Torvel::Audio::AudioSoundConfigScriptable config;
  config.SoundConfiguration().Add("ding", clipA);
  c->SetConfiguration(config);
  c->PlaySound("ding");
  // An unknown name is passed over without an error.
  c->PlaySound("nothing");
  c->StopMusic();
  for (auto& m : c->musicChannels) EXPECT_EQ(m->clip(), nullptr);
}

TEST_F(SdkAudioTest, SkeletonCopiesBetweenViews) {
  auto data = std::make_shared<engine::anim::SkeletonData>();
  data->animations = {{"idle", 1.0f}, {"jump", 0.5f}};
  data->skins = {"default", "red"};
  auto* w = engine::GameObject::Create("world");
  auto* world = w->AddComponent<engine::anim::SkeletonWorldView>();
  world->skeletonDataAsset = data;
  world->Initialize(true);
  // Played without looping on purpose, so that the looping track found on the copy can only come
  // from the copying itself.
  world->animationState()->SetAnimation(0, "jump", false);
  world->skeleton()->SetSkin("red");
  auto* u = engine::GameObject::Create("ui", true);
  auto* ui = u->AddComponent<engine::anim::SkeletonUIView>();
  // The UI view was given no data and not initialised here; the copy must leave it with data, a
  // skeleton and an animation state.
  SkeletonExtension::CopyDataFrom(ui, world);
  EXPECT_EQ(ui->skeletonDataAsset, data);
  EXPECT_EQ(ui->initialSkinName, "red");
  EXPECT_EQ(ui->startingAnimation, "jump");
  ASSERT_NE(ui->animationState()->GetCurrent(0), nullptr);
  EXPECT_EQ(ui->animationState()->GetCurrent(0)->animationName, "jump");
  EXPECT_TRUE(ui->animationState()->GetCurrent(0)->loop) << "the copy loops";
  EXPECT_EQ(ui->skeleton()->skinName(), "red");

  // Back the other way, from a UI view with no track: nothing plays and nothing breaks.
  ui->animationState()->ClearTracks();
  SkeletonExtension::CopyDataFrom(world, ui);
  EXPECT_FALSE(world->animationState()->HasAnyTrack());
  EXPECT_EQ(world->skeleton()->skinName(), "red");
}

TEST_F(SdkAudioTest, TorvelConfigFromBuiltInResources) {
  EXPECT_EQ(TorvelCore::TorvelCnfManager::DataKey(), "TORVELData/TorvelCnfData.asset");
  // The file has to be in place before the manager is first asked for. Its name is the data key
  // with ".json" added.
  Write("resources/TORVELData/TorvelCnfData.asset.json",
        R"({"cnfShop": [{"count": 100, "cost": 0.99, "off": 10}], "cnfLevelAwards": [{"level": 3, "type": 3,
            "propCount": 1, "coinCount": 50}], "cnfLevelChapter": [5, 10]})");
  auto* m = TorvelCore::TorvelCnfManager::Instance();
  ASSERT_TRUE(m->mConfigData);
  ASSERT_EQ(m->getShopGoldData().size(), 1u);
  EXPECT_FLOAT_EQ(m->getShopGoldData()[0].cost, 0.99f);
  ASSERT_EQ(m->getLevelAwards().size(), 1u);
  // The number 3 in the file's "type" member reads as the ColorBomb value.
  EXPECT_EQ(m->getLevelAwards()[0].type, TorvelCore::CnfPropType::ColorBomb);
  EXPECT_EQ(m->getLevelChapter(), (std::vector<int32_t>{5, 10}));
}
