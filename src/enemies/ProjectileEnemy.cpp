/*
 * Flies an enemy shot and applies its damage to the player's car. The shooter's weapon number
 * selects the per-frame behaviour, while the profile's game mode, read once at the start, sets the
 * speed. Each frame writes the velocity first and then runs the kind's step, so a speed changed by
 * that step shows one frame later. The starting position is the reference for weaving, splitting
 * and growing.
 */
#include "enemies/ProjectileEnemy.h"

#include <cstddef>

#include "Log.h"
#include "ProfileStore.h"
#include "SceneObject.h"
#include "Time.h"
#include "Trace.h"
#include "battle/BattleState.h"
#include "battle/CombatFormulas.h"
#include "enemies/ShotField.h"
#include "profile/ProfileKeys.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// A new per-frame field that pushes the first template past byte 64 stops the build here.
static_assert(offsetof(ProjectileEnemy, ExplosionProjectileNormalRed) <= ProjectileEnemy::HotBytes);
#pragma GCC diagnostic pop

void ProjectileEnemy::Describe(ScriptClassBuilder<ProjectileEnemy>& c) {
  c.Field("ExplosionProjectileNormalRed", &ProjectileEnemy::ExplosionProjectileNormalRed)
      .Field("Weapon4", &ProjectileEnemy::Weapon4);
}

// Only stores the number; OnFrame acts on it, and a number outside 1 to 5 just flies straight.
void ProjectileEnemy::WeaponType(int tempweapontype) { WeaponNumber = tempweapontype; }

void ProjectileEnemy::OnStarted() {
  RB2D.Bind(*this);
  // The mode holds for the whole battle; kinds 1 and 3 read it every frame.
  const int mode = ProfileKeys::GameMode.Get(GetProfile());
  Mode = static_cast<int8_t>(mode);
  // Mode 2, for example, gives 3 + 0.5 * 2 = 4.
  Speed = 3.0f + 0.5f * static_cast<float>(mode);
  if (RB2D) RB2D->Velocity = Object().GetTransform().Up() * Speed;
  StartingPosition = Object().GetTransform().Position().XY();
}

void ProjectileEnemy::OnFrame() {
  Transform& t = Object().GetTransform();
  if (Body2D* body = RB2D.Get()) body->Velocity = t.Up() * Speed;

  if (ShotField::Outside(t.Position())) Destroy(Object());

  switch (WeaponNumber) {
    case 1:
      // In mode 2 the speed alternates between 4 and 5; kind 3 below alternates between 4 and a
      // standstill.
      Pulse(3.0f + 0.5f * static_cast<float>(Mode), 3.0f + static_cast<float>(Mode));
      break;
    case 2:
      Weave();
      break;
    case 3:
      Pulse(3.0f + 0.5f * static_cast<float>(Mode), 0.0f);
      break;
    case 4:
      Split();
      break;
    case 5:
      Grow();
      break;
    default:
      break;
  }
}

// Weapon3Position is a clock running at 5 per second. The first normal phase climbs from 0 to 1 in
// about 0.2 s, and the second phase falls from 0 to -1 in another 0.2 s. Only the upper end resets
// the clock, so later normal phases climb from -1 to 1 and last about 0.4 s.
void ProjectileEnemy::Pulse(float normalSpeed, float secondSpeed) {
  const float dt = GetTime().DeltaTime;
  if (Weapon3Movement) {
    Speed = normalSpeed;
    Weapon3Position += 5.0f * dt;
    if (Weapon3Position > 1.0f) {
      Weapon3Position = 0.0f;
      Weapon3Movement = false;
    }
  } else {
    Speed = secondSpeed;
    Weapon3Position -= 5.0f * dt;
    if (Weapon3Position < -1.0f) Weapon3Movement = true;
  }
}

