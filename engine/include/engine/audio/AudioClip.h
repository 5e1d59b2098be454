#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "engine/Object.h"

namespace engine {

// A decoded sound (WAV or OGG). With the silent back end only the length is read.
class AudioClip : public Object {
 public:
  AudioClip(std::string name, std::string path, float lengthSeconds);
  ~AudioClip() override;

  // Null (with an error logged) when the file is missing or can't be decoded.
  static std::shared_ptr<AudioClip> Load(const std::string& path);
  // A clip of silence (tests and placeholders).
  static std::shared_ptr<AudioClip> CreateSilent(std::string name, float lengthSeconds);

  float length() const { return length_; }
  const std::string& path() const { return path_; }
  // The mixer's sample data; null with the silent back end.
  void* chunk() const { return chunk_; }

 protected:
  void DestroyNow() override {}

 private:
  std::string path_;
  float length_ = 0;
  void* chunk_ = nullptr;
};

// Length of an OGG Vorbis stream in seconds from its header and last page; negative when the
// bytes are not one.
double OggVorbisLength(const std::string& bytes);
// Length of a RIFF WAV in seconds; negative when the bytes are not one.
double WavLength(const std::string& bytes);

}  // namespace engine
