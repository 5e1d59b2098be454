/*
 * Checks clip loading, playback state, volume and the shared channels on the silent back end,
 * where the passing of time is simulated. Sound files are built in memory as silence of a known
 * length, so the expected times follow from simple sums. The length readers are also fed hand-made
 * and broken data directly, and a negative length means they could not read it.
 */
#include <cstring>
#include <fstream>

#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "engine/audio/AudioSource.h"
#include "harness/Harness.h"

using engine::Audio;
using engine::AudioClip;
using engine::AudioSource;

namespace {

// Builds a mono 16-bit PCM file of silence: 0.5 s at 8000 samples a second is 4000 samples, or
// 8000 data bytes. The integers are copied in the machine's own byte order, which must be
// little-endian for the header to be right.
std::string Wav(double seconds, int rate = 8000) {
  auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [](uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
  uint32_t dataBytes = static_cast<uint32_t>(seconds * rate) * 2;
  std::string fmt =
      u16(1) + u16(1) + u32(static_cast<uint32_t>(rate)) + u32(static_cast<uint32_t>(rate) * 2) + u16(2) + u16(16);
  return "RIFF" + u32(36 + dataBytes) + "WAVE" + "fmt " + u32(16) + fmt + "data" + u32(dataBytes) +
         std::string(dataBytes, '\0');
}

class AudioTest : public kastel::test::EngineTest {
 protected:
  std::string WriteWav(const std::string& name, double seconds) {
    std::string path = profileDir() + "/" + name;
    // The unnamed stream closes at the end of this statement, so the whole file is written before
    // a caller loads it.
    std::ofstream(path, std::ios::binary) << Wav(seconds);
    return path;
  }
};

TEST_F(AudioTest, HeadlessRunsUseTheSilentBackEndWithRealState) {
  EXPECT_TRUE(Audio::silent());
  auto clip = AudioClip::Load(WriteWav("beep.wav", 0.5));
  ASSERT_TRUE(clip);
  EXPECT_NEAR(clip->length(), 0.5f, 1e-3f);
  EXPECT_EQ(clip->name(), "beep");

  auto* src = engine::GameObject::Create("music")->AddComponent<AudioSource>();
  src->set_clip(clip);
  src->Play();
  EXPECT_TRUE(src->isPlaying());
  Advance(0.3);
  EXPECT_NEAR(src->time(), 0.3f, 0.02f);
  src->Pause();
  EXPECT_FALSE(src->isPlaying());
  Advance(1.0);
  src->UnPause();
  EXPECT_TRUE(src->isPlaying()) << "a pause holds the clip where it was";
  // 0.3 s before the pause and 0.25 s after it make 0.55 s, just past the clip's 0.5 s. The 1 s
  // spent paused doesn't count.
  Advance(0.25);
  EXPECT_FALSE(src->isPlaying()) << "the clip ends after its length";

  src->set_loop(true);
  src->Play();
  Advance(2.0);
  EXPECT_TRUE(src->isPlaying());
  src->Stop();
  EXPECT_FALSE(src->isPlaying());
}

TEST_F(AudioTest, VolumeClampsAndFadesWithATween) {
  auto* src = engine::GameObject::Create("music")->AddComponent<AudioSource>();
  src->set_volume(3);
  EXPECT_FLOAT_EQ(src->volume(), 1.0f);
  // The fade starts from the clamped volume of 1, so halfway through its second it stands at 0.5.
  // At 1.1 s it has finished on 0.
  engine::tween::Volume(src, 0.0f, 1.0f).SetEase(engine::tween::Ease::Linear);
  Advance(0.5, 0.1);
  EXPECT_NEAR(src->volume(), 0.5f, 1e-3f);
  Advance(0.6, 0.1);
  EXPECT_FLOAT_EQ(src->volume(), 0.0f);
}

TEST_F(AudioTest, OneShotsShareAPoolAndTheOldestGivesWay) {
  auto clip = AudioClip::CreateSilent("tap", 1.0f);
  auto* src = engine::GameObject::Create("fx")->AddComponent<AudioSource>();
  auto* music = engine::GameObject::Create("music")->AddComponent<AudioSource>();
  music->set_clip(AudioClip::CreateSilent("song", 60));
  music->Play();
  // The music started first, so it is the oldest play when the channels run out. Its clip lasts 60
  // s, so only losing its channel explains the silence.
  for (int i = 0; i < Audio::kChannels + 5; ++i) src->PlayOneShot(clip);
  EXPECT_EQ(Audio::playingCount(), Audio::kChannels);
  EXPECT_FALSE(music->isPlaying()) << "the oldest play lost its channel";
  Advance(1.1);
  EXPECT_EQ(Audio::playingCount(), 0);
}

TEST_F(AudioTest, BadFilesFailWithoutACrash) {
  EXPECT_EQ(AudioClip::Load(profileDir() + "/missing.ogg"), nullptr);
  std::string junk = profileDir() + "/junk.wav";
  std::ofstream(junk) << "not a sound";
  EXPECT_EQ(AudioClip::Load(junk), nullptr);
  EXPECT_LT(engine::WavLength("RIFF"), 0);
}

TEST(OggLengthTest, ReadsRateFromTheHeaderAndSamplesFromTheLastPage) {
  // Puts the sample position at byte 6 of the page, with zeros in the other header fields.
  auto page = [](uint64_t granule, const std::string& payload) {
    std::string p = "OggS";
    p += std::string(2, '\0');
    p.append(reinterpret_cast<const char*>(&granule), 8);
    p += std::string(16, '\0');
    return p + payload;
  };
  uint32_t rate = 22050;
  std::string id = "\x01vorbis" + std::string(4, '\0') + std::string(1, '\x01') +
                   std::string(reinterpret_cast<const char*>(&rate), 4) + std::string(16, '\0');
  // The last page ends at sample 55125, and 55125 / 22050 = 2.5 s. Stopping at the middle page
  // would give 1 s.
  std::string ogg = page(0, id) + page(22050, "audio") + page(44100 + 11025, "audio");
  EXPECT_NEAR(engine::OggVorbisLength(ogg), 2.5, 1e-9);
  EXPECT_LT(engine::OggVorbisLength("OggS but nothing else"), 0);
}

}  // namespace
