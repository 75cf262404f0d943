/*
 * Stores the pointer in screen units only; world positions are converted through Camera at each
 * call.
 */
#include "Input.h"

#include "Camera.h"

Vector2 Input::PointerWorld() const { return Camera::ScreenToWorld(pointer_); }

void Input::SetPointerWorld(bool held, Vector2 world) {
  SetPointer(held, Camera::WorldToScreen(world));
}
