#pragma once

#include "Assets.h"
#include "Graphic.h"

/// A UI picture or flat colour. A filled image shows only FillAmount of itself.
class Image : public Graphic {
 public:
  enum class FillKind { None, Horizontal, Vertical, Radial };
  ::Sprite Picture;
  FillKind Fill = FillKind::None;
  float FillAmount = 1.0f;
  bool PreserveAspect = false;

  std::unique_ptr<Component> Clone() const override { return std::make_unique<Image>(*this); }
  void SetFillAmount(float amount);
};
