#include "Button.h"

std::unique_ptr<Component> Button::Clone() const {
  auto copy = std::make_unique<Button>();
  copy->Enabled = Enabled;
  copy->Interactable = Interactable;
  copy->DisabledTint = DisabledTint;
  copy->PressedTint = PressedTint;
  return copy;
}

void Button::Click() const {
  if (Interactable && Enabled) OnClick.Invoke();
}
