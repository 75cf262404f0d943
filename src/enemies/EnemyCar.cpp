/*
 * Runs the boss car: its entry, its chase of the player along x, its volleys and its death.
 * OnFixedStep moves it, while OnFrame handles health, fire and stuck shots. The entry goes on
 * until the car is in place and turned, which is reported to the battle once; chase and attack
 * both need the battle to be out of its interlude with Dead not set. SetCarDetails fixes which
 * shot each of the three gun groups uses, and Attack picks the group through GunToFire. Damage
 * only lowers the health; the next OnFrame acts on it.
 */
#include "enemies/EnemyCar.h"

#include <algorithm>

#include "Log.h"
#include "ProfileStore.h"
#include "Random.h"
#include "SceneObject.h"
#include "Time.h"
#include "Trace.h"
#include "World.h"
#include "battle/CombatFormulas.h"
#include "enemies/ProjectileEnemy.h"
#include "profile/ProfileKeys.h"

namespace {
constexpr float kFollowLimit = 2.03f;
constexpr float kPositionY = 2.9f;
constexpr float kEntryAimY = 2.95f;
constexpr float kEntryShare = 0.03f;
constexpr float kFacingDown = 180.0f;
constexpr float kTurnRate = 360.0f;
constexpr Vector3 kShotScale{2.0f, 1.25f, 2.0f};

void Show(const ObjectRef& object) {
  if (SceneObject* o = object.Get()) o->SetActive(true);
}
}  // namespace

void EnemyCar::Describe(ScriptClassBuilder<EnemyCar>& c) {
  c.Field("BossVehicle", &EnemyCar::BossVehicle)
      .Field("BossSprites", &EnemyCar::BossSprites)
      .Field("Gun0TopRight", &EnemyCar::Gun0TopRight)
      .Field("Gun0TopLeft", &EnemyCar::Gun0TopLeft)
      .Field("Gun1FrontRight", &EnemyCar::Gun1FrontRight)
      .Field("Gun1FrontLeft", &EnemyCar::Gun1FrontLeft)
      .Field("Gun2BackRight", &EnemyCar::Gun2BackRight)
      .Field("Gun2BackLeft", &EnemyCar::Gun2BackLeft)
      .Field("SpawnpointTopRightLeft", &EnemyCar::SpawnpointTopRightLeft)
      .Field("SpawnpointTopRightRight", &EnemyCar::SpawnpointTopRightRight)
      .Field("SpawnpointTopLeftLeft", &EnemyCar::SpawnpointTopLeftLeft)
      .Field("SpawnpointTopLeftRight", &EnemyCar::SpawnpointTopLeftRight)
      .Field("SpawnpointRightFront1", &EnemyCar::SpawnpointRightFront1)
      .Field("SpawnpointRightFront2", &EnemyCar::SpawnpointRightFront2)
      .Field("SpawnpointRightFront3", &EnemyCar::SpawnpointRightFront3)
      .Field("SpawnpointLeftFront1", &EnemyCar::SpawnpointLeftFront1)
      .Field("SpawnpointLeftFront2", &EnemyCar::SpawnpointLeftFront2)
      .Field("SpawnpointLeftFront3", &EnemyCar::SpawnpointLeftFront3)
      .Field("SpawnpointBackRight", &EnemyCar::SpawnpointBackRight)
      .Field("SpawnpointBackLeft", &EnemyCar::SpawnpointBackLeft)
      .Field("Projectile", &EnemyCar::Projectile)
      .Field("BossExplosion", &EnemyCar::BossExplosion)
      .Field("StuckExplosion", &EnemyCar::StuckExplosion)
      .Field("StickySpawnpoint", &EnemyCar::StickySpawnpoint);
}

void EnemyCar::OnStarted() {
  battle_ = BattleState::Of(Object());
  const int mode = ProfileKeys::GameMode.Get(GetProfile());
  StuckTimerTemp = StuckTimer;
  // Modes 0 to 3 give 100, 130, 160 and 190 health, and pauses of 1.0, 0.75, 0.5 and 0.25 seconds.
  HealthMax = 100.0f + 30.0f * static_cast<float>(mode);
  FirePauseTimer = 1.0f - 0.25f * static_cast<float>(mode);
  FirePauseTimerTemp = FirePauseTimer;
  // The upper bound is left out, so the first volley comes from 0, 1 or 2, not from the back guns
  // at 3.
  GunToFire = GetRandom().Range(0, 3);
  // The director shows its bar just before it creates the boss.
  if (SceneObject* bar = GetWorld().Find("BossHealthImage"))
    BossHealthImage = ComponentRef<Image>(bar->Ref(), bar->GetComponent<Image>());
  // Must follow HealthMax, from which it fills the current health.
  SetCarDetails();
  Emit("summoned");
}

