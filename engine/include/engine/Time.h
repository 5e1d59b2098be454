/*
 * Keeps the frame's timing values as static fields shared by the whole process, with a reset that
 * puts each one back to its initial value.
 */
#pragma once
#include <cstdint>

namespace engine {

// Frame time, set by the runtime at the start of each frame.
struct Time {
  static inline float deltaTime = 0;  // scaled
  static inline float unscaledDeltaTime = 0;
  static inline float time = 0;  // scaled seconds since start
  // A float holds 24 significant bits, so from 262144 seconds (about three days) it moves in steps
  // of 1/32 s, longer than a 60 Hz frame; the double stays fine.
  static inline double timeAsDouble = 0;
  static inline float unscaledTime = 0;
  static inline float realtimeSinceStartup = 0;
  static inline double realtimeSinceStartupAsDouble = 0;
  static inline int32_t frameCount = 0;
  static inline float timeScale = 1.0f;
  static inline float fixedDeltaTime = 0.02f;
  static inline float fixedTime = 0;
  static inline float maximumDeltaTime = 0.3333333f;
  static inline bool inFixedTimeStep = false;
  static inline int32_t targetFrameRate = -1;

  // Statics outlive any one runtime, so a new field or changed default must be repeated here, or
  // old values carry over.
  static void Reset() {
    deltaTime = unscaledDeltaTime = time = unscaledTime = realtimeSinceStartup = 0;
    timeAsDouble = realtimeSinceStartupAsDouble = 0;
    frameCount = 0;
    timeScale = 1.0f;
    fixedDeltaTime = 0.02f;
    fixedTime = 0;
    maximumDeltaTime = 0.3333333f;
    inFixedTimeStep = false;
    targetFrameRate = -1;
  }
};

}  // namespace engine
