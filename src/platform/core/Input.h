#pragma once

#include "Vector2.h"

/// Pointer (touch), back key, pause key and steering, as the front end or a test reports them.
/// Positions are in logical screen units (see Camera).
class Input {
 public:
  bool PointerHeld() const { return pointerHeld_; }
  Vector2 PointerPosition() const { return pointer_; }
  Vector2 PointerWorld() const;
  /// False from the moment a screen took the press (TakeBack) until the key is released.
  bool BackHeld() const { return backHeld_ && !backTaken_; }
  bool BackPressed() const { return backHeld_ && !backWasHeld_; }
  /// A screen closed on this press: the game behind it does not see the key.
  void TakeBack() { backTaken_ = true; }
  /// The pause key (a controller's Start) went down this frame.
  bool PausePressed() const { return pauseHeld_ && !pauseWasHeld_; }
  /// The keys as the front end reports them, a taken back press included (input recording).
  bool BackKeyHeld() const { return backHeld_; }
  bool PauseKeyHeld() const { return pauseHeld_; }
  /// Keys or a stick pushed that way: length 0 to 1, world axes (y up).
  Vector2 Steer() const { return steer_; }
  bool Hovering() const { return hovering_ && !pointerHeld_; }
  bool Steering() const { return steer_.x != 0.0f || steer_.y != 0.0f; }
  /// Where a finger held to steer that way from `from` would be.
  Vector2 SteerTarget(Vector2 from) const { return from + steer_ * kSteerReach; }

  /// Pointer went down this frame / went up this frame.
  bool PointerPressed() const { return pointerHeld_ && !wasHeld_; }
  bool PointerReleased() const { return !pointerHeld_ && wasHeld_; }

  // Front end and tests.
  void SetPointer(bool held, Vector2 screen) {
    pointerHeld_ = held;
    pointer_ = screen;
  }
  void SetPointerWorld(bool held, Vector2 world);
  void SetBack(bool held) {
    backHeld_ = held;
    if (!held) backTaken_ = false;
  }
  void SetPauseKey(bool held) { pauseHeld_ = held; }
  /// A mouse rests over the window: widgets under the pointer may light up.
  void SetHovering(bool hovering) { hovering_ = hovering; }
  void SetSteer(Vector2 direction) { steer_ = direction; }
  /// Called by the engine once a frame has used this frame's edges.
  void EndFrame() {
    wasHeld_ = pointerHeld_;
    backWasHeld_ = backHeld_;
    pauseWasHeld_ = pauseHeld_;
  }

  /// Everything the input holds, edges included, so that a run picked up part way sees the
  /// same frame.
  struct State {
    bool PointerHeld = false, WasHeld = false;
    bool BackHeld = false, BackWasHeld = false, BackTaken = false;
    bool PauseHeld = false, PauseWasHeld = false;
    Vector2 Steer;
    Vector2 Pointer;
  };
  State GetState() const {
    return {pointerHeld_, wasHeld_,      backHeld_, backWasHeld_, backTaken_,
            pauseHeld_,   pauseWasHeld_, steer_,    pointer_};
  }
  void SetState(const State& s) {
    pointerHeld_ = s.PointerHeld;
    wasHeld_ = s.WasHeld;
    backHeld_ = s.BackHeld;
    backWasHeld_ = s.BackWasHeld;
    backTaken_ = s.BackTaken;
    pauseHeld_ = s.PauseHeld;
    pauseWasHeld_ = s.PauseWasHeld;
    steer_ = s.Steer;
    pointer_ = s.Pointer;
  }

  /// How far ahead of the car the steering finger is held, in world units.
  static constexpr float kSteerReach = 1.5f;

 private:
  bool pointerHeld_ = false;
  bool wasHeld_ = false;
  bool backHeld_ = false;
  bool backWasHeld_ = false;
  bool backTaken_ = false;
  bool pauseHeld_ = false;
  bool pauseWasHeld_ = false;
  bool hovering_ = false;
  Vector2 steer_;
  Vector2 pointer_;
};
