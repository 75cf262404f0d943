#pragma once

#include "Component.h"
#include "Rect.h"

/// Places a UI object inside its parent's rectangle: anchors are fractions of the parent, the
/// pivot is a fraction of the object's own size. Units are logical screen pixels.
class RectLayout final : public CopyableComponent<RectLayout> {
 public:
  Vector2 AnchorMin{0.5f, 0.5f};
  Vector2 AnchorMax{0.5f, 0.5f};
  Vector2 Pivot{0.5f, 0.5f};
  Vector2 AnchoredPosition;
  Vector2 SizeDelta{100.0f, 100.0f};

  /// The rectangle inside `parent`.
  Rect Place(const Rect& parent) const;
  /// The rectangle on the logical screen, through the parents' layouts.
  Rect ScreenRect() const;
};
