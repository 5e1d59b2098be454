#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/Math.h"

namespace engine {
class Transform;
}

// Point icons flying from a world position to a bar's handle, one icon per share, staggered. The
// points are already counted: the flight only shows them. `missing` runs for a share whose icon could
// not be made, `landed` as each icon arrives (after the icon is gone); callers check their own
// liveness in both.
namespace PointsFlight {
void Launch(engine::Transform* handle, engine::Vector3 from, const std::vector<int32_t>& shares,
            const std::function<void(int32_t share)>& missing, std::function<void(int32_t share)> landed);
}
