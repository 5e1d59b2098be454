#pragma once
// Small self-running animation components of authored screens.
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/render/Texture.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tween.h"

namespace engine {
class RawImage;
namespace anim {
class ParticleSystem;
}
}  // namespace engine

// Pulses the scale while enabled.
class AutoTweenScale : public engine::MonoBehaviour {
 public:
  engine::Vector3 originScale{1, 1, 1};
  engine::tween::Ease ease = engine::tween::Ease::InOutQuad;
  float tweenScale = 1.2f;
  void OnEnable() override;
  void OnDisable() override;
};

// Two quick pulses, then a pause, for ever.
class DelayAutoTweenScale : public engine::MonoBehaviour {
 public:
  engine::Vector3 originScale{1, 1, 1};
  engine::tween::Sequence sequence;
  void OnEnable() override;
  void OnDisable() override;
};

// Bobs up and down for ever.
class LightingAnimation : public engine::MonoBehaviour {
 public:
  engine::tween::Sequence tween;
  engine::Transform* trans = nullptr;
  void Start() override;
  void OnDestroy() override;
};

// The hop-and-wobble of a red notification dot.
class RedPointAnimation : public engine::MonoBehaviour {
 public:
  engine::tween::Sequence anim;
  engine::Vector2 originPosition, animPosition, position;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void RefreshPosition();
};

// A light sweep along a button's outline with a burst of stars, repeated. The outline material's
// texture offset is the uv offset of a raw image here.
class BtnOutlineFX : public engine::MonoBehaviour {
 public:
  engine::RawImage* outlineMat = nullptr;
  engine::anim::ParticleSystem* starParticle = nullptr;
  bool autoPlayFX = true;
  engine::tween::Sequence sequence;
  engine::tween::Tween tweener;
  engine::Vector2 mainTextureOffset;
  void StartFX();
  void StopFX();
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void SetOffset(engine::Vector2 o);
};

// Scales a full-screen element at start to cover screens whose shape differs from 1080 x 2160.
class AutoScreenScale : public engine::MonoBehaviour {
 public:
  static constexpr int32_t BaseScreenWidth = 1080;
  static constexpr int32_t BaseScreenHeight = 2160;
  bool useSelfSize = false;
  int32_t mWidth = 0, mHeight = 0;
  void Start() override;
  // The scale for a W x H screen (x = y; z is 1 without useSelfSize); none for a zero design size.
  bool ScaleFor(int32_t W, int32_t H, engine::Vector3& out) const;
};

// A named set of sprites.
class ImageSpritesContainer : public engine::MonoBehaviour {
 public:
  std::vector<std::shared_ptr<engine::Sprite>> img_sprites;
  std::shared_ptr<engine::Sprite> GetSprite(const std::string& sprite_name) const;
};
