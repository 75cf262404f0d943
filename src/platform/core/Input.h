#pragma once

#include "Vector2.h"

/// Pointer (touch) and back key, as the front end or a test reports them. Positions are in
/// logical screen units (see Camera).
class Input {
 public:
  bool PointerHeld() const { return pointerHeld_; }
  Vector2 PointerPosition() const { return pointer_; }
  Vector2 PointerWorld() const;
  bool BackHeld() const { return backHeld_; }

  /// Pointer went down this frame / went up this frame.
  bool PointerPressed() const { return pointerHeld_ && !wasHeld_; }
  bool PointerReleased() const { return !pointerHeld_ && wasHeld_; }

  // Front end and tests.
  void SetPointer(bool held, Vector2 screen) {
    pointerHeld_ = held;
    pointer_ = screen;
  }
  void SetPointerWorld(bool held, Vector2 world);
  void SetBack(bool held) { backHeld_ = held; }
  /// Called by the engine once a frame has used this frame's edges.
  void EndFrame() { wasHeld_ = pointerHeld_; }

 private:
  bool pointerHeld_ = false;
  bool wasHeld_ = false;
  bool backHeld_ = false;
  Vector2 pointer_;
};
