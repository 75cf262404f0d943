#pragma once

#include <string>

#include "Color.h"
#include "Component.h"
#include "Event.h"

/// A pressable UI control. A click is a press and a release over the same button.
class Button : public Component {
 public:
  bool Interactable = true;
  /// Tint of the object's image while not interactable, multiplied in by the renderer.
  Color DisabledTint{0.6f, 0.6f, 0.6f, 0.8f};
  /// Multiplied in while the press that began on the button is over it.
  Color PressedTint{0.7f, 0.7f, 0.7f, 1.0f};
  /// Share of the way to white while a mouse hovers over the button.
  float HoverLift = 0.2f;
  Event<> OnClick;
  /// A key that clicks the button while a press could reach it: "back" or "pause" (empty: none).
  std::string Key;

  /// Clicking is copied without its listeners; the scene binds them per instance.
  std::unique_ptr<Component> Clone() const override;
  void Click() const;
  /// The colour of the button's image in its present state (set by the UI events).
  Color Tinted(Color base) const;
  bool Pressed = false;
  bool Hovered = false;
};
