#pragma once
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/tween/Tween.h"

// A board effect drawn as a picture: playing it pulses and fades the picture, so an effect whose
// particle art does not exist yet still shows. Ambient effects loop while shown.
class UIEffectPicture : public engine::MonoBehaviour {
 public:
  bool loop = false;
  float duration = 0.5f;
  float fromScale = 0.6f;
  float toScale = 1.3f;

  static void Register();
  void OnEnable() override;
  void OnDisable() override;
  void Play();
  void Stop();
  // Plays the particle systems or effect pictures under an object.
  static void PlayAll(engine::GameObject* go);

 private:
  engine::tween::Sequence seq_;
};
