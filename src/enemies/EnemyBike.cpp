/*
 * Runs one enemy bike from its start to its end. OnStarted draws its look, weapon and first pause
 * and sets health and fire rate by game mode; OnFrame then moves it, settles leaving or death,
 * fires and runs the damage of stuck shots, in that order. Damage only lowers the health, and a
 * later OnFrame acts on it. The shared BattleState holds the count of bikes in play, which a bike
 * lowers as it goes; without that state OnFrame does nothing.
 */
#include "enemies/EnemyBike.h"

#include "ProfileStore.h"
#include "Random.h"
#include "SceneObject.h"
#include "Time.h"
#include "Trace.h"
#include "battle/CombatFormulas.h"
#include "enemies/ProjectileEnemy.h"
#include "profile/ProfileKeys.h"

void EnemyBike::Describe(ScriptClassBuilder<EnemyBike>& c) {
  c.Field("EnemyBikeSprites", &EnemyBike::EnemyBikeSprites)
      .Field("EnemyBikeSpriteRenderer", &EnemyBike::EnemyBikeSpriteRenderer)
      .Field("SpawnpointBikeLeft", &EnemyBike::SpawnpointBikeLeft)
      .Field("SpawnpointBikeRight", &EnemyBike::SpawnpointBikeRight)
      .Field("Projectiles", &EnemyBike::Projectiles)
      .Field("Explosion", &EnemyBike::Explosion)
      .Field("PowerUp", &EnemyBike::PowerUp)
      .Field("StuckExplosion", &EnemyBike::StuckExplosion)
      .Field("StickySpawnpoint", &EnemyBike::StickySpawnpoint);
}

namespace {

// The lowest and highest weapon number a bike of this wave may fire.
struct ShotRange {
  int Low;
  int High;
};

// Waves 1 to 9; any other wave may fire every kind.
constexpr ShotRange kShotRanges[] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {0, 2},
                                     {1, 3}, {2, 4}, {0, 3}, {1, 4}};

ShotRange ShotRangeForWave(int wave) {
  return wave >= 1 && wave <= 9 ? kShotRanges[wave - 1] : ShotRange{0, 5};
}

}  // namespace

void EnemyBike::OnStarted() {
  battle_ = BattleState::Of(Object());
  const int mode = ProfileKeys::GameMode.Get(GetProfile());

  // Two nested draws favour the first sprites; the last one never shows.
  const int r = GetRandom().Range(0, static_cast<int>(EnemyBikeSprites.size()));
  const int look = GetRandom().Range(0, r);
  if (EnemyBikeSpriteRenderer && look < static_cast<int>(EnemyBikeSprites.size()))
    EnemyBikeSpriteRenderer->Picture = EnemyBikeSprites[static_cast<size_t>(look)];

  StuckTimerTemp = StuckTimer;
  // Modes 0 to 3 give 1 to 4 health and a pause of 2.0 down to 0.5 seconds.
  HealthCurrent = static_cast<float>(mode + 1);
  FirePauseTimer = 2.0f - 0.5f * static_cast<float>(mode);
  // A random first wait keeps bikes that start together from firing in step.
  FirePauseTimerTemp = GetRandom().Range(0.0f, FirePauseTimer);

  const ShotRange range = ShotRangeForWave(battle_ ? battle_->WaveNumber : 0);
  // The integer draw leaves out its upper bound, so High needs the 1 added: wave 1 draws 0 or 1.
  ProjectileNumber = GetRandom().Range(range.Low, range.High + 1);
}

