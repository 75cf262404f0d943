#pragma once

#include <array>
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
  /// The moments ahead at which a plan checks where the car and the dangers will be.
  static constexpr size_t kSteps = 18;
  /// The finger points a plan weighs: columns across the screen, in rows.
  static constexpr size_t kColumns = 25;
  /// What the pilot sees of the field.
  struct Thing {
    Vector2 Position;
    Vector2 Velocity;
    Vector2 HalfSize;
    /// A shot that splits: seconds until it does (below 0: it does not). Its halves go 25
    /// degrees either way and split again three units further down.
    float SplitIn = -1.0f;
    /// A pick-up: how much the car wants it.
    float Worth = 2.0f;
  };
  /// One line of the car's volley: where the shot starts beside the car's middle, and how far
  /// it bends sideways for each unit it flies up.
  struct GunLine {
    Vector2 From;
    float Slope;
  };
  /// The lines of the guns a profile has mounted ("Gun2" to "Gun5"); the two top guns always.
  static std::vector<GunLine> Guns(const bool mounted[4]);

  struct Field {
    Vector2 Car;
    /// The car's guns; none given: the two top guns.
    std::vector<GunLine> Guns;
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
  /// A danger along the look-ahead: where it will be at one step, how near the car's middle
  /// may come to it on each axis before they touch, and what touching it would cost.
  struct Hazard {
    Vector2 At;
    Vector2 Reach;
    float Weight;
  };
  /// What a plan knows before it weighs any finger point: the car's share of the way left at
  /// each step ahead, and the dangers there.
  struct Ahead {
    std::array<float, kSteps> Left;
    std::array<std::vector<Hazard>, kSteps> Hazards;
  };
  /// The dangers of one step that a car at a row's height meets: what the x of a finger point
  /// decides.
  struct NearHazard {
    float AtX;
    float ReachX;
    float Weight;
    /// The overlap's depth on y, as a share of its reach.
    float ByY;
  };
  using Near = std::array<std::vector<NearHazard>, kSteps>;
  void Foresee(const Field& field);
  void Row(const Field& field, float fingerY, Near& out) const;
  /// Where the car is at a step ahead with the finger held at x.
  float CarX(const Field& field, float fingerX, size_t step) const;
  /// What the dangers of a row cost a finger point, alone or for every column of the grid.
  float Danger(const Field& field, float fingerX, const Near& row) const;
  void Dangers(const Near& row, std::array<float, kColumns>& out) const;
  /// The rest of a finger point's cost: aim, height, pick-ups, calm hands.
  float Rest(const Field& field, Vector2 finger) const;
  /// Chooses what to shoot at, and where the car's middle puts each gun's line on it.
  void Target(const Field& field);
  /// What it costs the shots on the target that the car settles at x.
  float Aim(float x) const;

  enum class Kind : uint8_t { Other, Bike, Shot, Pickup };
  enum class Reward : uint8_t { Unknown, Health, Currency, Gem };
  enum class Motion : uint8_t { Straight, Weaves, Splits, Grows };
  struct Seen {
    Kind What = Kind::Other;
    Motion Moves = Motion::Straight;
    Reward Pays = Reward::Unknown;
    /// Where it was first seen, and its half size then.
    Vector2 First;
    Vector2 Half;
    int Look = 0;
  };
  /// The objects with a collider seen at the last look, by serial.
  std::unordered_map<uint64_t, Seen> seen_;
  Ahead ahead_;
  std::vector<float> aimAt_;
  float aimReach_ = 0.0f;
  /// The finger's own row, then the five rows of the grid.
  std::array<Near, 6> rows_;
  /// The car's x at each step for the finger held in each column.
  std::array<std::array<float, kColumns>, kSteps> columnX_;
  int looks_ = 0;
  Vector2 last_{0.0f, -3.2f};
  bool started_ = false;
};
