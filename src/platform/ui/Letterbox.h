#pragma once

#include "Vector2.h"

/// Fits the 9:16 logical screen (see Camera) into a window, centred, with bars on the long side.
/// Window points are what the window system reports (y down); drawable pixels are what the
/// renderer draws to (y down), more of them than window points on a high-DPI screen.
class Letterbox {
 public:
  struct Area {
    float X = 0.0f;
    float Y = 0.0f;
    float Width = 0.0f;
    float Height = 0.0f;
  };

  Letterbox() = default;
  /// Sizes of zero or less are taken as one pixel, so a minimised window still maps.
  Letterbox(int windowWidth, int windowHeight, int drawableWidth, int drawableHeight);

  /// Where the logical screen lies, in drawable pixels.
  const Area& Viewport() const { return viewport_; }
  /// Drawable pixels per logical unit.
  float Scale() const { return scale_; }
  int DrawableWidth() const { return drawableWidth_; }
  int DrawableHeight() const { return drawableHeight_; }

  /// A window point on the logical screen; points in the bars land outside 0..1080 x 0..1920.
  Vector2 WindowToLogical(Vector2 window) const;
  /// A logical point in drawable pixels.
  Vector2 LogicalToDrawable(Vector2 logical) const;
  /// True when the logical point is on the screen, not in a bar.
  static bool OnScreen(Vector2 logical);

 private:
  int drawableWidth_ = 1;
  int drawableHeight_ = 1;
  float pixelsPerPointX_ = 1.0f;
  float pixelsPerPointY_ = 1.0f;
  float scale_ = 1.0f;
  Area viewport_;
};
