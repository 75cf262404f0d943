/*
 * Derives one scale and a centred viewport from the window's sizes, then uses them to map window
 * points to logical ones and logical ones to drawable pixels. Logical y points up and the other
 * two down, so both conversions flip y.
 */
#include "Letterbox.h"

#include <algorithm>

#include "Camera.h"

Letterbox::Letterbox(int windowWidth, int windowHeight, int drawableWidth, int drawableHeight)
    : drawableWidth_(std::max(1, drawableWidth)), drawableHeight_(std::max(1, drawableHeight)) {
  pixelsPerPointX_ =
      static_cast<float>(drawableWidth_) / static_cast<float>(std::max(1, windowWidth));
  pixelsPerPointY_ =
      static_cast<float>(drawableHeight_) / static_cast<float>(std::max(1, windowHeight));
  const float w = static_cast<float>(drawableWidth_), h = static_cast<float>(drawableHeight_);
  // The smaller ratio fits both axes. A 1920 x 1080 drawable gives min(1.78, 0.5625), so the
  // viewport is 607.5 wide with a bar of 656.25 on each side.
  scale_ = std::min(w / Camera::ScreenWidth, h / Camera::ScreenHeight);
  viewport_.Width = Camera::ScreenWidth * scale_;
  viewport_.Height = Camera::ScreenHeight * scale_;
  viewport_.X = (w - viewport_.Width) * 0.5f;
  viewport_.Y = (h - viewport_.Height) * 0.5f;
}

Vector2 Letterbox::WindowToLogical(Vector2 window) const {
  const float px = window.x * pixelsPerPointX_, py = window.y * pixelsPerPointY_;
  return {(px - viewport_.X) / scale_, Camera::ScreenHeight - (py - viewport_.Y) / scale_};
}

Vector2 Letterbox::LogicalToDrawable(Vector2 logical) const {
  return {viewport_.X + logical.x * scale_,
          viewport_.Y + (Camera::ScreenHeight - logical.y) * scale_};
}

bool Letterbox::OnScreen(Vector2 logical) {
  return logical.x >= 0.0f && logical.x <= Camera::ScreenWidth && logical.y >= 0.0f &&
         logical.y <= Camera::ScreenHeight;
}
