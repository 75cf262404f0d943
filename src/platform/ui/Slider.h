#pragma once

#include "Component.h"
#include "Event.h"

/// A horizontal UI slider. Setting Value (by code or by dragging) notifies when it changes.
class Slider : public Component {
 public:
  float MinValue = 0.0f;
  float MaxValue = 1.0f;
  bool Interactable = true;
  Event<float> OnValueChanged;

  float Value() const { return value_; }
  void SetValue(float value);
  void SetValueWithoutNotify(float value);
  /// Fraction of the way from MinValue to MaxValue.
  float NormalizedValue() const;
  void SetNormalizedValue(float fraction);

  std::unique_ptr<Component> Clone() const override;

 private:
  float Clamp(float v) const;
  float value_ = 0.0f;
};
