/*
 * Spawns one icon per share under the bar's handle and runs a separate tween sequence for each:
 * pop and scatter, fly to the handle, then destroy the icon and report its share. The landing
 * callback is shared, since the sequences outlive the call.
 */
#include "progress/branch/PointsFlight.h"

#include <memory>

#include "core/AssetSystem.h"
#include "engine/GameObject.h"
#include "engine/Random.h"
#include "engine/Transform.h"
#include "engine/tween/Targets.h"
#include "engine/tween/Tween.h"

namespace tw = engine::tween;

void PointsFlight::Launch(engine::Transform* handle, engine::Vector3 from, const std::vector<int32_t>& shares,
                          const std::function<void(int32_t share)>& missing,
                          std::function<void(int32_t share)> landed) {
  // Icons are children of the handle, so the start is converted to its local space and the flight
  // ends at local zero.
  engine::Vector3 L = handle->InverseTransformPoint(from);
  auto onLanded = std::make_shared<std::function<void(int32_t)>>(std::move(landed));
  float d = 0;
  for (int32_t share : shares) {
    engine::GameObject* icon = AssetSystem::Instance()->Instantiate("Icon_Reward_Points", handle);
    if (!icon) {
      if (missing) missing(share);
      continue;
    }
    engine::Transform* t = icon->transform();
    t->set_localPosition(L);
    t->set_localEulerAngles({0, 0, 0});
    float a = static_cast<float>(engine::Random::Range(-60, 60));
    float b = static_cast<float>(engine::Random::Range(-60, 60));
    int32_t k = engine::Random::Range(1, 3);
    engine::Ref<engine::GameObject> iconRef(icon);
    auto seq = tw::NewSequence();
    seq.AppendInterval(d);
    seq.Append(tw::Scale(t, 0.7f, 0.3f).SetEase(tw::Ease::OutBack));
    // Inserted at d to run alongside the pop; appending it would delay the flight. With d = 0.2
    // the icon lands at 1.0 s.
    seq.Insert(d, tw::MoveLocal(t, L + engine::Vector3{a, b, 0}, 0.3f));
    seq.Append(tw::MoveLocal(t, engine::Vector3{0, 0, 0}, 0.5f).SetEase(tw::Ease::InOutSine));
    seq.AppendCallback([iconRef, onLanded, share] {
      if (iconRef) engine::Object::Destroy(iconRef.get());
      if (*onLanded) (*onLanded)(share);
    });
    seq.SetTarget(t);
    d += static_cast<float>(k) * 0.1f;
  }
}
