#include "bot/BotPilot.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "Body2D.h"
#include "Collider2D.h"
#include "SceneObject.h"
#include "SpriteRenderer.h"
#include "World.h"
#include "battle/PowerUp.h"
#include "enemies/ProjectileEnemy.h"

namespace {

// The part of the field the car may drive in (the car's own clamp).
constexpr float kMinX = -2.03f;
constexpr float kMaxX = 2.03f;
constexpr float kMinY = -4.0f;
constexpr float kCarMaxY = 3.0f;
// The finger may go anywhere on the screen: beyond the car's area it drives the car to the
// edge faster. The bot keeps the car in the lower part: more time to see shots and bikes coming.
constexpr float kFingerMinX = -2.9f;
constexpr float kFingerMaxX = 2.9f;
constexpr std::array<float, 5> kRows = {-5.0f, -4.0f, -3.0f, -2.0f, -1.0f};
// The look-ahead step at which the car counts as settled where the finger takes it.
constexpr size_t kSettleStep = 9;
constexpr Vector2 kCarHalf{0.4f, 0.7f};
constexpr float kFixedStep = 0.02f;
// How far ahead the car's path is checked, and in what steps.
// Finer at first, where a quick move can pass through a shot between two looks.
constexpr std::array<float, BotPilot::kSteps> kAhead = {0.02f, 0.04f, 0.07f, 0.10f, 0.14f, 0.18f,
                                                        0.23f, 0.28f, 0.34f, 0.40f, 0.48f, 0.56f,
                                                        0.66f, 0.78f, 0.92f, 1.08f, 1.26f, 1.44f};
constexpr float kPickupSpeed = 1.0f;
constexpr float kBikeSpeed = 0.5f;
constexpr float kWeave = 0.5f;
// What costs what: a shot's hit, a ram, and a unit off the line under the target.
constexpr float kShot = 40.0f;
constexpr float kRam = 400.0f;
constexpr float kBikeMargin = 0.35f;
constexpr float kAim = 3.0f;
// A whole volley off the target, against all of it on.
constexpr float kAimHit = 3.0f;
constexpr float kShotRadius = 0.075f;
// Of the gap between a shot and a bike above it, the share the shot covers before they meet.
constexpr float kMeet = 5.0f / 5.5f;
constexpr float kSplitDrop = 3.0f;
constexpr float kSplitTurn = 25.0f * 3.14159265f / 180.0f;
constexpr float kGrownRadius = 0.06f * 5.0f * 2.0f;

Vector2 HalfOf(const SceneObject& o, Vector2 fallback) {
  if (const auto* c = o.GetComponent<Collider2D>()) {
    const Vector3 s = o.GetTransform().LocalScale;
    if (c->Shape == Collider2D::ShapeKind::Circle)
      return {c->Radius * std::fabs(s.x), c->Radius * std::fabs(s.y)};
    return {c->Size.x * 0.5f * std::fabs(s.x), c->Size.y * 0.5f * std::fabs(s.y)};
  }
  return fallback;
}

Vector2 VelocityOf(const SceneObject& o, Vector2 fallback) {
  if (const auto* b = o.GetComponent<Body2D>(); b && (b->Velocity.x != 0 || b->Velocity.y != 0))
    return b->Velocity;
  return fallback;
}

BotPilot::Thing MakeThing(Vector2 position, Vector2 velocity, Vector2 half) {
  BotPilot::Thing t;
  t.Position = position;
  t.Velocity = velocity;
  t.HalfSize = half;
  return t;
}

}  // namespace