void EnemyCar::SetCarDetails() {
  HealthCurrent = HealthMax;

  const int w = battle_ ? battle_->WaveNumber : 0;
  // Levels 1 to 10 show sprites 0 to 9 in order, later ones any of those ten. Without a battle w
  // is 0 and look is -1, which the check below turns away, so the picture stays as it was.
  const int look = w <= 10 ? w - 1 : GetRandom().Range(0, 10);
  if (SpriteRenderer* r = BossVehicle.Get())
    if (look >= 0 && look < static_cast<int>(BossSprites.size())) r->Picture = BossSprites[look];

  for (const ObjectRef* gun : {&Gun0TopRight, &Gun0TopLeft, &Gun1FrontRight, &Gun1FrontLeft,
                               &Gun2BackRight, &Gun2BackLeft})
    Show(*gun);

  // Levels 1 to 6 fire one kind from every group, 7 to 10 a rising run of three; beyond the
  // tenth level each group draws its own. A level below 1 fires as the first.
  if (w <= 6) {
    ProjectileNumber[0] = ProjectileNumber[1] = ProjectileNumber[2] = std::max(w - 1, 0);
  } else if (w <= 10) {
    // Level 8 gives 1, 2, 3 to the top, front and back groups, level 10 gives 3, 4, 5.
    for (int g = 0; g < 3; ++g) ProjectileNumber[g] = w - 7 + g;
  } else {
    for (int g = 0; g < 3; ++g) ProjectileNumber[g] = GetRandom().Range(0, 6);
  }
  for (int g = 0; g < 3; ++g) {
    // A kind beyond the list leaves the group with an empty template, and Fire then makes no shot
    // for it.
    const int kind = ProjectileNumber[g];
    ProjectileForGun[g] =
        kind < static_cast<int>(Projectile.size()) ? Projectile[kind] : Template();
  }
}

void EnemyCar::OnFixedStep() {
  BattleState* battle = battle_.Get();
  Transform& t = Object().GetTransform();
  const float dt = GetTime().DeltaTime;

  if (battle && !battle->Interlude() && !battle->Dead) {
    if (SceneObject* car = battle->PlayerCarTransform.Get()) {
      Vector3 p = t.Position();
      p.x += (car->GetTransform().Position().x - p.x) * Speed * dt;
      p.x = std::clamp(p.x, -kFollowLimit, kFollowLimit);
      t.SetPosition(p);
    }
  }

  if (!InterludeBossInPosition) {
    const Vector3 p = t.Position();
    if (p.y < kPositionY) {
      // From y 2.0 one step climbs 0.95 * 0.03, to 2.0285, while x is drawn to the middle by the
      // same share.
      t.SetPosition(
          {p.x + (0.0f - p.x) * kEntryShare, p.y + (kEntryAimY - p.y) * kEntryShare, 0.0f});
    } else {
      t.SetPosition({0.0f, kPositionY, 0.0f});
      if (t.Rotation() < kFacingDown) {
        // Turning starts only once the car is in place; half a turn from 0 takes about half a
        // second. The last step may overshoot, so the angle is then set exactly.
        t.SetRotation(t.Rotation() + kTurnRate * dt);
      } else {
        t.SetRotation(kFacingDown);
        InterludeBossInPosition = true;
        BattleState::Report(battle_, BattleReport::BossInPosition);
        Emit("in_position");
      }
    }
  }
}

void EnemyCar::OnFrame() {
  if (HealthCurrent <= 0.0f) {
    Die();
  } else if (Image* bar = BossHealthImage.Get()) {
    bar->SetFillAmount(HealthCurrent / HealthMax);
  }

  const BattleState* battle = battle_.Get();
  if (battle && !battle->Interlude() && !battle->Dead) Attack();

  if (StickyStuck > 0) StuckTick();
}

void EnemyCar::Die() {
  // OnFrame updates the bar only while health is above 0, so the last fill has to be set here.
  if (Image* bar = BossHealthImage.Get()) bar->SetFillAmount(0.0f);
  Instantiate(BossExplosion, Object().GetTransform().Position(), 0.0f);
  if (BattleState* battle = battle_.Get()) {
    BattleState::Report(battle_, BattleReport::BossDestroyed);
    battle->AddScore(2 * int64_t{ProfileKeys::GameMode.Get(GetProfile())} + 2);
  }
  Emit("destroyed");
  Destroy(Object());
}

// Counts down only while a shot is stuck, and each tick goes through Damage as weapon number 3.
void EnemyCar::StuckTick() {
  StuckTimerTemp -= GetTime().DeltaTime;
  if (StuckTimerTemp > 0.0f) return;
  for (size_t i = 0; i < 2 && i < StickySpawnpoint.size(); ++i) {
    SceneObject* point = StickySpawnpoint[i].Get();
    if (!point) continue;
    const Vector3 p = point->GetTransform().Position();
    if (SceneObject* effect = Instantiate(StuckExplosion, {p.x, p.y, -1.0f}, 0.0f))
      Destroy(*effect, 1.0f);
  }
  Damage(3);
  StuckTimerTemp = StuckTimer;
}

