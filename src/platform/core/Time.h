#pragma once

#include <cstdint>

/// The frame's clocks. "Game" time is scaled by TimeScale; "unscaled" (real) time is not.
/// In a headless run real time is the simulated unscaled time, so runs replay exactly.
struct Time {
  /// Scaled seconds of this frame; inside a fixed step, the fixed step length.
  float DeltaTime = 0.0f;
  float UnscaledDeltaTime = 0.0f;
  /// Scaled seconds since the game started.
  double GameTime = 0.0;
  double UnscaledTime = 0.0;
  float TimeScale = 1.0f;
  /// 50 steps a second.
  float FixedDeltaTime = 0.02f;
  int64_t FrameCount = 0;
};
