#pragma once

// SDK classes that carry nothing beyond construction.
namespace Torvel::Common {
class KestraneSystem {
 public:
  KestraneSystem() = default;
};
}  // namespace Torvel::Common

namespace Torvel::ScreenShot {
class ScreenShotUtil {
 public:
  ScreenShotUtil() = default;
};
}  // namespace Torvel::ScreenShot

namespace Torvel::Consts {
class QuenborConsts {
 public:
  QuenborConsts() = default;
};
}  // namespace Torvel::Consts
