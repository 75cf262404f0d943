/*
 * Copies a button's settings, passes clicks to its listeners and works out its image colour from
 * its state.
 */
#include "Button.h"

std::unique_ptr<Component> Button::Clone() const {
  auto copy = std::make_unique<Button>();
  copy->Enabled = Enabled;
  copy->Interactable = Interactable;
  copy->DisabledTint = DisabledTint;
  copy->PressedTint = PressedTint;
  copy->HoverLift = HoverLift;
  copy->Key = Key;
  return copy;
}

void Button::Click() const {
  if (Interactable && Enabled) OnClick.Invoke();
}

Color Button::Tinted(Color c) const {
  auto times = [](Color a, Color b) { return Color{a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; };
  // The order is the priority: disabled beats pressed, and pressed beats hovered.
  if (!Interactable) return times(c, DisabledTint);
  if (Pressed) return times(c, PressedTint);
  if (Hovered) {
    // With HoverLift 0.2 a channel of 0.5 becomes 0.6; alpha stays.
    c.r += (1.0f - c.r) * HoverLift;
    c.g += (1.0f - c.g) * HoverLift;
    c.b += (1.0f - c.b) * HoverLift;
  }
  return c;
}
