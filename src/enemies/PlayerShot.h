#pragma once

#include "Body2D.h"
#include "OwnComponent.h"
#include "SceneObject.h"
#include "Template.h"
#include "World.h"
#include "enemies/ShotField.h"

/// The frame every player shot shares: flight along its facing, the field's bounds, the hit on
/// a bike or the boss and the explosion. Each of the six shot classes holds one and calls it
/// from its own hooks; what a class does around these steps is its kind's behaviour.
class PlayerShot {
 public:
  explicit PlayerShot(int weaponNumber) : WeaponNumber(weaponNumber) {}

  /// From the shot's OnStarted: its own body.
  void Bind(const Component& shot) { RB2D.Bind(shot); }

  /// Sets the body's velocity to the facing times Speed. Called every frame, so that a change
  /// of facing shows in the flight at once. The body, or none if the template has none.
  Body2D* Fly(const Transform& transform) const {
    Body2D* body = RB2D.Get();
    if (body) body->Velocity = transform.Up() * Speed;
    return body;
  }

  /// Destroys the shot once it has left the field.
  static void LeaveField(SceneObject& shot) {
    if (ShotField::Outside(shot.GetTransform().Position())) shot.GetWorld().Destroy(shot);
  }

  /// Whether the shot is gone after it hits: most are, a penetrating one flies on.
  enum class AtHit { Vanish, FlyOn };
  /// A contact with the boss or a bike explodes the shot, then damages the target by this
  /// kind's weapon number; any other object is ignored. The shot's destruction waits for the
  /// end of the frame, so the damage after the explosion always runs.
  void Hit(SceneObject& shot, SceneObject& other, const Template& explosion, AtHit at) const;

  /// The explosion effect at the shot, in front of the road and the vehicles (depth -1), with
  /// the shot's turn; it goes 1 s later.
  static void Explode(SceneObject& shot, const Template& explosion);

  int WeaponNumber;
  float Speed = 5.0f;
  OwnComponent<Body2D> RB2D;
};
