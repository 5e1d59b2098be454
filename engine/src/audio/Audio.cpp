/*
 * Plays sounds on a fixed set of channels, either through SDL_mixer or on a silent back end that
 * only works out from the clock when each sound would end. Ready() picks the back end on first
 * need and keeps that choice until CloseDevice(), while D() reads the same shared state without
 * opening anything. Clips get their length at load, from the file headers when silent and from the
 * decoded samples otherwise. A play takes a new ticket and writes it on its channel, and a source
 * must find its own ticket there before it touches that channel again.
 */
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include "../tween/TweenCore.h"
#include "engine/Clock.h"
#include "engine/Debug.h"
#include "engine/FileText.h"
#include "engine/GameObject.h"
#include "engine/Runtime.h"
#include "engine/Singletons.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"

namespace engine {
namespace {

// SDL_mixer and its decoders (a dozen libraries) are loaded when a sound device is opened, not at
// start: headless runs never open one, and binding them slowed every start.
struct Mixer {
  int (*Init)(int);
  int (*OpenAudio)(int, Uint16, int, int);
  void (*CloseAudio)();
  int (*AllocateChannels)(int);
  int (*QuerySpec)(int*, Uint16*, int*);
  Mix_Chunk* (*LoadWAV_RW)(SDL_RWops*, int);
  void (*FreeChunk)(Mix_Chunk*);
  int (*PlayChannelTimed)(int, Mix_Chunk*, int, int);
  int (*HaltChannel)(int);
  int (*Volume)(int, int);
  void (*Pause)(int);
  void (*Resume)(int);
  int (*Playing)(int);
};
// The pointers are null until LoadMixer() succeeds, so calls through M belong behind a check that
// the device isn't silent.
Mixer M{};

template <typename F>
bool Bind(void* lib, F& fn, const char* name) {
  fn = reinterpret_cast<F>(dlsym(lib, name));
  return fn != nullptr;
}

bool LoadMixer(std::string& error) {
  static void* lib = nullptr;
  if (lib) return true;
  void* h = dlopen("libSDL2_mixer-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    const char* e = dlerror();
    error = e ? e : "libSDL2_mixer-2.0.so.0 not found";
    return false;
  }
  // The chain stops at the first name that can't be found.
  bool ok = Bind(h, M.Init, "Mix_Init") && Bind(h, M.OpenAudio, "Mix_OpenAudio") &&
            Bind(h, M.CloseAudio, "Mix_CloseAudio") && Bind(h, M.AllocateChannels, "Mix_AllocateChannels") &&
            Bind(h, M.QuerySpec, "Mix_QuerySpec") && Bind(h, M.LoadWAV_RW, "Mix_LoadWAV_RW") &&
            Bind(h, M.FreeChunk, "Mix_FreeChunk") && Bind(h, M.PlayChannelTimed, "Mix_PlayChannelTimed") &&
            Bind(h, M.HaltChannel, "Mix_HaltChannel") && Bind(h, M.Volume, "Mix_Volume") &&
            Bind(h, M.Pause, "Mix_Pause") && Bind(h, M.Resume, "Mix_Resume") && Bind(h, M.Playing, "Mix_Playing");
  if (!ok) {
    error = "a function of libSDL2_mixer is missing";
    return false;
  }
  // Kept only once every function is bound, so a partly filled table never counts as loaded. It
  // outlives CloseDevice(), and a device opened later reuses it.
  lib = h;
  return true;
}

// One device per runtime; the choice of back end is made when sound is first needed.
struct Device {
  bool decided = false;
  bool silent = true;
  std::array<uint64_t, Audio::kChannels> owner{};     // ticket of the play on each channel
  std::array<double, Audio::kChannels> silentEnds{};  // silent back end: when each channel falls quiet
  std::array<bool, Audio::kChannels> silentLoop{};
  // Starts at 1 because an owner of 0 means that nobody holds the channel.
  uint64_t nextTicket = 1;
  bool registered = false;
};

Device& D() {
  static Device d;
  return d;
}

void CloseDevice() {
  auto& d = D();
  if (d.decided && !d.silent) {
    M.HaltChannel(-1);
    M.CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  // This also clears decided and registered, so the next Ready() chooses a back end again and
  // registers the closing again.
  d = Device{};
}

Device& Ready() {
  auto& d = D();
  if (!d.registered) {
    d.registered = true;
    SingletonRegistry::Register(&d, CloseDevice);
  }
  if (d.decided) return d;
  // Set before anything is tried: a failed attempt leaves the device silent and isn't repeated,
  // with its warning, on every later call.
  d.decided = true;
  d.silent = true;
  const char* driver = std::getenv("SDL_AUDIODRIVER");
  Runtime* rt = Runtime::Current();
  if ((driver && std::strcmp(driver, "dummy") == 0) || (rt && rt->options().headless)) return d;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Debug::LogWarning(std::string("No audio device, sound is off: ") + SDL_GetError());
    return d;
  }
  std::string missing;
  if (!LoadMixer(missing)) {
    Debug::LogWarning("Can't load the sound mixer, sound is off: " + missing);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return d;
  }
  M.Init(MIX_INIT_OGG);
  if (M.OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
    Debug::LogWarning(std::string("Can't open the audio device, sound is off: ") + SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return d;
  }
  // The mixer must have as many channels as the owner array, since the same index is used for
  // both.
  M.AllocateChannels(Audio::kChannels);
  d.silent = false;
  return d;
}

bool ReadFile(const std::string& path, std::string& out) {
  return ReadWholeFile(path, out);
}

// Reads four bytes, lowest first: 44 AC 00 00 in hex gives 44100. The cast to uint8_t stops a byte
// such as AC from being sign-extended where char is signed. The caller checks that at + 4 is
// within the data.
uint32_t U32(const std::string& b, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}

// A channel number alone proves nothing, since channels are reused. If ticket 5 played on channel
// 2 and ticket 40 has since taken it, the source holding 5 gets false here and can't stop or
// change the newer sound.
bool ChannelIsMine(int32_t ch, uint64_t ticket) {
  return ch >= 0 && ch < Audio::kChannels && D().owner[static_cast<size_t>(ch)] == ticket && ticket != 0;
}

bool ChannelBusy(size_t ch) {
  auto& d = D();
  // The owner is tested first because stopping a sound clears only the owner and leaves its old
  // end time and loop flag behind.
  if (d.silent) return d.owner[ch] != 0 && (d.silentLoop[ch] || d.silentEnds[ch] > Audio::Now());
  return M.Playing(static_cast<int>(ch)) != 0;
}

// A free channel, or the one that started first when every channel is busy.
int32_t TakeChannel(uint64_t ticket, double length, bool loop) {
  auto& d = D();
  size_t pick = Audio::kChannels;
  for (size_t i = 0; i < d.owner.size(); ++i)
    if (!ChannelBusy(i)) {
      pick = i;
      break;
    }
  if (pick == Audio::kChannels) {
    pick = 0;
    // Tickets only grow while a device lasts, so the lowest is the oldest play: with 12, 9 and 15
    // the channel holding 9 is taken. Its former source notices through ChannelIsMine().
    for (size_t i = 1; i < d.owner.size(); ++i)
      if (d.owner[i] < d.owner[pick]) pick = i;
    if (!d.silent) M.HaltChannel(static_cast<int>(pick));
  }
  d.owner[pick] = ticket;
  d.silentEnds[pick] = Audio::Now() + length;
  d.silentLoop[pick] = loop;
  return static_cast<int32_t>(pick);
}

}  // namespace

// --- clip ------------------------------------------------------------------------------------

AudioClip::AudioClip(std::string name, std::string path, float lengthSeconds)
    : Object(std::move(name)), path_(std::move(path)), length_(lengthSeconds) {}

AudioClip::~AudioClip() {
  if (chunk_) {
    // The device may be gone already (runtime shut down before the clip was dropped).
    if (D().decided && !D().silent) M.FreeChunk(static_cast<Mix_Chunk*>(chunk_));
  }
}

// Returns seconds, or -1 if this isn't a usable WAV. The format chunk must come before the data
// chunk, as it supplies the byte rate: 352800 data bytes at 176400 bytes per second give 2
// seconds.
double WavLength(const std::string& b) {
  if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return -1;
  size_t at = 12;
  uint32_t byteRate = 0;
  while (at + 8 <= b.size()) {
    std::string id = b.substr(at, 4);
    uint32_t size = U32(b, at + 4);
    if (id == "fmt " && at + 8 + 16 <= b.size()) byteRate = U32(b, at + 8 + 8);
    if (id == "data") {
      if (byteRate == 0) return -1;
      // A size larger than what is left in the file is cut to the bytes really there.
      uint64_t avail = std::min<uint64_t>(size, b.size() - (at + 8));
      return static_cast<double>(avail) / byteRate;
    }
    // Chunks are padded to an even size, so one of 5 bytes takes 8 + 5 + 1 = 14.
    at += 8 + size + (size & 1);
  }
  return -1;
}

// Divides the sample position in the last Ogg page by the sample rate, without decoding: 96000 at
// 48000 Hz is 2 seconds. Returns -1 when a needed header is absent.
double OggVorbisLength(const std::string& b) {
  if (b.size() < 58 || b.compare(0, 4, "OggS") != 0) return -1;
  size_t id = b.find("\x01vorbis");
  if (id == std::string::npos || id + 16 > b.size()) return -1;
  // The rate follows the 7-byte marker, a 4-byte version and a 1-byte channel count, hence offset
  // 12.
  uint32_t rate = U32(b, id + 12);
  if (rate == 0) return -1;
  size_t last = b.rfind("OggS");
  if (last == std::string::npos || last + 14 > b.size()) return -1;
  uint64_t granule = 0;
  for (int i = 7; i >= 0; --i) granule = (granule << 8) | static_cast<uint8_t>(b[last + 6 + static_cast<size_t>(i)]);
  return static_cast<double>(granule) / rate;
}

std::shared_ptr<AudioClip> AudioClip::Load(const std::string& path) {
  std::string bytes;
  if (!ReadFile(path, bytes)) {
    Debug::LogError("Can't read the sound file " + path);
    return nullptr;
  }
  // "sounds/hit.wav" becomes "hit". Without a slash, npos + 1 wraps to 0 and the whole path is
  // kept; without a dot nothing is cut.
  std::string name = path.substr(path.find_last_of('/') + 1);
  name = name.substr(0, name.find_last_of('.'));
  auto& d = Ready();
  if (d.silent) {
    double len = WavLength(bytes);
    if (len < 0) len = OggVorbisLength(bytes);
    if (len < 0) {
      Debug::LogError("Not a WAV or OGG sound: " + path);
      return nullptr;
    }
    return std::make_shared<AudioClip>(name, path, static_cast<float>(len));
  }
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  // The 1 makes the mixer close rw. The chunk holds its own decoded samples, so bytes may go away
  // afterwards.
  Mix_Chunk* chunk = rw ? M.LoadWAV_RW(rw, 1) : nullptr;
  if (!chunk) {
    Debug::LogError("Can't decode the sound " + path + ": " + SDL_GetError());
    return nullptr;
  }
  int freq = 0, channels = 0;
  Uint16 format = 0;
  M.QuerySpec(&freq, &format, &channels);
  // Samples were converted to the device's format, so the length comes from that and not from the
  // file: at 44100 Hz, stereo, 16 bits, 88200 bytes last 0.5 seconds.
  double bytesPerSec = static_cast<double>(freq) * channels * (SDL_AUDIO_BITSIZE(format) / 8);
  auto clip =
      std::make_shared<AudioClip>(name, path, static_cast<float>(bytesPerSec > 0 ? chunk->alen / bytesPerSec : 0));
  clip->chunk_ = chunk;
  return clip;
}

std::shared_ptr<AudioClip> AudioClip::CreateSilent(std::string name, float lengthSeconds) {
  return std::make_shared<AudioClip>(std::move(name), "", std::max(0.0f, lengthSeconds));
}

// --- back end --------------------------------------------------------------------------------

bool Audio::silent() {
  return Ready().silent;
}
double Audio::Now() {
  return Clock::Current().Monotonic();
}
int32_t Audio::playingCount() {
  // The back end must be settled before ChannelBusy() asks it. Paused sounds and one-shots are
  // counted too.
  Ready();
  int32_t n = 0;
  for (size_t i = 0; i < static_cast<size_t>(kChannels); ++i)
    if (ChannelBusy(i)) ++n;
  return n;
}

// --- source ----------------------------------------------------------------------------------

AudioSource::AudioSource(const AudioSource& o)
    : Behaviour(o), playOnAwake(o.playOnAwake), clip_(o.clip_), loop_(o.loop_), volume_(o.volume_), mute_(o.mute_) {}

AudioSource::~AudioSource() {
  if (ChannelIsMine(channel_, ticket_)) {
    if (!D().silent) M.HaltChannel(channel_);
    D().owner[static_cast<size_t>(channel_)] = 0;
  }
}

void AudioSource::OnAttached() {
  if (playOnAwake && clip_ && gameObject() && gameObject()->isLive() && gameObject()->activeInHierarchy()) Play();
}

void AudioSource::set_clip(std::shared_ptr<AudioClip> c) {
  clip_ = std::move(c);
}

void AudioSource::set_loop(bool l) {
  loop_ = l;
  if (ChannelIsMine(channel_, ticket_)) D().silentLoop[static_cast<size_t>(channel_)] = l;
}

void AudioSource::set_volume(float v) {
  volume_ = std::clamp(v, 0.0f, 1.0f);
  ApplyVolume();
}

void AudioSource::set_mute(bool m) {
  mute_ = m;
  ApplyVolume();
}

void AudioSource::ApplyVolume() {
  // Uses D(), so setting a volume never opens a device; Play() applies the stored value later.
  // With a maximum of 128, a volume of 0.5 gives 64.
  if (!D().silent && ChannelIsMine(channel_, ticket_))
    M.Volume(channel_, static_cast<int>(std::lround((mute_ ? 0.0f : volume_) * MIX_MAX_VOLUME)));
}

void AudioSource::Play() {
  // Comes before the clip check, so a source holds at most one channel and Play() without a clip
  // still ends the old sound.
  Stop();
  if (!clip_) return;
  auto& d = Ready();
  ticket_ = d.nextTicket++;
  channel_ = TakeChannel(ticket_, clip_->length(), loop_);
  playing_ = true;
  paused_ = false;
  startedAt_ = Audio::Now();
  if (!d.silent) {
    if (clip_->chunk() &&
        M.PlayChannelTimed(channel_, static_cast<Mix_Chunk*>(clip_->chunk()), loop_ ? -1 : 0, -1) >= 0) {
      ApplyVolume();
    } else {
      // Nothing started, so the channel is given back at once.
      d.owner[static_cast<size_t>(channel_)] = 0;
      playing_ = false;
    }
  }
}

void AudioSource::Pause() {
  if (!isPlaying()) return;
  paused_ = true;
  pausedAt_ = Audio::Now();
  if (D().silent) {
    D().silentEnds[static_cast<size_t>(channel_)] = 1e300;  // held until resumed
  } else {
    M.Pause(channel_);
  }
}

void AudioSource::UnPause() {
  if (!paused_ || !ChannelIsMine(channel_, ticket_)) return;
  paused_ = false;
  double held = Audio::Now() - pausedAt_;
  // Moving the start by the time held keeps the position. Started at 10, paused at 12 and resumed
  // at 15, the start becomes 13, the position is still 2, and a 5-second clip ends at 18.
  startedAt_ += held;
  if (D().silent) {
    D().silentEnds[static_cast<size_t>(channel_)] = startedAt_ + (clip_ ? clip_->length() : 0);
  } else {
    M.Resume(channel_);
  }
}

void AudioSource::Stop() {
  if (ChannelIsMine(channel_, ticket_)) {
    if (!D().silent) M.HaltChannel(channel_);
    D().owner[static_cast<size_t>(channel_)] = 0;
  }
  channel_ = -1;
  playing_ = false;
  paused_ = false;
}

// playing_ stays true when a sound runs out by itself, so the channel has the last word.
bool AudioSource::isPlaying() const {
  if (!playing_ || paused_ || !ChannelIsMine(channel_, ticket_)) return false;
  return ChannelBusy(static_cast<size_t>(channel_));
}

float AudioSource::time() const {
  if (!playing_ || !clip_ || clip_->length() <= 0) return 0;
  double at = (paused_ ? pausedAt_ : Audio::Now()) - startedAt_;
  // Five seconds into a looping 2-second clip, the position is 1. Without looping it stops at the
  // clip's length.
  if (loop_) at = std::fmod(at, clip_->length());
  return static_cast<float>(std::min<double>(at, clip_->length()));
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale) {
  if (!clip) return;
  auto& d = Ready();
  // The ticket isn't stored in the source, so Stop(), Pause() and later volume changes don't reach
  // a one-shot, and several can overlap.
  int32_t ch = TakeChannel(d.nextTicket++, clip->length(), false);
  if (!d.silent) {
    if (!clip->chunk() || M.PlayChannelTimed(ch, static_cast<Mix_Chunk*>(clip->chunk()), 0, -1) < 0) {
      d.owner[static_cast<size_t>(ch)] = 0;
      return;
    }
    float v = mute_ ? 0.0f : std::clamp(volume_ * volumeScale, 0.0f, 1.0f);
    // Set for each play, because a channel keeps the volume of the sound before it.
    M.Volume(ch, static_cast<int>(std::lround(v * MIX_MAX_VOLUME)));
  }
}

// Steps go through set_volume(), which clamps to 0..1, so a tween towards 1.5 stays at 1 once it
// gets there. A null source gives an empty tween.
tween::Tween tween::Volume(AudioSource* source, float end, float duration) {
  if (!source) return tween::Tween();
  return tween::Tween(tween::detail::MakeValue<float>(
      [source] { return source->volume(); }, [source](float v) { source->set_volume(v); }, end, duration, source));
}

}  // namespace engine