void EnemyBike::OnFrame() {
  BattleState* battle = battle_.Get();
  if (!battle) return;
  const float dt = GetTime().DeltaTime;
  Transform& t = Object().GetTransform();

  Vector3 p = t.Position();
  // At 0.5 units a second the ride from y 4.2, where hits begin to count, down to -6 takes 20.4
  // seconds.
  if (p.y > -6.0f) {
    t.SetPosition({p.x, p.y - Speed * dt, p.z});
  } else {
    left_ = true;
    battle->BikesInPlay -= 1;
    Emit("left");
    Destroy(Object());
  }

  // A bike that has just left is already off the director's count; it cannot die as well.
  if (HealthCurrent <= 0.0f && !left_) {
    const Vector3 at = t.Position();
    Instantiate(Explosion, at, 0.0f);
    battle->BikesInPlay -= 1;
    battle->AddScore(int64_t{ProfileKeys::GameMode.Get(GetProfile())} + 1);
    Instantiate(PowerUp, at, 0.0f);
    Emit("killed");
    Destroy(Object());
  }

  if (!battle->Dead) Attack();

  // The timer runs only while a shot is stuck, so the first tick comes half a second after that.
  // Since the health check stands above, a tick that kills shows on the next frame.
  if (StickyStuck >= 1) {
    StuckTimerTemp -= dt;
    if (StuckTimerTemp <= 0.0f) {
      for (size_t i = 0; i < 2 && i < StickySpawnpoint.size(); ++i) {
        SceneObject* point = StickySpawnpoint[i].Get();
        if (!point) continue;
        const Vector3 at = point->GetTransform().Position();
        if (SceneObject* sparks = Instantiate(StuckExplosion, {at.x, at.y, -1.0f}, 0.0f))
          Destroy(*sparks, 1.0f);
      }
      Damage(3);
      StuckTimerTemp = StuckTimer;
    }
  }
}

void EnemyBike::Attack() {
  FirePauseTimerTemp -= GetTime().DeltaTime;
  if (FirePauseTimerTemp > 0.0f) return;

  // Mode 3 fires both guns per volley, the others one gun in turn, left first. Mode 0 thus makes
  // about one shot every 2 seconds and mode 3 about four a second.
  if (ProfileKeys::GameMode.Get(GetProfile()) == 3) {
    Fire(SpawnpointBikeLeft, -1.0f);
    Fire(SpawnpointBikeRight, 1.0f);
  } else {
    if (SwitchFire)
      Fire(SpawnpointBikeRight, 1.0f);
    else
      Fire(SpawnpointBikeLeft, -1.0f);
    SwitchFire = !SwitchFire;
  }
  FirePauseTimerTemp = FirePauseTimer;
}

// ProjectileNumber picks the template and is also handed to the shot as its weapon type, so the
// order of Projectiles matters. A missing gun point or a number outside the list means no shot,
// but Attack restarts the pause all the same.
void EnemyBike::Fire(const ObjectRef& spawnpoint, float turn) {
  SceneObject* point = spawnpoint.Get();
  if (!point || ProjectileNumber < 0 || ProjectileNumber >= static_cast<int>(Projectiles.size()))
    return;
  const Transform& from = point->GetTransform();
  SceneObject* shot = Instantiate(Projectiles[static_cast<size_t>(ProjectileNumber)],
                                  from.Position(), from.Rotation());
  if (!shot) return;
  Transform& st = shot->GetTransform();
  st.SetRotation(st.Rotation() + turn);
  st.LocalScale = {2.0f, 1.25f, 2.0f};
  if (auto* behaviour = shot->GetComponent<ProjectileEnemy>())
    behaviour->WeaponType(ProjectileNumber);
}

void EnemyBike::Damage(int weaponnumber) {
  // Bikes entering at the top edge cannot be hurt yet.
  if (Object().GetTransform().Position().y > 4.2f) return;
  const BattleState* battle = battle_.Get();
  if (!battle) return;
  ProfileStore& profile = GetProfile();
  const float lost = CombatFormulas::DamageToEnemy(
      weaponnumber, StickyStuck, ProfileKeys::Power.Get(profile),
      ProfileKeys::BoostPower.Get(profile), battle->GameMode, battle->WaveNumber);
  HealthCurrent -= lost;
  if (GetTrace().Enabled())
    GetTrace().Emit("hit", {{"target", "bike"}, {"weapon", weaponnumber}, {"amount", lost}});
}

void EnemyBike::Emit(const char* action) {
  if (GetTrace().Enabled()) GetTrace().Emit("bike", {{"action", action}});
}
