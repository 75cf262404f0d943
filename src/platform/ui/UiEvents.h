#pragma once

#include <string>
#include <vector>

#include "ComponentRef.h"
#include "Vector2.h"

class Button;
class Input;
class SceneObject;
class Slider;
class World;

/// Delivers pointer presses to the topmost UI graphic (or slider) under the pointer, and from it to
/// the nearest button or slider above it. A graphic that takes presses but has no control above it
/// (a lock cover, a pop-up's backdrop) swallows the press. The back and pause keys click the
/// topmost button bound to them that a press at its centre would reach.
class UiEvents {
 public:
  void Update(World& world, Input& input);
  /// The UI objects in drawing order: canvases by sort order, each in tree order.
  static std::vector<SceneObject*> DrawOrder(const World& world);
  /// The topmost object whose graphic takes presses at `screen`, or null.
  static SceneObject* HitTest(const World& world, Vector2 screen);
  /// Clicks the topmost reachable button whose Key is `key`; false when there is none.
  static bool ClickKey(const World& world, const std::string& key);

 private:
  void Hover(World& world, const Input& input);

  ComponentRef<Button> pressed_;
  ComponentRef<Button> hovered_;
  ComponentRef<Slider> dragging_;
};
