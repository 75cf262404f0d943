#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "Vector2.h"

class World;

/// The bot's driving in a battle: where to hold the finger so that the car keeps out of enemy
/// shots and bikes, lines its top guns up under a target and collects what drops. It reads the
/// field and decides; it changes nothing.
class BotPilot {
 public:
  /// What the pilot sees of the field.
  struct Thing {
    Vector2 Position;
    Vector2 Velocity;
    Vector2 HalfSize;
    /// A shot that splits: seconds until it does (below 0: it does not), and the way the two
    /// halves go.
    float SplitIn = -1.0f;
    Vector2 HalfVelocity[2];
  };
  struct Field {
    Vector2 Car;
    /// The car's share of the way to the finger it covers in one fixed step.
    float MoveFactor = 0.05f;
    std::vector<Thing> Shots;
    std::vector<Thing> Bikes;
    std::vector<Thing> Pickups;
    /// A boss on the field; HalfSize zero when there is none.
    Thing Boss;
    /// Health left, 0 to 1: a hurt car wants health pick-ups more.
    float Health = 1.0f;
  };

  /// Reads the battle's objects: the car (tag "Player"), bikes ("Enemy"), the boss ("Boss"),
  /// enemy shots and pick-ups. False when there is no car on the field. Shots are followed from
  /// look to look: one that weaves is seen as the band it sweeps.
  bool Look(const World& world, float moveFactor, float health, Field& out);

  /// The point to hold the finger at next, in world units.
  Vector2 Choose(const Field& field);

 private:
  float Cost(const Field& field, Vector2 finger) const;

  struct Seen {
    Vector2 First;
    int Look;
  };
  std::unordered_map<uint64_t, Seen> shots_;
  int looks_ = 0;
  Vector2 last_{0.0f, -3.2f};
  bool started_ = false;
};
