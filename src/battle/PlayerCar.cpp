/*
 * Dresses the player's car from the profile when it starts, then moves it in the fixed step and
 * fires, aims and takes ramming damage through the frame and contact calls. The battle's shared
 * state links it to the other scripts: the car writes its own reference, the closest enemy, health
 * and the bike count there, and reads the interlude flags that decide who steers and whether it
 * fights. OnStarted must run first, since it finds that state and fills the speed, the mounted
 * guns and the shot templates which the later calls use.
 */
#include "battle/PlayerCar.h"

#include <algorithm>
#include <string>

#include "Input.h"
#include "Log.h"
#include "ProfileStore.h"
#include "SceneObject.h"
#include "SpriteRenderer.h"
#include "Time.h"
#include "Trace.h"
#include "World.h"
#include "battle/CombatFormulas.h"
#include "profile/ProfileKeys.h"
#include "profile/ShotKinds.h"

namespace {

// Limits of the car's position while the player steers. The interlude's drive does not apply them:
// it may touch x 2.08 before it settles at 2.03.
constexpr float kMinX = -2.03f;
constexpr float kMaxX = 2.03f;
constexpr float kMinY = -4.0f;
constexpr float kMaxY = 3.0f;

// The boss-fight position, the window around it and the aim points 0.1 beyond the window, so
// that the interpolation never stalls short of it.
constexpr Vector2 kBossFightPosition{2.03f, -4.0f};
constexpr float kWindowLow = 1.98f;
constexpr float kWindowHigh = 2.08f;
constexpr Vector2 kAimFromLeft{2.13f, -4.0f};
constexpr Vector2 kAimFromRight{1.93f, -4.0f};

// One barrel: Slot indexes both Gun and ProjectileForGun, so barrels of one slot share a mount
// flag and a shot kind. Point is a pointer to a member, which lets one constant table serve
// whichever car Attack runs on.
struct Muzzle {
  size_t Slot;
  ObjectRef PlayerCar::*Point;
  float ExtraAngle;
};

// Slot by slot, each in firing order; a negative turn bends the shot to the right.
constexpr Muzzle kMuzzles[] = {
    {0, &PlayerCar::SpawnpointTopRightLeft, -0.5f}, {0, &PlayerCar::SpawnpointTopRightRight, -2.0f},
    {1, &PlayerCar::SpawnpointTopLeftLeft, 2.0f},   {1, &PlayerCar::SpawnpointTopLeftRight, 0.5f},
    {2, &PlayerCar::SpawnpointRightFront1, 5.0f},   {2, &PlayerCar::SpawnpointRightFront2, 0.0f},
    {2, &PlayerCar::SpawnpointRightFront3, -5.0f},  {3, &PlayerCar::SpawnpointLeftFront1, -5.0f},
    {3, &PlayerCar::SpawnpointLeftFront2, 0.0f},    {3, &PlayerCar::SpawnpointLeftFront3, 5.0f},
    {4, &PlayerCar::SpawnpointBackRight, 0.0f},     {5, &PlayerCar::SpawnpointBackLeft, 0.0f},
};

constexpr Vector3 kTopGunShotScale{1.25f, 1.0f, 1.25f};

// An empty reference is passed over, so a car without one of its gun pictures still starts.
void SetShown(const ObjectRef& object, bool shown) {
  if (SceneObject* o = object.Get()) o->SetActive(shown);
}

// With t held to [0, 1] the result cannot pass the target: from 0 to 2, a t of 0.05 gives 0.1, and
// a t of 1.5 gives 2.
Vector2 Lerp(Vector2 from, Vector2 to, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return from + (to - from) * t;
}

}  // namespace

// Ties each field's name to its member. Values worked out in OnStarted, such as MoveSpeed and
// ProjectileForGun, are left out because they come from the profile.
void PlayerCar::Describe(ScriptClassBuilder<PlayerCar>& c) {
  c.Field("Explosion", &PlayerCar::Explosion)
      .Field("CarSprites", &PlayerCar::CarSprites)
      .Field("Gun1TopRight", &PlayerCar::Gun1TopRight)
      .Field("Gun1TopLeft", &PlayerCar::Gun1TopLeft)
      .Field("Gun2FrontRight", &PlayerCar::Gun2FrontRight)
      .Field("Gun2FrontLeft", &PlayerCar::Gun2FrontLeft)
      .Field("Gun3BackRight", &PlayerCar::Gun3BackRight)
      .Field("Gun3BackLeft", &PlayerCar::Gun3BackLeft)
      .Field("SpawnpointTopRightLeft", &PlayerCar::SpawnpointTopRightLeft)
      .Field("SpawnpointTopRightRight", &PlayerCar::SpawnpointTopRightRight)
      .Field("SpawnpointTopLeftLeft", &PlayerCar::SpawnpointTopLeftLeft)
      .Field("SpawnpointTopLeftRight", &PlayerCar::SpawnpointTopLeftRight)
      .Field("SpawnpointRightFront1", &PlayerCar::SpawnpointRightFront1)
      .Field("SpawnpointRightFront2", &PlayerCar::SpawnpointRightFront2)
      .Field("SpawnpointRightFront3", &PlayerCar::SpawnpointRightFront3)
      .Field("SpawnpointLeftFront1", &PlayerCar::SpawnpointLeftFront1)
      .Field("SpawnpointLeftFront2", &PlayerCar::SpawnpointLeftFront2)
      .Field("SpawnpointLeftFront3", &PlayerCar::SpawnpointLeftFront3)
      .Field("SpawnpointBackRight", &PlayerCar::SpawnpointBackRight)
      .Field("SpawnpointBackLeft", &PlayerCar::SpawnpointBackLeft)
      .Field("Projectile", &PlayerCar::Projectile);
}