bool BotPilot::Look(const World& world, float moveFactor, float health, Field& out) {
  out = Field{};
  out.MoveFactor = moveFactor;
  out.Health = health;
  SceneObject* car = world.FindWithTag("Player");
  if (!car) return false;
  out.Car = car->GetTransform().Position().XY();
  if (SceneObject* boss = world.FindWithTag("Boss"))
    out.Boss = MakeThing(boss->GetTransform().Position().XY(), {}, HalfOf(*boss, {0.7f, 1.15f}));
  ++looks_;
  // Bikes, shots and pick-ups all have a collider. What an object is, and its size, are asked
  // once in its life: the questions go through its components, and a battle has a hundred or
  // more objects in flight.
  for (const Collider2D* c : world.Tracked<Collider2D>()) {
    const SceneObject& o = c->Object();
    if (o.IsDestroyed() || !o.ActiveInHierarchy()) continue;
    auto [it, fresh] = seen_.try_emplace(o.Serial());
    Seen& seen = it->second;
    if (fresh) {
      seen.First = o.GetTransform().Position().XY();
      if (o.CompareTag("Enemy")) {
        seen.What = Kind::Bike;
        seen.Half = HalfOf(o, {0.22f, 0.4f});
      } else if (o.GetComponent<ProjectileEnemy>()) {
        seen.What = Kind::Shot;
        seen.Half = HalfOf(o, {0.08f, 0.08f});
        // The kinds by their template's name: each moves its own way.
        const std::string& name = o.Name();
        seen.Moves = name == "ShotEnemy2"                               ? Motion::Weaves
                     : name == "ShotEnemy4" || name == "ShotEnemy4Half" ? Motion::Splits
                     : name == "ShotEnemy5"                             ? Motion::Grows
                                                                        : Motion::Straight;
      } else if (o.GetComponent<PowerUp>()) {
        seen.What = Kind::Pickup;
        seen.Half = HalfOf(o, {0.2f, 0.2f});
      }
    }
    seen.Look = looks_;
    if (seen.What == Kind::Bike) {
      out.Bikes.push_back(
          MakeThing(o.GetTransform().Position().XY(), {0.0f, -kBikeSpeed}, seen.Half));
    } else if (seen.What == Kind::Shot) {
      Thing shot =
          MakeThing(o.GetTransform().Position().XY(), VelocityOf(o, {0.0f, -3.0f}), seen.Half);
      if (seen.Moves == Motion::Weaves) {
        // Weaves half a unit either side of where it was fired.
        shot.Position.x = seen.First.x;
        shot.HalfSize.x += kWeave;
      } else if (seen.Moves == Motion::Splits) {
        // Splits in two, 25 degrees either way, three units below where it was fired; so do
        // the halves, three units below where they began.
        const float speed = std::fabs(shot.Velocity.y);
        const float left = shot.Position.y - (seen.First.y - kSplitDrop);
        shot.SplitIn = speed > 0.1f ? std::max(0.0f, left / speed) : -1.0f;
      } else if (seen.Moves == Motion::Grows) {
        // Grows as it flies, up to five times its start.
        shot.HalfSize = {kGrownRadius, kGrownRadius};
      }
      // Some shots surge or stop: their place ahead is a stretch, not a point.
      shot.HalfSize.y += 0.15f * std::fabs(shot.Velocity.y);
      out.Shots.push_back(shot);
    } else if (seen.What == Kind::Pickup) {
      // What it pays shows in its picture once it has chosen.
      if (seen.Pays == Reward::Unknown && o.AllScriptsStarted())
        if (const auto* picture = o.GetComponent<SpriteRenderer>()) {
          const std::string& name = picture->Picture.Name;
          seen.Pays = name == "pickup_gem"      ? Reward::Gem
                      : name == "pickup_health" ? Reward::Health
                                                : Reward::Currency;
        }
      Thing p = MakeThing(o.GetTransform().Position().XY(), {0.0f, -kPickupSpeed}, seen.Half);
      // Gems are the scarcest; health is worth most to a hurt car and nothing to a whole one.
      p.Worth = seen.Pays == Reward::Gem      ? 5.0f
                : seen.Pays == Reward::Health ? (health < 0.6f   ? 6.0f
                                                 : health < 0.9f ? 2.0f
                                                                 : 0.0f)
                                              : 2.0f;
      out.Pickups.push_back(p);
    }
  }
  std::erase_if(seen_, [&](const auto& s) { return s.second.Look != looks_; });
  return true;
}

void BotPilot::Foresee(const Field& f) {
  // The car closes a MoveFactor share of the gap each fixed step.
  const float keep = 1.0f - std::clamp(f.MoveFactor, 0.001f, 1.0f);
  auto add = [](std::vector<Hazard>& to, Vector2 at, Vector2 half, float margin, float weight) {
    to.push_back({at, {kCarHalf.x + half.x + margin, kCarHalf.y + half.y + margin}, weight});
  };
  for (size_t k = 0; k < kAhead.size(); ++k) {
    const float t = kAhead[k];
    ahead_.Left[k] = std::pow(keep, t / kFixedStep);
    std::vector<Hazard>& hazards = ahead_.Hazards[k];
    hazards.clear();
    // Sooner matters more: there is less time to turn away.
    // Each step stands for the time up to the one before.
    const float span = (t - (k == 0 ? 0.0f : kAhead[k - 1])) / 0.09f;
    const float urgency = (1.5f - t / kAhead.back()) * span;
    for (const Thing& s : f.Shots) {
      // Where a shot and what it splits into will be `ahead` seconds on.
      auto place = [&](auto& self, Vector2 at, Vector2 v, float splitIn, float ahead) -> void {
        if (splitIn < 0.0f || ahead <= splitIn) {
          add(hazards, at + v * ahead, s.HalfSize, 0.12f, kShot * urgency);
          return;
        }
        for (float turn : {kSplitTurn, -kSplitTurn}) {
          const Vector2 half{v.x * std::cos(turn) - v.y * std::sin(turn),
                             v.x * std::sin(turn) + v.y * std::cos(turn)};
          const float down = std::fabs(half.y);
          self(self, at + v * splitIn, half, down > 0.1f ? kSplitDrop / down : -1.0f,
               ahead - splitIn);
        }
      };
      place(place, s.Position, s.Velocity, s.SplitIn, t);
    }
    // A bike that rams takes a quarter of the health or more: keep well clear.
    for (const Thing& b : f.Bikes)
      add(hazards, b.Position + b.Velocity * t, b.HalfSize, kBikeMargin, kRam * urgency);
    if (f.Boss.HalfSize.x > 0.0f)
      add(hazards, f.Boss.Position, f.Boss.HalfSize, 0.4f, kRam * urgency);
  }
}

