/*
 * Holds a value within its bounds and notifies listeners when a set changes it.
 */
#include "Slider.h"

#include <algorithm>

float Slider::Clamp(float v) const {
  // MinValue may exceed MaxValue, but std::clamp needs its bounds in order.
  float lo = std::min(MinValue, MaxValue), hi = std::max(MinValue, MaxValue);
  return std::clamp(v, lo, hi);
}

void Slider::SetValue(float value) {
  float v = Clamp(value);
  // Returning here also ends the loop when a listener sets the same value again.
  if (v == value_) return;
  value_ = v;
  OnValueChanged.Invoke(value_);
}

void Slider::SetValueWithoutNotify(float value) { value_ = Clamp(value); }

float Slider::NormalizedValue() const {
  float span = MaxValue - MinValue;
  return span == 0.0f ? 0.0f : (value_ - MinValue) / span;
}

void Slider::SetNormalizedValue(float fraction) {
  SetValue(MinValue + (MaxValue - MinValue) * std::clamp(fraction, 0.0f, 1.0f));
}

std::unique_ptr<Component> Slider::Clone() const {
  auto copy = std::make_unique<Slider>();
  copy->Enabled = Enabled;
  copy->MinValue = MinValue;
  copy->MaxValue = MaxValue;
  copy->Interactable = Interactable;
  // The value is copied, but OnValueChanged's listeners are not.
  copy->value_ = value_;
  return copy;
}
