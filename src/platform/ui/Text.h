/*
 * Adds a string and its text style to what a graphic has.
 */
#pragma once

#include <string>

#include "Graphic.h"

/// A UI text.
class Text : public Graphic {
 public:
  enum class Alignment { Left, Center, Right };
  std::string Value;
  float FontSize = 48.0f;
  Alignment Align = Alignment::Center;
  bool Bold = false;

  // Lets presses on a label through to whatever lies beneath.
  Text() { RaycastTarget = false; }
  std::unique_ptr<Component> Clone() const override { return std::make_unique<Text>(*this); }
};
