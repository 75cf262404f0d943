#include "bot/BotPilot.h"

#include <algorithm>
#include <cmath>

#include "Body2D.h"
#include "Collider2D.h"
#include "SceneObject.h"
#include "World.h"
#include "battle/PowerUp.h"
#include "enemies/ProjectileEnemy.h"

namespace {

// The part of the field the car may drive in (the car's own clamp).
constexpr float kMinX = -2.03f;
constexpr float kMaxX = 2.03f;
constexpr float kMinY = -4.0f;
// The bot stays in the lower part: more time to see shots and bikes coming.
constexpr float kMaxY = -1.0f;
constexpr Vector2 kCarHalf{0.4f, 0.7f};
constexpr float kFixedStep = 0.02f;
// How far ahead the car's path is checked, and in what steps.
constexpr int kLookSteps = 16;
constexpr float kLookStep = 0.09f;
constexpr float kPickupSpeed = 1.0f;
constexpr float kBikeSpeed = 0.5f;
// The top guns sit 0.2 either side of the car's middle.
constexpr float kGunOffset = 0.2f;
constexpr float kWeave = 0.5f;
// What costs what: a shot's hit, a ram, and a unit off the line under the target.
constexpr float kShot = 40.0f;
constexpr float kRam = 400.0f;
constexpr float kAim = 3.0f;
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
        seen.Moves = name == "ShotEnemy2"   ? Motion::Weaves
                     : name == "ShotEnemy4" ? Motion::Splits
                     : name == "ShotEnemy5" ? Motion::Grows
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
        // Splits in two, 25 degrees either way, three units below where it was fired.
        const float speed = std::fabs(shot.Velocity.y);
        const float left = shot.Position.y - (seen.First.y - kSplitDrop);
        shot.SplitIn = speed > 0.1f ? std::max(0.0f, left / speed) : -1.0f;
        for (int h = 0; h < 2; ++h) {
          const float a = (h == 0 ? 1.0f : -1.0f) * kSplitTurn;
          shot.HalfVelocity[h] = {shot.Velocity.x * std::cos(a) - shot.Velocity.y * std::sin(a),
                                  shot.Velocity.x * std::sin(a) + shot.Velocity.y * std::cos(a)};
        }
      } else if (seen.Moves == Motion::Grows) {
        // Grows as it flies, up to five times its start.
        shot.HalfSize = {kGrownRadius, kGrownRadius};
      }
      // Some shots surge or stop: their place ahead is a stretch, not a point.
      shot.HalfSize.y += 0.15f * std::fabs(shot.Velocity.y);
      out.Shots.push_back(shot);
    } else if (seen.What == Kind::Pickup) {
      out.Pickups.push_back(
          MakeThing(o.GetTransform().Position().XY(), {0.0f, -kPickupSpeed}, seen.Half));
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
  for (int i = 1; i <= kLookSteps; ++i) {
    const float t = kLookStep * static_cast<float>(i);
    ahead_.Left[static_cast<size_t>(i - 1)] = std::pow(keep, t / kFixedStep);
    std::vector<Hazard>& hazards = ahead_.Hazards[static_cast<size_t>(i - 1)];
    hazards.clear();
    // Sooner matters more: there is less time to turn away.
    const float urgency = 1.5f - t / (kLookStep * kLookSteps);
    for (const Thing& s : f.Shots) {
      if (s.SplitIn >= 0.0f && t > s.SplitIn) {
        const Vector2 split = s.Position + s.Velocity * s.SplitIn;
        for (const Vector2& v : s.HalfVelocity)
          add(hazards, split + v * (t - s.SplitIn), s.HalfSize, 0.12f, kShot * urgency);
        continue;
      }
      add(hazards, s.Position + s.Velocity * t, s.HalfSize, 0.12f, kShot * urgency);
    }
    // A bike that rams takes a quarter of the health or more: keep well clear.
    for (const Thing& b : f.Bikes)
      add(hazards, b.Position + b.Velocity * t, b.HalfSize, 0.35f, kRam * urgency);
    if (f.Boss.HalfSize.x > 0.0f)
      add(hazards, f.Boss.Position, f.Boss.HalfSize, 0.4f, kRam * urgency);
  }
}

