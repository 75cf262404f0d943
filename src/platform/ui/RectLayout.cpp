/*
 * Turns anchors, pivot and offsets into a rectangle, resolving the parents' rectangles first.
 */
#include "RectLayout.h"

#include "Camera.h"
#include "SceneObject.h"

Rect RectLayout::Place(const Rect& parent) const {
  Vector2 size = parent.Size();
  Vector2 aMin = parent.Min + Vector2{size.x * AnchorMin.x, size.y * AnchorMin.y};
  Vector2 aMax = parent.Min + Vector2{size.x * AnchorMax.x, size.y * AnchorMax.y};
  // SizeDelta adds to the distance between the anchors: a parent 1000 wide with anchors 0 and 1
  // and a delta of -100 gives 900.
  Vector2 own = (aMax - aMin) + SizeDelta;
  Vector2 span = aMax - aMin;
  Vector2 pivotAt = aMin + Vector2{span.x * Pivot.x, span.y * Pivot.y} + AnchoredPosition;
  Vector2 min = pivotAt - Vector2{own.x * Pivot.x, own.y * Pivot.y};
  return {min, min + own};
}

Rect RectLayout::ScreenRect() const {
  Rect parent{{0, 0}, {Camera::ScreenWidth, Camera::ScreenHeight}};
  if (SceneObject* p = Object().Parent()) {
    // A parent without a layout leaves the whole screen as the frame.
    if (auto* layout = p->GetComponent<RectLayout>()) parent = layout->ScreenRect();
  }
  return Place(parent);
}