void ProjectileEnemy::Weave() {
  Transform& t = Object().GetTransform();
  // The limit is tested before the move, so the shot can pass it by up to one step: 0.1 at 0.02 s
  // a frame.
  const float step = 5.0f * GetTime().DeltaTime;
  const float d = t.Position().x - StartingPosition.x;
  // The frame that turns the shot round does not move it sideways.
  if (Weapon2Movement) {
    if (d > -0.5f)
      t.Translate({-step, 0.0f, 0.0f});
    else
      Weapon2Movement = false;
  } else {
    if (d < 0.5f)
      t.Translate({step, 0.0f, 0.0f});
    else
      Weapon2Movement = true;
  }
}

void ProjectileEnemy::Split() {
  if (Weapon4Split) return;
  const Transform& t = Object().GetTransform();
  // A shot that started at y = 4 splits once it is below 1, not at exactly 1.
  if (t.Position().y - StartingPosition.y >= -3.0f) return;
  Weapon4Split = true;
  const float turns[2] = {25.0f, -25.0f};
  for (float turn : turns) {
    SceneObject* half = Instantiate(Weapon4, t.Position(), t.Rotation());
    if (!half) continue;
    Transform& ht = half->GetTransform();
    ht.LocalScale = {2.0f, 1.25f, 2.0f};
    ht.SetRotation(ht.Rotation() + turn);
    if (auto* shot = half->GetComponent<ProjectileEnemy>()) {
      // As kind 4 again, each half splits in turn after dropping 3 from its own start.
      shot->WeaponNumber = 4;
      // A template cannot name itself, so halves that name no halves of their own split into
      // the ones this shot made.
      if (shot->Weapon4.Empty()) shot->Weapon4 = Weapon4;
    }
  }
  Destroy(Object());
}

void ProjectileEnemy::Grow() {
  Transform& t = Object().GetTransform();
  if (t.LocalScale.y >= 5.0f) return;
  // Growth speeds up with the drop: 2 below the start, a 0.02 s frame adds 0.04 to each axis.
  // Above the start the value is negative and the shot shrinks.
  const float g = StartingPosition.y - t.Position().y;
  const float d = g * GetTime().DeltaTime;
  t.LocalScale = t.LocalScale + Vector3{d, d, d};
}

void ProjectileEnemy::OnContact(SceneObject& other) {
  if (!other.CompareTag("Player")) return;
  // The shot's one use of its battle, as it ends: thousands fly, few hit.
  BattleState* battle = BattleState::Of(Object()).Get();
  // Without a battle the contact neither hurts nor ends the shot.
  if (!battle) return;
  ProfileStore& profile = GetProfile();
  const int armor = ProfileKeys::Armor.Get(profile);
  const int boostArmor = ProfileKeys::BoostArmor.Get(profile);
  float damage = 0.0f;
  if (battle->GameMode >= 0 && battle->GameMode <= 3) {
    damage = CombatFormulas::ShotDamageToPlayer(WeaponNumber, battle->GameMode, battle->WaveNumber,
                                                armor, boostArmor);
  } else {
    // No difficulty at all, not even the wave's share.
    GetLog().Error("Projectile: Failed To Set tempdamage!");
    // Weapon 2 gives 1.2 before the armor divisor.
    damage = (static_cast<float>(WeaponNumber) * 0.1f + 1.0f) /
             CombatFormulas::ArmorDivisor(armor, boostArmor);
  }
  battle->HealthCurrent -= damage;
  if (GetTrace().Enabled())
    GetTrace().Emit("player_hit", {{"source", "shot"},
                                   {"weapon", WeaponNumber},
                                   {"amount", damage},
                                   {"health", battle->HealthCurrent}});
  Explode();
}

void ProjectileEnemy::Explode() {
  const Transform& t = Object().GetTransform();
  const Vector3 p = t.Position();
  if (SceneObject* boom =
          Instantiate(ExplosionProjectileNormalRed, {p.x, p.y, -1.0f}, t.Rotation()))
    Destroy(*boom, 1.0f);
  Destroy(Object());
}