void BotPilot::Row(const Field& f, float fingerY, Near& out) const {
  for (size_t i = 0; i < ahead_.Left.size(); ++i) {
    // Every finger point of a row puts the car at the same height at each step: the dangers
    // it cannot touch there are left out once for the row.
    const float carY = std::clamp(fingerY + (f.Car.y - fingerY) * ahead_.Left[i], kMinY, kCarMaxY);
    out[i].clear();
    for (const Hazard& h : ahead_.Hazards[i]) {
      const float dy = std::fabs(carY - h.At.y);
      if (dy >= h.Reach.y) continue;
      out[i].push_back({h.At.x, h.Reach.x, h.Weight, 1.0f - dy / h.Reach.y});
    }
  }
}

float BotPilot::CarX(const Field& f, float fingerX, size_t step) const {
  // The car follows the finger by a share of the gap and stops at the edges of its area.
  return std::clamp(fingerX + (f.Car.x - fingerX) * ahead_.Left[step], kMinX, kMaxX);
}

float BotPilot::Danger(const Field& f, float fingerX, const Near& row) const {
  float cost = 0.0f;
  for (size_t i = 0; i < ahead_.Left.size(); ++i) {
    const float x = CarX(f, fingerX, i);
    for (const NearHazard& h : row[i]) {
      // How deep the car's box and the danger's overlap, as a share of the nearer axis' reach.
      const float dx = std::fabs(x - h.AtX);
      if (dx >= h.ReachX) continue;
      cost += h.Weight * std::min(1.0f - dx / h.ReachX, h.ByY);
    }
  }
  return cost;
}

void BotPilot::Dangers(const Near& row, std::array<float, kColumns>& out) const {
  out.fill(0.0f);
  for (size_t i = 0; i < ahead_.Left.size(); ++i) {
    // The car's x grows with the finger's, so the columns a danger reaches are a run of them.
    const std::array<float, kColumns>& xs = columnX_[i];
    for (const NearHazard& h : row[i]) {
      const auto from = std::upper_bound(xs.begin(), xs.end(), h.AtX - h.ReachX);
      const auto to = std::lower_bound(from, xs.end(), h.AtX + h.ReachX);
      for (auto it = from; it != to; ++it) {
        const float dx = std::fabs(*it - h.AtX);
        if (dx >= h.ReachX) continue;
        out[static_cast<size_t>(it - xs.begin())] +=
            h.Weight * std::min(1.0f - dx / h.ReachX, h.ByY);
      }
    }
  }
}

float BotPilot::Rest(const Field& f, Vector2 finger) const {
  float cost = 0.0f;
  // Where the car settles: a finger beyond the car's area is a quick move to its edge.
  const float settle = CarX(f, finger.x, kSettleStep);
  cost += Aim(settle);
  const size_t last = ahead_.Left.size() - 1;
  const float endY =
      std::clamp(finger.y + (f.Car.y - finger.y) * ahead_.Left[last], kMinY, kCarMaxY);
  cost += 0.4f * std::fabs(endY - (kMinY + 0.4f));

  // Pick-ups fall toward the car: meet the ones in reach.
  for (const Thing& p : f.Pickups) {
    const float t = std::max(0.0f, (p.Position.y - endY) / kPickupSpeed);
    if (t > 3.0f || p.Position.y < f.Car.y - 0.5f) continue;
    cost += p.Worth * std::min(1.0f, std::fabs(settle - p.Position.x) / 1.5f) - p.Worth;
  }
  // Calm hands: a new finger point far from the last costs a little.
  const Vector2 d = finger - last_;
  cost += 0.15f * std::sqrt(d.x * d.x + d.y * d.y);
  return cost;
}

