/*
 * Turns a player shot's contact into an explosion and a damage call on the target's script, picked
 * by the target's tag.
 */
#include "enemies/PlayerShot.h"

#include "EngineContext.h"
#include "enemies/EnemyBike.h"
#include "enemies/EnemyCar.h"

void PlayerShot::Hit(SceneObject& shot, SceneObject& other, const Template& explosion,
                     AtHit at) const {
  auto explode = [&] {
    Explode(shot, explosion);
    if (at == AtHit::Vanish) shot.GetWorld().Destroy(shot);
  };
  if (other.CompareTag("Boss")) {
    // The tag alone sets off the explosion; a tagged object without an EnemyCar script just takes
    // no damage.
    explode();
    if (auto* boss = other.GetComponent<EnemyCar>()) boss->Damage(WeaponNumber);
  }
  if (other.CompareTag("Enemy")) {
    explode();
    if (auto* bike = other.GetComponent<EnemyBike>()) bike->Damage(WeaponNumber);
  }
}

void PlayerShot::Explode(SceneObject& shot, const Template& explosion) {
  const Transform& transform = shot.GetTransform();
  const Vector3 p = transform.Position();
  World& world = shot.GetWorld();
  // With no effect created there is nothing to schedule for removal.
  if (SceneObject* effect =
          world.GetContext().Instantiate(explosion, {p.x, p.y, -1.0f}, transform.Rotation()))
    world.Destroy(*effect, 1.0f);
}
