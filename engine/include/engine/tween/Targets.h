#pragma once
// Ready-made tweens on transforms. Each is bound to its transform: Kill(transform) stops it and
// a destroyed transform is never touched. Other widgets (alpha, colours) use To(getter, setter)
// with SetTarget, or the helpers next to their classes.
#include "engine/Transform.h"
#include "engine/tween/Tween.h"

namespace engine::tween {

// World position.
Tween Move(Transform* t, Vector3 end, float duration);
Tween MoveX(Transform* t, float end, float duration);
Tween MoveY(Transform* t, float end, float duration);
// Local position.
Tween MoveLocal(Transform* t, Vector3 end, float duration);
Tween MoveLocalX(Transform* t, float end, float duration);
Tween MoveLocalY(Transform* t, float end, float duration);
// RectTransform anchored position and size.
Tween AnchorPos(RectTransform* t, Vector2 end, float duration);
Tween AnchorPosX(RectTransform* t, float end, float duration);
Tween AnchorPosY(RectTransform* t, float end, float duration);
Tween SizeDelta(RectTransform* t, Vector2 end, float duration);
// Local scale.
Tween Scale(Transform* t, Vector3 end, float duration);
Tween Scale(Transform* t, float uniform, float duration);
Tween ScaleX(Transform* t, float end, float duration);
Tween ScaleY(Transform* t, float end, float duration);
// Local rotation about z, in degrees (not wrapped: 0 to 360 turns once).
Tween RotateZ(Transform* t, float endDegrees, float duration);

// Swings the local scale by `punch` and back, `vibrato` times, ending where it began;
// `elasticity` (0..1) is how far each swing goes past the start.
Tween PunchScale(Transform* t, Vector3 punch, float duration, int32_t vibrato = 10, float elasticity = 1);
Tween PunchPosition(Transform* t, Vector3 punch, float duration, int32_t vibrato = 10, float elasticity = 1);
// Jitters the local scale by up to `strength`, `vibrato` times a second, ending where it began.
// `randomness` (0..180) varies each jolt; `fadeOut` shrinks them towards the end.
Tween ShakeScale(Transform* t, float duration, Vector3 strength, int32_t vibrato = 10, float randomness = 90,
                 bool fadeOut = true);
Tween ShakeScale(Transform* t, float duration, float strength = 1, int32_t vibrato = 10, float randomness = 90,
                 bool fadeOut = true);
Tween ShakePosition(Transform* t, float duration, Vector3 strength, int32_t vibrato = 10, float randomness = 90,
                    bool fadeOut = true);

}  // namespace engine::tween
