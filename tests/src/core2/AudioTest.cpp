/*
 * Checks music and effect playback from the catalogue of sounds down to the audio sources. The
 * manager takes entries from the catalogue, obeys the player's two switches, and fades the music
 * sources, while effects end up in a pool of one-shot sources under a root that stays null until
 * the first one is needed. Many tests read that null root as proof that nothing was played. Time
 * moves only through Advance and RunFrames, so fades and clip ends are checked at chosen moments.
 */
#include <algorithm>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include "core/AudioManager.h"
#include "core/AudioSystem.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/assets/Assets.h"
#include "game/GameManager.h"
#include "harness/Harness.h"

using Torvel::Audio::AudioSystem;

class AudioTest : public kastel::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Only messages of type Error are kept, so a warning can neither satisfy Logged nor break a
    // check for an empty list.
    logSub = engine::Debug::logMessageReceived().Add([this](engine::LogType t, const std::string& m) {
      if (t == engine::LogType::Error) errors.push_back(m);
    });
  }
  // The player's switches come from the game manager's player data.
  PlayerData& Player() {
    auto* gm = GameManager::Instance();
    // Made on first use only, so later calls return the same object with its switches as the test
    // left them. Until the first call a test can run without player data.
    if (!gm->playerData) gm->playerData = std::make_unique<PlayerData>(0, 1);
    return *gm->playerData;
  }
  // Builds an entry whose clip is already in memory, so playing it needs no catalogue and no file.
  static AudioClipSO::Entry Entry(float volume, float seconds = 0.5f) {
    auto e = std::make_shared<AudioClipData>();
    e->audioClip = engine::AudioClip::CreateSilent("clip", seconds);
    e->volumn = volume;
    return e;
  }
  bool Logged(const std::string& m) const { return std::find(errors.begin(), errors.end(), m) != errors.end(); }
  std::vector<std::string> errors;
  // Declared after errors, so it is destroyed before the list its callback writes to.
  engine::Subscription logSub;
};

TEST_F(AudioTest, ShippedCatalogueHasEveryEntryWithASound) {
  AudioManager* am = AudioManager::Instance();
  ASSERT_NE(am, nullptr);
  auto& so = AudioManager::audioClipSO();
  ASSERT_TRUE(so) << "the shipped SO_AudioClip must load";
  // Nothing is read before it is played: a start reads only the sounds it plays.
  for (auto& [name, member] : AudioClipSO::SingleFields()) {
    ASSERT_TRUE(so.get()->*member) << name;
    // This check has to come before Clip(), which reads the sound.
    EXPECT_FALSE((so.get()->*member)->audioClip) << name << " was read at start";
    EXPECT_TRUE((so.get()->*member)->Clip()) << name;
  }
  ASSERT_FALSE(so->levelBgms.empty());
  ASSERT_GE(so->Composites.size(), 10u);
  for (auto& e : so->Composites) EXPECT_TRUE(e && e->Clip());
  EXPECT_TRUE(am->bgmAudioSource->loop());
  EXPECT_EQ(am->bgmAudioSource->volume(), 0.0f);
  EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(AudioTest, MissingEntriesAreLoggedAndSilent) {
  kastel::test::TempDir d;
  // Four kinds of gap are set up: Window_Open has no entry, Button names a key the catalogue
  // lacks, Get_Coins names a known key whose file is no sound, and the one composite names no clip
  // at all.
  std::ofstream(d.path() + "/so.json")
      << R"({"Button": {"clip": "nope"}, "Get_Coins": {"clip": "bad"}, "Composites": [{"volumn": 0.5}]})";
  std::ofstream(d.path() + "/bad.wav") << "not a sound";
  std::ofstream(d.path() + "/catalog.json") << R"({"entries": {"SO_AudioClip": {"type": "data", "path": "so.json"},
      "bad": {"type": "audio", "path": "bad.wav"}}})";
  engine::assets::Loader::SetAssetsFolder(d.path());
  AudioManager* am = AudioManager::Instance();
  auto& so = AudioManager::audioClipSO();
  ASSERT_TRUE(so);
  EXPECT_TRUE(Logged("SO_AudioClip: no entry Window_Open"));
  EXPECT_TRUE(Logged("SO_AudioClip: no sound for nope")) << "an unknown key is told at start";
  EXPECT_FALSE(Logged("SO_AudioClip: no sound for bad")) << "a file is read only when played";
  ASSERT_TRUE(so->Button);
  EXPECT_FALSE(so->Button->Clip());
  // With effects switched on, the silence below comes from the missing sounds and not from the
  // switch.
  Player().IsEffectOn = true;
  am->PlayEffect(so->Button);
  am->PlayEffect(so->Window_Open);
  am->PlayMergeSound(1);
  for (int i = 0; i < 2; ++i) am->PlayEffect(so->Get_Coins);
  EXPECT_EQ(std::count(errors.begin(), errors.end(), "SO_AudioClip: no sound for bad"), 1)
      << "an unreadable sound is told once, at its first play";
  EXPECT_EQ(AudioSystem::rootTran(), nullptr);
}