void EnemyCar::Damage(int weaponnumber) {
  const BattleState* battle = battle_.Get();
  if (!battle) return;
  const int mode = battle->GameMode;
  if (mode < 0 || mode > 3) GetLog().Error("EnemyCar: Failed To Set temparmor!");
  const ProfileStore& profile = GetProfile();
  // Without a difficulty base the divisor may reach 0; such a hit does nothing.
  const float divisor = CombatFormulas::DifficultyDivisor(mode, battle->WaveNumber);
  const float amount = divisor > 0.0f
                           ? CombatFormulas::DamageToEnemy(
                                 weaponnumber, StickyStuck, ProfileKeys::Power.Get(profile),
                                 ProfileKeys::BoostPower.Get(profile), mode, battle->WaveNumber)
                           : 0.0f;
  HealthCurrent -= amount;
  if (GetTrace().Enabled())
    GetTrace().Emit("hit", {{"target", "boss"}, {"weapon", weaponnumber}, {"amount", amount}});
}

void EnemyCar::Attack() {
  FirePauseTimerTemp -= GetTime().DeltaTime;
  if (FirePauseTimerTemp > 0.0f) return;

  int group = -1;
  int shots = 0;
  // Reads group when called, so group must be set before the first shot of a branch. The count
  // takes in only shots that were really made.
  auto fire = [&](const ObjectRef& spawnpoint, float turn) {
    if (Fire(group, spawnpoint, turn)) ++shots;
  };
  // GunToFire has four values for three groups: 0 and 1 both mean the top guns, which so get two
  // turns in a full round of four.
  if (GunToFire == 0 || GunToFire == 1) {
    group = 0;
    // Narrow and wide spreads take turns.
    const bool wide = AlternateAttack;
    fire(SpawnpointTopRightLeft, wide ? -12.0f : -0.5f);
    fire(SpawnpointTopRightRight, wide ? -32.0f : -2.0f);
    fire(SpawnpointTopLeftLeft, wide ? 32.0f : 2.0f);
    fire(SpawnpointTopLeftRight, wide ? 12.0f : 0.5f);
    AlternateAttack = !AlternateAttack;
  }
  if (GunToFire == 2) {
    group = 1;
    fire(SpawnpointRightFront1, 5.0f);
    fire(SpawnpointRightFront2, 0.0f);
    fire(SpawnpointRightFront3, -5.0f);
    fire(SpawnpointLeftFront1, -5.0f);
    fire(SpawnpointLeftFront2, 0.0f);
    fire(SpawnpointLeftFront3, 5.0f);
  }
  if (GunToFire == 3) {
    group = 2;
    fire(SpawnpointBackRight, 0.0f);
    fire(SpawnpointBackLeft, 0.0f);
  }
  if (group >= 0 && GetTrace().Enabled())
    GetTrace().Emit("volley",
                    {{"group", group}, {"weapon", ProjectileNumber[group]}, {"shots", shots}});

  FirePauseTimerTemp = FirePauseTimer;

  auto changeGroup = [this] {
    ShotsFired = 0;
    GunToFire = GunToFire < 3 ? GunToFire + 1 : 0;
  };
  // Mode 0 changes guns after three volleys, mode 1 after two, mode 2 after each one. In mode 0 a
  // full round is thus six volleys from the top guns, three from the front and three from the
  // back. Mode 3 draws anew each time, so the same guns may fire twice running, and any other mode
  // stays with its first guns.
  switch (ProfileKeys::GameMode.Get(GetProfile())) {
    case 0:
      if (++ShotsFired >= 3) changeGroup();
      break;
    case 1:
      if (++ShotsFired >= 2) changeGroup();
      break;
    case 2:
      ++ShotsFired;
      changeGroup();
      break;
    case 3:
      GunToFire = GetRandom().Range(0, 4);
      break;
    default:
      break;
  }
}

// Returns null when the gun point is gone or the group has no shot to give, and Attack then leaves
// it out of its count. The turn is added to the angle the shot takes from its gun point.
SceneObject* EnemyCar::Fire(int group, const ObjectRef& spawnpoint, float turn) {
  SceneObject* point = spawnpoint.Get();
  if (!point || ProjectileForGun[group].Empty()) return nullptr;
  const Transform& muzzle = point->GetTransform();
  SceneObject* shot = Instantiate(ProjectileForGun[group], muzzle.Position(), muzzle.Rotation());
  if (!shot) return nullptr;
  if (auto* enemyShot = shot->GetComponent<ProjectileEnemy>())
    enemyShot->WeaponType(ProjectileNumber[group]);
  Transform& t = shot->GetTransform();
  t.SetRotation(t.Rotation() + turn);
  t.LocalScale = kShotScale;
  return shot;
}

void EnemyCar::Emit(const char* action) {
  if (GetTrace().Enabled()) GetTrace().Emit("boss", {{"action", action}});
}
