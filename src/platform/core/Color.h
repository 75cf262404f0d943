/*
 * Holds a colour as four floats, opaque white by default, compared exactly channel by channel.
 */
#pragma once

/// Linear RGBA, each channel 0 to 1.
struct Color {
  float r = 1.0f;
  float g = 1.0f;
  float b = 1.0f;
  float a = 1.0f;

  constexpr bool operator==(const Color&) const = default;
  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
};