// Reads the profile once; a change to speed, guns or shot kinds made later does not reach this
// car. The battle state may be missing, so every method that uses it checks for that.
void PlayerCar::OnStarted() {
  battle_ = BattleState::Of(Object());
  ProfileStore& profile = GetProfile();

  int car = ProfileKeys::Cars.Get(profile);
  // A car index the list does not cover keeps the template's picture.
  if (auto* renderer = Object().GetComponent<SpriteRenderer>();
      renderer && car >= 0 && car < static_cast<int>(CarSprites.size()))
    renderer->Picture = CarSprites[static_cast<size_t>(car)];

  MoveSpeed = CombatFormulas::MoveFactor(ProfileKeys::Speed.Get(profile),
                                         ProfileKeys::BoostSpeed.Get(profile));
  // Starting with a full countdown puts the first volley a quarter of a second into the fighting,
  // not on its first frame.
  FireTimerTemp = FireTimer;

  // Only slots 2 to 5 are optional; a profile value other than 1 leaves the gun unmounted.
  for (int g = 2; g < 6; ++g) Gun[static_cast<size_t>(g)] = ProfileKeys::Gun.Get(profile, g) == 1;

  SetShown(Gun1TopRight, true);
  SetShown(Gun1TopLeft, true);
  SetShown(Gun2FrontRight, Gun[2]);
  SetShown(Gun2FrontLeft, Gun[3]);
  SetShown(Gun3BackRight, Gun[4]);
  SetShown(Gun3BackLeft, Gun[5]);

  for (size_t g = 0; g < 6; ++g) {
    ProjectileNumber[g] = ProfileKeys::ProjectileForGun.Get(profile, static_cast<int>(g));
    const int n = ProjectileNumber[g];
    // The list holds each kind's template at its number. An unknown kind leaves the gun without
    // a template: it stays silent rather than crash.
    ProjectileForGun[g] = ShotKinds::Find(n) && n < static_cast<int>(Projectile.size())
                              ? Projectile[static_cast<size_t>(n)]
                              : Template();
  }
}

// Repeated calls start from the new position, so each covers the same share of what is left and
// the car slows as it nears the target.
Vector2 PlayerCar::StepToward(Vector2 target) const {
  return Lerp(Object().GetTransform().Position().XY(), target, MoveSpeed);
}

// Either the player or the interlude moves the car in a step, never both. Without a battle state
// the car counts as not driven, and the player can still steer.
void PlayerCar::OnFixedStep() {
  Transform& transform = Object().GetTransform();
  Input& input = GetInput();
  BattleState* battle = battle_.Get();
  const bool driven = battle && battle->InterludeMovePlayer();
  // Keys and a stick steer as a finger held a little ahead of the car would.
  if (!driven && (input.PointerHeld() || input.Steering())) {
    // A held pointer wins over keys and stick.
    Vector2 moved = StepToward(input.PointerHeld() ? input.PointerWorld()
                                                   : input.SteerTarget(transform.Position().XY()));
    transform.SetPosition(Vector3{moved, 0.0f});
    // The step is limited, not the target: at x 2.0 with a share of 0.05, a finger at x 5 gives
    // 2.15, which is cut to 2.03.
    Vector2 clamped{std::clamp(moved.x, kMinX, kMaxX), std::clamp(moved.y, kMinY, kMaxY)};
    transform.SetPosition(Vector3{clamped, 0.0f});
  }

  if (driven) {
    float x = transform.Position().x;
    // A fast car would step over the window to the far aim point and back for ever: a step
    // stops at the window's far edge.
    if (x < kWindowLow) {
      Vector2 next = StepToward(kAimFromLeft);
      // At a share of 1 a car at x 0 would land on 2.13; it stops at 2.08 instead, which counts as
      // inside the window, and the next step settles it.
      next.x = std::min(next.x, kWindowHigh);
      transform.SetPosition(Vector3{next, 0.0f});
    } else if (x > kWindowHigh) {
      Vector2 next = StepToward(kAimFromRight);
      next.x = std::max(next.x, kWindowLow);
      transform.SetPosition(Vector3{next, 0.0f});
    } else {
      transform.SetPosition(Vector3{kBossFightPosition, 0.0f});
      // Sent on each fixed step while the car is driven and inside the window, so the receiver has
      // to cope with repeats until the phase moves on.
      BattleState::Report(battle_, BattleReport::PlayerInPosition);
    }
  }
}