std::vector<BotPilot::GunLine> BotPilot::Guns(const bool mounted[4]) {
  // The muzzles of each gun and the turn of their shots (degrees, counter-clockwise); a shot
  // turned by a degrees bends -tan(a) sideways for each unit up.
  struct Muzzle {
    float X, Y, Turn;
  };
  static const std::vector<Muzzle> kTop = {
      {0.16f, 0.5f, -0.5f}, {0.24f, 0.5f, -2.0f}, {-0.24f, 0.5f, 2.0f}, {-0.16f, 0.5f, 0.5f}};
  static const std::vector<Muzzle> kGun[4] = {
      {{0.31f, 0.72f, 5.0f}, {0.36f, 0.74f, 0.0f}, {0.41f, 0.72f, -5.0f}},
      {{-0.31f, 0.72f, -5.0f}, {-0.36f, 0.74f, 0.0f}, {-0.41f, 0.72f, 5.0f}},
      {{0.38f, -0.15f, 0.0f}},
      {{-0.38f, -0.15f, 0.0f}}};
  std::vector<GunLine> out;
  auto add = [&](const std::vector<Muzzle>& muzzles) {
    for (const Muzzle& m : muzzles)
      out.push_back({{m.X, m.Y}, -std::tan(m.Turn * 3.14159265f / 180.0f)});
  };
  add(kTop);
  for (int g = 0; g < 4; ++g)
    if (mounted[g]) add(kGun[g]);
  return out;
}

void BotPilot::Target(const Field& f) {
  aimAt_.clear();
  // The lowest target that can be hurt (bikes above 4.2 cannot), or the boss.
  const Thing* target = nullptr;
  for (const Thing& b : f.Bikes)
    if (b.Position.y < 4.3f && b.Position.y > f.Car.y + 1.3f &&
        (!target || b.Position.y < target->Position.y))
      target = &b;
  if (!target && f.Boss.HalfSize.x > 0.0f) target = &f.Boss;
  if (!target) return;
  static const bool kTopOnly[4] = {false, false, false, false};
  static const std::vector<GunLine> kTopLines = Guns(kTopOnly);
  const std::vector<GunLine>& lines = f.Guns.empty() ? kTopLines : f.Guns;
  // Shots fly up at 5 units a second and bikes come down at half a unit: they meet a little
  // below where the bike is now.
  const bool bike = target->Velocity.y < 0.0f;
  aimReach_ = target->HalfSize.x + kShotRadius;
  for (const GunLine& l : lines) {
    const float up =
        std::max(0.0f, target->Position.y - f.Car.y - l.From.y) * (bike ? kMeet : 1.0f);
    // The car's middle that puts this line's shot on the target.
    aimAt_.push_back(target->Position.x - l.From.x - l.Slope * up);
  }
}

float BotPilot::Aim(float x) const {
  // Nothing to shoot at: wait in the middle, where every spawn point is in reach.
  if (aimAt_.empty()) return 0.5f * std::fabs(x);
  // As much of the volley as can be on the target: the outer front shots reach a bike from
  // beside its own line of fire.
  int hits = 0;
  float nearest = 1e9f;
  for (const float at : aimAt_) {
    const float off = std::fabs(x - at);
    if (off < aimReach_) ++hits;
    nearest = std::min(nearest, std::max(0.0f, off - aimReach_ * 0.5f));
  }
  return kAimHit * (1.0f - static_cast<float>(hits) / static_cast<float>(aimAt_.size())) +
         kAim * nearest;
}

Vector2 BotPilot::Choose(const Field& f) {
  if (!started_) {
    last_ = f.Car;
    started_ = true;
  }
  Foresee(f);
  Target(f);
  Row(f, last_.y, rows_[0]);
  Vector2 best = last_;
  float bestCost = Danger(f, last_.x, rows_[0]) + Rest(f, last_);
  std::array<float, kColumns> fingerX;
  for (size_t ix = 0; ix < kColumns; ++ix)
    fingerX[ix] = kFingerMinX + (kFingerMaxX - kFingerMinX) * static_cast<float>(ix) /
                                    static_cast<float>(kColumns - 1);
  for (size_t i = 0; i < kSteps; ++i)
    for (size_t ix = 0; ix < kColumns; ++ix) columnX_[i][ix] = CarX(f, fingerX[ix], i);
  std::array<float, kColumns> danger;
  for (size_t iy = 0; iy < kRows.size(); ++iy) {
    Row(f, kRows[iy], rows_[iy + 1]);
    Dangers(rows_[iy + 1], danger);
    for (size_t ix = 0; ix < kColumns; ++ix) {
      const Vector2 finger{fingerX[ix], kRows[iy]};
      const float c = danger[ix] + Rest(f, finger);
      if (c < bestCost) {
        bestCost = c;
        best = finger;
      }
    }
  }
  last_ = best;
  return best;
}
