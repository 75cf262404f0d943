#pragma once

#include "Vector2.h"

/// The play field and the logical screen it is shown on. The logical screen is the UI canvas's
/// reference resolution (1080 x 1920, origin at the bottom left, y up); the world camera is
/// orthographic over it with the origin at the centre and y from -5.2 to 5.2.
struct Camera {
  static constexpr float ScreenWidth = 1080.0f;
  static constexpr float ScreenHeight = 1920.0f;
  static constexpr float HalfHeight = 5.2f;
  static constexpr float HalfWidth = HalfHeight * ScreenWidth / ScreenHeight;
  static constexpr float PixelsPerUnit = ScreenHeight / (2.0f * HalfHeight);

  static constexpr Vector2 ScreenToWorld(Vector2 screen) {
    return {(screen.x - ScreenWidth * 0.5f) / PixelsPerUnit,
            (screen.y - ScreenHeight * 0.5f) / PixelsPerUnit};
  }
  static constexpr Vector2 WorldToScreen(Vector2 world) {
    return {world.x * PixelsPerUnit + ScreenWidth * 0.5f,
            world.y * PixelsPerUnit + ScreenHeight * 0.5f};
  }
};
