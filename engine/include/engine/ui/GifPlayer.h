#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/render/Texture.h"

namespace engine {

class RawImage;

// Plays an animated GIF on the RawImage of its object, frame by frame on game time.
class GifPlayer : public MonoBehaviour {
 public:
  bool loop = true;
  bool playOnAwake = true;
  bool ignoreTimeScale = false;

  // False with a logged error when the file is not a readable image.
  bool Load(const std::string& path);
  void Play() { playing_ = true; }
  void Pause() { playing_ = false; }
  void Stop();
  bool isPlaying() const { return playing_; }
  int32_t frameCount() const { return static_cast<int32_t>(frames_.size()); }
  int32_t currentFrame() const { return frame_; }
  const std::string& path() const { return path_; }

  void Awake() override;
  void Update() override;

 private:
  void Show();
  struct Frames {
    std::vector<std::shared_ptr<Texture2D>> textures;
    std::vector<float> delays;
  };
  std::vector<std::shared_ptr<Texture2D>> frames_;
  std::vector<float> delays_;
  std::string path_;
  int32_t frame_ = 0;
  float elapsed_ = 0;
  bool playing_ = false;
};

}  // namespace engine
