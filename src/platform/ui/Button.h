#pragma once

#include "Color.h"
#include "Component.h"
#include "Event.h"

/// A pressable UI control. A click is a press and a release over the same button.
class Button : public Component {
 public:
  bool Interactable = true;
  /// Tint of the object's image while not interactable, multiplied in by the renderer.
  Color DisabledTint{0.6f, 0.6f, 0.6f, 0.8f};
  Color PressedTint{0.85f, 0.85f, 0.85f, 1.0f};
  Event<> OnClick;

  /// Clicking is copied without its listeners; the scene binds them per instance.
  std::unique_ptr<Component> Clone() const override;
  void Click() const;
  bool Pressed = false;
};