void PlayerCar::OnFrame() {
  BattleState* battle = battle_.Get();
  if (!battle) return;
  // Written before the interlude check, so other scripts can find the car during interludes too.
  battle->PlayerCarTransform = Self();
  if (battle->Interlude()) return;
  // The volley leaves before the target is renewed, so ClosestEnemy still holds its earlier value
  // while the shots are made.
  Attack();
  battle->ClosestEnemy = FindClosestEnemyBike();
  // The boss becomes the target only when no bike is found, even if the boss is nearer than a bike
  // would be.
  if (!battle->ClosestEnemy) battle->ClosestEnemy = FindClosestEnemyBoss();
}

ObjectRef PlayerCar::FindClosest(const char* tag) const {
  Vector3 car = Object().GetTransform().Position();
  SceneObject* closest = nullptr;
  float best = 0.0f;
  for (SceneObject* o : GetWorld().FindObjectsWithTag(tag)) {
    Vector3 d = o->GetTransform().Position() - car;
    // Squared distance gives the same order without a square root: offsets (3, 4, 0) and (0, 4, 0)
    // compare as 25 and 16.
    float distance = d.x * d.x + d.y * d.y + d.z * d.z;
    // Strictly nearer only: of equally near enemies the first listed stays the target.
    if (!closest || distance < best) {
      closest = o;
      best = distance;
    }
  }
  return closest ? closest->Ref() : ObjectRef();
}

ObjectRef PlayerCar::FindClosestEnemyBike() const { return FindClosest("Enemy"); }

ObjectRef PlayerCar::FindClosestEnemyBoss() const { return FindClosest("Boss"); }

// The countdown runs only when OnFrame calls this, so it stands still during interludes.
void PlayerCar::Attack() {
  FireTimerTemp -= GetTime().DeltaTime;
  if (FireTimerTemp > 0.0f) return;

  for (const Muzzle& muzzle : kMuzzles) {
    const size_t g = muzzle.Slot;
    // The two top guns are always mounted.
    if (g >= 2 && !Gun[g]) continue;
    const Template& shot = ProjectileForGun[g];
    SceneObject* point = (this->*muzzle.Point).Get();
    // Skips just this barrel; the others still fire, and the countdown restarts even if nothing
    // was made.
    if (shot.Empty() || !point) continue;
    const Transform& at = point->GetTransform();
    SceneObject* made = Instantiate(shot, at.Position(), at.Rotation());
    if (!made) continue;
    Transform& t = made->GetTransform();
    // The turn is added to the rotation the shot was made with, so it stays relative to its spawn
    // point.
    t.SetRotation(t.Rotation() + muzzle.ExtraAngle);
    if (g < 2) t.LocalScale = kTopGunShotScale;
  }

  // The overshoot is dropped: at 30 frames a second volleys come every 8th frame.
  FireTimerTemp = FireTimer;
}

// Contacts during an interlude are ignored altogether: the bike stays, and neither health nor the
// bike count changes.
void PlayerCar::OnContact(SceneObject& other) {
  BattleState* battle = battle_.Get();
  if (!battle || !other.CompareTag("Enemy") || battle->Interlude()) return;

  float damage = 0.0f;
  if (battle->GameMode >= 0 && battle->GameMode <= 3) {
    ProfileStore& profile = GetProfile();
    damage = CombatFormulas::RammingDamage(battle->GameMode, battle->HealthMax,
                                           ProfileKeys::Armor.Get(profile),
                                           ProfileKeys::BoostArmor.Get(profile));
  } else {
    // With an unknown mode damage stays 0, yet the bike is still destroyed and counted out below.
    GetLog().Error("PleyerCar: Failed To Set tempdamage!");
  }

  // Taken before the bike is destroyed, because the explosion is placed there.
  Vector3 where = other.GetTransform().Position();
  Destroy(other);
  if (SceneObject* explosion = Instantiate(Explosion, where, 0.0f)) Destroy(*explosion, 1.0f);

  battle->HealthCurrent -= damage;
  // Bikes lost by ramming must be counted out here, or the shared count would keep a bike that is
  // gone.
  battle->BikesInPlay -= 1.0f;

  if (GetTrace().Enabled()) {
    GetTrace().Emit("bike", {{"action", "rammed"}});
    GetTrace().Emit("player_hit",
                    {{"source", "ram"}, {"amount", damage}, {"health", battle->HealthCurrent}});
  }
}