TEST_F(AudioTest, MissingCatalogueIsALoggedNoOp) {
  kastel::test::TempDir empty;
  engine::assets::Loader::SetAssetsFolder(empty.path());
  AudioManager* am = AudioManager::Instance();
  ASSERT_TRUE(AudioManager::audioClipSO()) << "an empty catalogue stands in";
  EXPECT_FALSE(AudioManager::audioClipSO()->Button);
  EXPECT_TRUE(Logged("AudioClipSO 无法找到！！！"));
  am->PlayEffect(AudioManager::audioClipSO()->Button);
  Player();
  am->PlayBGM();
  EXPECT_TRUE(Logged("bgm is null!"));
  am->PlayEffect(nullptr);
  am->PlayMergeSound(1);
  am->PlayInMergeBGM(true);
  am->ChangeActivePlayBGM();
  // A few frames give anything put off to a later frame the chance to make a source before the
  // checks.
  RunFrames(3);
  EXPECT_TRUE(AudioSystem::asPool().empty());
  EXPECT_EQ(AudioSystem::rootTran(), nullptr) << "no effect source was made";
  EXPECT_FALSE(am->bgmAudioSource->isPlaying());
}

TEST_F(AudioTest, MusicSwitchFadesToTheEntryVolume) {
  AudioManager* am = AudioManager::Instance();
  Player().IsMusicOn = false;
  // Five seconds of sound outlast the 2.6 seconds this test advances.
  auto music = Entry(0.8f, 5), accompaniment = Entry(0.3f, 5);
  am->PlayBGM(music, accompaniment);
  Advance(1.5);
  EXPECT_TRUE(am->bgmAudioSource->isPlaying());
  EXPECT_EQ(am->bgmAudioSource->volume(), 0.0f);
  EXPECT_EQ(am->accompanimentSource->volume(), 0.0f);
  Player().IsMusicOn = true;
  am->ChangeActivePlayBGM();
  // The fade is sampled twice after the switch: at 0.5 seconds the volume must lie between 0.05
  // and 0.8, and at 0.5 + 0.6 = 1.1 seconds it must have reached 0.8.
  Advance(0.5);
  EXPECT_GT(am->bgmAudioSource->volume(), 0.05f);
  EXPECT_LT(am->bgmAudioSource->volume(), 0.8f);
  Advance(0.6);
  EXPECT_FLOAT_EQ(am->bgmAudioSource->volume(), 0.8f);
  EXPECT_FLOAT_EQ(am->accompanimentSource->volume(), 0.8f) << "the accompaniment follows the music entry";
  Player().IsMusicOn = false;
  am->ChangeActivePlayBGM();
  // No time passes after the switch goes off, so the music must go silent at once and not fade.
  EXPECT_EQ(am->bgmAudioSource->volume(), 0.0f);
  EXPECT_EQ(am->accompanimentSource->volume(), 0.0f);
}

