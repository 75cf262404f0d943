/*
 * Decides by one random draw, when the object starts, which reward it carries or whether it
 * vanishes at once. A surviving pick-up sinks frame by frame until it leaves the field or touches
 * the player. The drawn kind links the steps: it selects the picture at the start and the payment
 * on contact.
 */
#include "battle/PowerUp.h"

#include "Log.h"
#include "ProfileStore.h"
#include "Random.h"
#include "Saturating.h"
#include "SceneObject.h"
#include "SpriteRenderer.h"
#include "Time.h"
#include "Trace.h"
#include "profile/ProfileKeys.h"

namespace {

// Percent chances of health, currency and a gem, by game mode; the rest gives nothing.
constexpr int kNormalChances[4][3] = {{5, 15, 3}, {3, 20, 5}, {1, 25, 10}, {0, 30, 15}};
// Today's special level doubles currency and gems.
constexpr int kSpecialChances[4][3] = {{5, 30, 6}, {3, 40, 10}, {1, 50, 20}, {0, 60, 30}};

}  // namespace

void PowerUp::Describe(ScriptClassBuilder<PowerUp>& c) {
  c.Field("PowerUpSprites", &PowerUp::PowerUpSprites);
}

void PowerUp::OnStarted() {
  battle_ = BattleState::Of(Object());
  const int mode = ProfileKeys::GameMode.Get(GetProfile());
  const bool special = ProfileKeys::SpecialLevel.Get(GetProfile()) == 1;
  // A mode without a row gives nothing rather than reading past the tables.
  const int none[3] = {0, 0, 0};
  // The mode is checked before either table is indexed.
  const int* row = mode < 0 || mode > 3 ? none
                   : special            ? kSpecialChances[mode]
                                        : kNormalChances[mode];
  const int h = row[0], c = row[1], g = row[2];

  // The chances are laid end to end on one draw. Normal mode 0 has 5, 15 and 3: below 5 is health,
  // 5 to 19 currency, 20 to 22 a gem, and the rest nothing.
  const int r = GetRandom().Range(0, 100);
  int kind = 0;
  if (r < h) {
    kind = 0;
  } else if (r < h + c) {
    kind = 1;
  } else if (r < h + c + g) {
    kind = 2;
  } else {
    Destroy(Object());
    return;
  }

  PowerUpNumber = kind;
  if (auto* renderer = Object().GetComponent<SpriteRenderer>();
      renderer && kind < static_cast<int>(PowerUpSprites.size()))
    renderer->Picture = PowerUpSprites[static_cast<size_t>(kind)];
  Object().GetTransform().LocalScale = Scale;
  if (GetTrace().Enabled()) GetTrace().Emit("pickup", {{"action", "made"}, {"kind", kind}});
}

void PowerUp::OnFrame() {
  Transform& t = Object().GetTransform();
  const Vector3 p = t.Position();
  // Movement is scaled by the frame time, so the speed does not depend on the frame rate; at y -6
  // or lower the pick-up is removed unpaid.
  if (p.y > -6.0f)
    t.SetPosition({p.x, p.y - Speed * GetTime().DeltaTime, p.z});
  else
    Destroy(Object());
}

void PowerUp::OnContact(SceneObject& other) {
  if (!other.CompareTag("Player")) return;
  ProfileStore& profile = GetProfile();
  switch (PowerUpNumber) {
    case 0:
      // The director cuts health above the maximum back on its next frame.
      if (BattleState* battle = battle_.Get()) battle->HealthCurrent += battle->HealthMax * 0.5f;
      break;
    case 1:
      // The saturating sum stops at the type's limit, so a huge balance cannot wrap to a negative
      // one.
      ProfileKeys::Currency.Set(profile, Saturating::Add(ProfileKeys::Currency.Get(profile), 20));
      break;
    case 2:
      ProfileKeys::Gems.Set(profile, Saturating::Add(ProfileKeys::Gems.Get(profile), 1));
      break;
    default:
      GetLog().Error("CW: PowerUp: OnContact(): Hit Player, Failed Finding PowerUpNumber");
      // Returns before the trace and the removal, so an unknown kind pays nothing and stays in the
      // field.
      return;
  }
  if (GetTrace().Enabled())
    GetTrace().Emit("pickup", {{"action", "collected"}, {"kind", PowerUpNumber}});
  Destroy(Object());
}