void BotPilot::Row(const Field& f, float fingerY, Near& out) const {
  for (size_t i = 0; i < ahead_.Left.size(); ++i) {
    // Every finger point of a row puts the car at the same height at each step: the dangers
    // it cannot touch there are left out once for the row.
    const float carY = fingerY + (f.Car.y - fingerY) * ahead_.Left[i];
    out[i].clear();
    for (const Hazard& h : ahead_.Hazards[i]) {
      const float dy = std::fabs(carY - h.At.y);
      if (dy >= h.Reach.y) continue;
      out[i].push_back({h.At.x, h.Reach.x, h.Weight, 1.0f - dy / h.Reach.y});
    }
  }
}

float BotPilot::Cost(const Field& f, Vector2 finger, const Near& row) const {
  float cost = 0.0f;
  for (size_t i = 0; i < ahead_.Left.size(); ++i) {
    const float carX = finger.x + (f.Car.x - finger.x) * ahead_.Left[i];
    for (const NearHazard& h : row[i]) {
      // How deep the car's box and the danger's overlap, as a share of the nearer axis' reach.
      const float dx = std::fabs(carX - h.AtX);
      if (dx >= h.ReachX) continue;
      cost += h.Weight * std::min(1.0f - dx / h.ReachX, h.ByY);
    }
  }

  // Line a top gun up under the lowest target that can be hurt (bikes above 4.2 cannot).
  const Thing* target = nullptr;
  for (const Thing& b : f.Bikes)
    if (b.Position.y < 4.3f && b.Position.y > f.Car.y + 1.3f &&
        (!target || b.Position.y < target->Position.y))
      target = &b;
  if (!target && f.Boss.HalfSize.x > 0.0f) target = &f.Boss;
  if (target) {
    const float dx = std::min(std::fabs(finger.x + kGunOffset - target->Position.x),
                              std::fabs(finger.x - kGunOffset - target->Position.x));
    cost += kAim * dx;
  } else {
    // Nothing to shoot at: wait in the middle, where every spawn point is in reach.
    cost += 0.5f * std::fabs(finger.x);
  }
  cost += 0.4f * std::fabs(finger.y - (kMinY + 0.4f));

  // Pick-ups fall toward the car: meet the nearest one that is in reach.
  const float want = f.Health < 0.6f ? 6.0f : 2.0f;
  for (const Thing& p : f.Pickups) {
    const float t = std::max(0.0f, (p.Position.y - finger.y) / kPickupSpeed);
    if (t > 3.0f || p.Position.y < f.Car.y - 0.5f) continue;
    cost += want * std::min(1.0f, std::fabs(finger.x - p.Position.x) / 1.5f) - want;
  }
  // Calm hands: a new finger point far from the last costs a little.
  const Vector2 d = finger - last_;
  cost += 0.15f * std::sqrt(d.x * d.x + d.y * d.y);
  return cost;
}

Vector2 BotPilot::Choose(const Field& f) {
  if (!started_) {
    last_ = f.Car;
    started_ = true;
  }
  Foresee(f);
  Row(f, last_.y, rows_[0]);
  Vector2 best = last_;
  float bestCost = Cost(f, last_, rows_[0]);
  for (int iy = 0; iy <= 4; ++iy)
    Row(f, kMinY + (kMaxY - kMinY) * static_cast<float>(iy) / 4.0f,
        rows_[static_cast<size_t>(iy + 1)]);
  for (int ix = 0; ix <= 16; ++ix) {
    for (int iy = 0; iy <= 4; ++iy) {
      const Vector2 finger{kMinX + (kMaxX - kMinX) * static_cast<float>(ix) / 16.0f,
                           kMinY + (kMaxY - kMinY) * static_cast<float>(iy) / 4.0f};
      const float c = Cost(f, finger, rows_[static_cast<size_t>(iy + 1)]);
      if (c < bestCost) {
        bestCost = c;
        best = finger;
      }
    }
  }
  last_ = best;
  return best;
}