TEST_F(AudioTest, StopFadesOutAndChangeWaitsForIt) {
  AudioManager* am = AudioManager::Instance();
  Player();
  auto first = Entry(0.5f, 10), second = Entry(0.7f, 10);
  am->PlayBGM(first);
  Advance(1.2);
  am->ChangeBGM(second);
  EXPECT_TRUE(am->isBgmStopping);
  // The stop must still be running 0.9 seconds after the change was asked for and be over by 0.9 +
  // 0.4 = 1.3 seconds. Changing the fade length means moving both samples.
  Advance(0.9);
  EXPECT_EQ(am->currentBGMAudioData, first) << "the change waits for the stop";
  Advance(0.4);
  EXPECT_FALSE(am->isBgmStopping);
  EXPECT_EQ(am->currentBGMAudioData, second);
  EXPECT_EQ(am->bgmAudioSource->clip(), second->audioClip);
  EXPECT_TRUE(am->bgmAudioSource->isPlaying());
  am->PauseBGM();
  EXPECT_TRUE(am->pauseState);
  EXPECT_FALSE(am->bgmAudioSource->isPlaying());
  am->UnPauseBGM();
  EXPECT_FALSE(am->pauseState);
  EXPECT_TRUE(am->bgmAudioSource->isPlaying());
}

TEST_F(AudioTest, MergeSoundByLevelAndEffectSwitch) {
  AudioManager* am = AudioManager::Instance();
  auto& so = AudioManager::audioClipSO();
  ASSERT_TRUE(so);
  // This call has to come before the first use of Player(), which would create the missing data.
  am->PlayMergeSound(1);
  EXPECT_EQ(AudioSystem::rootTran(), nullptr) << "no player data: no effect";
  Player().IsEffectOn = false;
  am->PlayMergeSound(1);
  EXPECT_EQ(AudioSystem::rootTran(), nullptr);
  Player().IsEffectOn = true;
  // Levels count from 1, so level 1 plays Composites[0]. Zero, a negative level and one past the
  // end are tried; with ten entries the last of these would be 11.
  for (int level : {0, -3, static_cast<int>(so->Composites.size()) + 1}) am->PlayMergeSound(level);
  EXPECT_EQ(AudioSystem::rootTran(), nullptr) << "levels outside the list play nothing";
  am->PlayMergeSound(1);
  ASSERT_NE(AudioSystem::rootTran(), nullptr);
  ASSERT_EQ(AudioSystem::rootTran()->childCount(), 1);
  auto* source = AudioSystem::rootTran()->GetChild(0)->gameObject()->GetComponent<engine::AudioSource>();
  EXPECT_EQ(source->clip(), so->Composites[0]->audioClip) << "read at its first play";
  EXPECT_FALSE(source->loop());
}

TEST_F(AudioTest, OneShotPoolKeepsAtMostEleven) {
  AudioSystem::PlayOnce(engine::AudioClip::CreateSilent("x", 0.2f), 0.0f);
  EXPECT_EQ(AudioSystem::rootTran(), nullptr) << "volume 0 takes no source";
  AudioSystem::PlayOnce(nullptr, 1.0f);
  EXPECT_EQ(AudioSystem::rootTran(), nullptr);
  auto clip = engine::AudioClip::CreateSilent("x", 0.2f);
  // No time passes between the twelve starts, so no source is free for reuse and each start needs
  // its own.
  for (int i = 0; i < 12; ++i) AudioSystem::PlayOnce(clip, 1.0f);
  ASSERT_EQ(AudioSystem::rootTran()->childCount(), 12);
  // Half a second outlasts the 0.2 second clips, so every source has finished and been handed back
  // by now.
  Advance(0.5);
  EXPECT_EQ(AudioSystem::asPool().size(), 11u);
  EXPECT_EQ(AudioSystem::rootTran()->childCount(), 11) << "the twelfth source is destroyed";
  for (auto& s : AudioSystem::asPool()) {
    EXPECT_FALSE(s->gameObject()->activeSelf());
    EXPECT_EQ(s->clip(), nullptr);
  }
  // Taking one source from the pool leaves 11 - 1 = 10 idle, while the root keeps its 11 children
  // because none was made.
  AudioSystem::PlayOnce(clip, 1.0f);
  EXPECT_EQ(AudioSystem::asPool().size(), 10u) << "an idle source is reused";
  EXPECT_EQ(AudioSystem::rootTran()->childCount(), 11);
}
