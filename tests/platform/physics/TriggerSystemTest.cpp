/*
 * Feeds lists of circles and boxes to a TriggerSystem step by step and checks which pairs begin to
 * overlap, their order and how many are held. The system remembers the last step's pairs, so a
 * test either keeps one system to check that memory or makes a new one to see every overlap
 * reported afresh. Small cases have answers written by hand; random crowds are compared with a
 * plain double loop over the proxies. That loop shares TriggerShapesOverlap with the tests of
 * single shapes, so the geometry is checked separately against polygon code at the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "TriggerSystem.h"

using Pairs = std::vector<std::pair<uint64_t, uint64_t>>;
using Shape = TriggerProxy::ShapeKind;

static TriggerProxy Circle(uint64_t id, Vector2 center, float radius, uint32_t layer = 0) {
  TriggerProxy p;
  p.Id = id;
  p.Layer = layer;
  p.Shape = Shape::Circle;
  p.Center = center;
  p.Radius = radius;
  return p;
}

// Takes half sizes, so {1, 1} is a box 2 wide and 2 high, and a rotation in degrees,
// counter-clockwise. Half sizes of {0, 0} make a point.
static TriggerProxy Box(uint64_t id, Vector2 center, Vector2 half, float rotation = 0.0f,
                        uint32_t layer = 0) {
  TriggerProxy p;
  p.Id = id;
  p.Layer = layer;
  p.Shape = Shape::Box;
  p.Center = center;
  p.Rotation = rotation;
  p.HalfExtents = half;
  return p;
}

static Pairs StepWith(TriggerSystem& system, const std::vector<TriggerProxy>& proxies) {
  return system.Step(proxies);
}

// Every overlapping pair of the step, in the order Step must give.
static Pairs BruteForceOverlaps(const std::vector<TriggerProxy>& proxies,
                                const TriggerSystem& layers) {
  Pairs pairs;
  for (size_t i = 0; i < proxies.size(); ++i) {
    for (size_t j = i + 1; j < proxies.size(); ++j) {
      const TriggerProxy& a = proxies[i];
      const TriggerProxy& b = proxies[j];
      // Relies on TriggerShapesOverlap, so a comparison with this list checks which pairs are
      // found rather than the geometry.
      if (!layers.LayersCollide(a.Layer, b.Layer) || !TriggerShapesOverlap(a, b)) continue;
      // Puts the lower id first: ids 7 and 3 give (3, 7). The references that minmax returns are
      // copied into the vector while the proxies still live.
      pairs.push_back(std::minmax(a.Id, b.Id));
    }
  }
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

TEST(TriggerSystemTest, ReportsOnlyWhenAPairBeginsToOverlap) {
  struct StepCase {
    float x;  // of the moving circle; both have radius 0.5
    Pairs began;
    size_t overlapping;
  };
  // The radii add up to 1, so 0.8 begins the pair, 0.5 and 0.9 merely hold it, 2.0 ends it without
  // a report, and 0.7 begins it again.
  const std::vector<StepCase> steps = {
      {3.0f, {}, 0}, {0.8f, {{3, 7}}, 1}, {0.5f, {}, 1}, {0.9f, {}, 1},
      {2.0f, {}, 0}, {0.7f, {{3, 7}}, 1}, {0.7f, {}, 1},
  };
  // One system for the whole loop: with a new one per step, 0.5 would count as a beginning.
  TriggerSystem system;
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    // The higher id comes first in the input; the pair still reads (lower, higher).
    std::vector<TriggerProxy> proxies = {Circle(7, {steps[i].x, 0.0f}, 0.5f),
                                         Circle(3, {0.0f, 0.0f}, 0.5f)};
    EXPECT_EQ(StepWith(system, proxies), steps[i].began);
    EXPECT_EQ(system.OverlappingPairCount(), steps[i].overlapping);
  }
}

TEST(TriggerSystemTest, ExactShapeTests) {
  const float s = std::sqrt(2.0f);
  struct ShapeCase {
    std::string name;
    TriggerProxy a, b;
    bool overlap;
  };
  // Touching counts as overlap: radii of 0.25 meet at 0.5 but not at 0.51. For the upright box,
  // (1.2, 1.2) is about 0.28 from the corner (1, 1), within 0.3. Turned by 45 degrees, the box
  // reaches only 1 along that diagonal, while the circle's centre is about 1.7 out. Negative half
  // sizes count by their magnitude.
  const std::vector<ShapeCase> cases = {
      {"circles touching", Circle(1, {0, 0}, 0.25f), Circle(2, {0.5f, 0}, 0.25f), true},
      {"circles apart", Circle(1, {0, 0}, 0.25f), Circle(2, {0.51f, 0}, 0.25f), false},
      // Rounded naively, these bounds would end just short of each other.
      {"circles touching, bounds rounding apart", Circle(1, {0.1f, 0}, 0.34f),
       Circle(2, {0.66f, 0}, 0.22f), true},
      {"circles diagonal overlap", Circle(1, {0, 0}, 0.5f), Circle(2, {0.6f, 0.6f}, 0.5f), true},
      {"circle at corner of upright box", Box(1, {0, 0}, {1, 1}), Circle(2, {1.2f, 1.2f}, 0.3f),
       true},
      {"circle off corner of box turned 45", Box(1, {0, 0}, {1, 1}, 45),
       Circle(2, {1.2f, 1.2f}, 0.3f), false},
      {"circle off side of upright box", Box(1, {0, 0}, {1, 1}), Circle(2, {1.5f, 0}, 0.3f), false},
      {"circle at corner of box turned 45", Box(1, {0, 0}, {1, 1}, 45), Circle(2, {1.5f, 0}, 0.3f),
       true},
      {"circle inside thin box", Box(1, {0, 0}, {2, 0.05f}), Circle(2, {1, 0}, 0.01f), true},
      {"circle touching box side", Box(1, {0, 0}, {1, 1}), Circle(2, {1.5f, 0}, 0.5f), true},
      // The bar's far end is up-right only if rotation is counter-clockwise.
      {"bar turned 30 counter-clockwise", Box(1, {0, 0}, {2, 0.1f}, 30),
       Circle(2, {1.6f, 0.92f}, 0.15f), true},
      {"bar turned 30, circle below", Box(1, {0, 0}, {2, 0.1f}, 30),
       Circle(2, {1.6f, -0.92f}, 0.15f), false},
      {"boxes touching edges", Box(1, {0, 0}, {0.5f, 0.5f}), Box(2, {1, 0}, {0.5f, 0.5f}), true},
      {"boxes apart", Box(1, {0, 0}, {0.5f, 0.5f}), Box(2, {1.01f, 0}, {0.5f, 0.5f}), false},
      // Bounds overlap; only the diamond's own axes separate them.
      {"diamond off corner of square", Box(1, {0, 0}, {1, 1}), Box(2, {2.2f, 2.2f}, {1, 1}, 45),
       false},
      {"diamond into corner of square", Box(1, {0, 0}, {1, 1}), Box(2, {1.6f, 1.6f}, {1, 1}, 45),
       true},
      {"diamonds side by side apart", Box(1, {0, 0}, {1, 1}, 45), Box(2, {1.5f, 1.5f}, {1, 1}, 45),
       false},
      {"diamonds side by side overlap", Box(1, {0, 0}, {1, 1}, 45),
       Box(2, {1.4f, 1.4f}, {1, 1}, 45), true},
      {"crossed bars", Box(1, {0, 0}, {2, 0.1f}, 10), Box(2, {0, 0}, {2, 0.1f}, 100), true},
      {"mirrored box", Box(1, {0, 0}, {-1, -1}), Circle(2, {1.2f, 0}, 0.3f), true},
      {"point on box edge", Box(1, {0, 0}, {1, 1}), Circle(2, {1, 0.5f}, 0), true},
      {"point just off box edge", Box(1, {0, 0}, {1, 1}), Circle(2, {1.001f, 0.5f}, 0), false},
      {"point inside turned box", Box(1, {0, 0}, {1, 0.1f}, 90), Box(2, {0.05f, 0.9f}, {0, 0}),
       true},
      {"points together", Circle(1, {0.3f, 0.3f}, 0), Box(2, {0.3f, 0.3f}, {0, 0}, 30), true},
      {"points apart", Circle(1, {0.3f, 0.3f}, 0), Circle(2, {0.3f, 0.31f}, 0), false},
      {"far from the field", Circle(1, {1e6f, -1e6f}, 2), Box(2, {1e6f + 3, -1e6f}, {s, 1}, 0),
       true},
  };
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TriggerShapesOverlap(c.a, c.b), c.overlap);
    // The answer must not depend on which shape is passed first.
    EXPECT_EQ(TriggerShapesOverlap(c.b, c.a), c.overlap);
    // Copied outside the loop, so the ids swapped at variant 2 stay swapped for variant 3. The
    // variants are then: as given, input reversed, ids swapped, and both.
    TriggerProxy a = c.a, b = c.b;
    for (int variant = 0; variant < 4; ++variant) {
      // Each shape in turn takes the lower id and the first place in the input.
      if (variant == 2) std::swap(a.Id, b.Id);
      // A system kept from the variant before would already hold the pair and report nothing.
      TriggerSystem system;
      std::vector<TriggerProxy> proxies = {a, b};
      if (variant % 2 == 1) std::swap(proxies[0], proxies[1]);
      Pairs expected;
      if (c.overlap) expected = {{1, 2}};
      EXPECT_EQ(StepWith(system, proxies), expected) << "variant " << variant;
    }
  }
}

TEST(TriggerSystemTest, LayerMatrixDecidesWhichPairsAreTested) {
  TriggerSystem system;
  // Set once as (2, 1) and read both ways below: the matrix is symmetric, and layers not mentioned
  // collide by default.
  system.SetLayersCollide(2, 1, false);
  system.SetLayersCollide(5, 5, false);
  EXPECT_FALSE(system.LayersCollide(1, 2));
  EXPECT_FALSE(system.LayersCollide(2, 1));
  EXPECT_TRUE(system.LayersCollide(1, 1));
  EXPECT_TRUE(system.LayersCollide(2, 3));
  EXPECT_TRUE(system.LayersCollide(0, 31));
  EXPECT_FALSE(system.LayersCollide(5, 5));
  // Layer 40 collides with nothing here, so circle 7 below is in no pair although it overlaps the
  // rest.
  EXPECT_FALSE(system.LayersCollide(40, 0));

  // All overlap one another.
  std::vector<TriggerProxy> proxies = {
      Circle(1, {0, 0}, 1, 1),  Circle(2, {0.1f, 0}, 1, 2), Box(3, {0, 0.1f}, {1, 1}, 20, 1),
      Circle(4, {0, 0}, 1, 2),  Circle(5, {0, 0}, 1, 5),    Circle(6, {0, 0}, 1, 5),
      Circle(7, {0, 0}, 1, 40),
  };
  // Ids 1 and 3 are on layer 1, 2 and 4 on layer 2, 5 and 6 on layer 5. That leaves two pairs
  // within a layer and, from the loop, 4 * 2 = 8 with a member on layer 5, ten in all. (5, 6) is
  // missing because layer 5 doesn't collide with itself.
  Pairs notLayer5Or40 = {{1, 3}, {2, 4}};
  for (uint64_t i : {1, 2, 3, 4}) {
    for (uint64_t j : {5, 6}) notLayer5Or40.push_back({i, j});
  }
  std::sort(notLayer5Or40.begin(), notLayer5Or40.end());
  EXPECT_EQ(StepWith(system, proxies), notLayer5Or40);
  EXPECT_EQ(system.OverlappingPairCount(), notLayer5Or40.size());

  // Pairs that were never tested begin once their layers collide again.
  system.SetLayersCollide(1, 2, true);
  // The four pairs between layers 1 and 2. The ten from the first step are still held, so they add
  // to the count, now 14, but are not reported again.
  Pairs expected = {{1, 2}, {1, 4}, {2, 3}, {3, 4}};
  EXPECT_EQ(StepWith(system, proxies), expected);
  EXPECT_EQ(system.OverlappingPairCount(), notLayer5Or40.size() + expected.size());
}

TEST(TriggerSystemTest, PairWithAnAbsentMemberIsForgotten) {
  struct StepCase {
    std::vector<uint64_t> present;
    Pairs began;
    size_t overlapping;
  };
  // When 2 is away its pairs are dropped, and its return begins (1, 2) and (2, 3) anew, while (1,
  // 3) was held throughout and stays silent. An empty step drops everything.
  const std::vector<StepCase> steps = {
      {{1, 2, 3}, {{1, 2}, {1, 3}, {2, 3}}, 3}, {{1, 2, 3}, {}, 3}, {{1, 3}, {}, 1},
      {{1, 2, 3}, {{1, 2}, {2, 3}}, 3},         {{}, {}, 0},        {{1, 2}, {{1, 2}}, 1},
  };
  TriggerSystem system;
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    std::vector<TriggerProxy> proxies;
    for (uint64_t id : steps[i].present) {
      // Centres 0.01 apart with radius 0.2 overlap whenever both are present, so absence alone can
      // end a pair.
      proxies.push_back(Circle(id, {0.01f * static_cast<float>(id), 0}, 0.2f));
    }
    EXPECT_EQ(StepWith(system, proxies), steps[i].began);
    EXPECT_EQ(system.OverlappingPairCount(), steps[i].overlapping);
  }
}

TEST(TriggerSystemTest, LargeShapesReportEachPairExactlyOnce) {
  std::vector<TriggerProxy> proxies;
  uint64_t id = 1;
  // Small shots set the cell size, so the large shapes below span many cells.
  for (int i = 0; i < 30; ++i) {
    for (int j = 0; j < 30; ++j) {
      // Neighbours are 0.15 apart and reach 0.2 together, so shots overlap along rows and columns
      // but not diagonally, where they are about 0.21 apart.
      proxies.push_back(Circle(id++, {-2.2f + 0.15f * i, -2.2f + 0.15f * j}, 0.1f));
    }
  }
  const uint64_t bossId = id;
  proxies.push_back(Box(id++, {0.2f, -0.3f}, {0.75f, 0.75f}, 30));  // boss
  proxies.push_back(Circle(id++, {-0.5f, 0.6f}, 0.8f));
  proxies.push_back(Box(id++, {0, 0}, {50, 0.2f}, 5));  // long wall, far past the field
  // Covers the two circles near 1e7, but not those at -3e30.
  proxies.push_back(Box(id++, {0, 0}, {1e30f, 1e30f}, 0));
  proxies.push_back(Circle(id++, {1e7f, 1e7f}, 0.1f));
  // Floats near 1e7 are 1 apart, so the added 0.1 is rounded away and this circle lies exactly on
  // the one before.
  proxies.push_back(Circle(id++, {1e7f + 0.1f, 1e7f}, 0.1f));
  // Dividing -3e30 by a small cell size gives a number too large for even a 64-bit integer, and
  // its square overflows a float. The two circles here must still find each other.
  proxies.push_back(Circle(id++, {-3e30f, 0}, 0.1f));
  proxies.push_back(Circle(id++, {-3e30f, 0}, 0.1f));

  TriggerSystem system;
  Pairs expected = BruteForceOverlaps(proxies, system);
  // The shots have lower ids than the boss, so their pairs with it have the boss second. Requiring
  // more than 50 makes sure that a shape over many cells is really put to the test.
  const size_t bossPairs =
      std::count_if(expected.begin(), expected.end(), [&](auto p) { return p.second == bossId; });
  ASSERT_GT(bossPairs, 50u);
  EXPECT_EQ(StepWith(system, proxies), expected);
  EXPECT_EQ(system.OverlappingPairCount(), expected.size());
  // The same input again begins nothing, so no pair was lost from the system's memory.
  EXPECT_EQ(StepWith(system, proxies), Pairs{});
}

TEST(TriggerSystemTest, SparsePointsAcrossAWideWorld) {
  // Pairs of coincident points a unit apart: hundreds of cells per point, too many to lay out.
  std::vector<TriggerProxy> proxies;
  Pairs expected;
  uint64_t id = 1;
  for (int column = 0; column < 4; ++column) {
    for (int row = 0; row < 500; ++row) {
      Vector2 at{100.0f * static_cast<float>(column) - 150.0f, static_cast<float>(row) - 250.0f};
      proxies.push_back(Circle(id, at, 0));
      proxies.push_back(Box(id + 1, at, {0, 0}, 45));
      // Ids rise by two per point, so the list is built in sorted order: (1, 2), (3, 4) and so on.
      // The columns are 100 apart, so no other points meet.
      expected.push_back({id, id + 1});
      id += 2;
    }
  }
  TriggerSystem system;
  EXPECT_EQ(StepWith(system, proxies), expected);
  EXPECT_EQ(StepWith(system, proxies), Pairs{});
  EXPECT_EQ(system.OverlappingPairCount(), expected.size());
}

TEST(TriggerSystemTest, OrderIsSortedWhateverTheInputOrder) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> pos(-1.0f, 1.0f);
  std::vector<TriggerProxy> proxies;
  for (uint64_t i = 0; i < 40; ++i) {
    // Ids run down from 1000 to 727 in sevens, so they match neither the places in the input nor a
    // dense range.
    proxies.push_back(Circle(1000 - 7 * i, {pos(rng), pos(rng)}, 0.3f));
  }
  Pairs first;
  for (int round = 0; round < 5; ++round) {
    std::shuffle(proxies.begin(), proxies.end(), rng);
    // A new system each round reports every overlap as new, which makes the rounds comparable.
    TriggerSystem system;
    Pairs began = StepWith(system, proxies);
    ASSERT_FALSE(began.empty());
    EXPECT_TRUE(std::is_sorted(began.begin(), began.end()));
    EXPECT_TRUE(std::all_of(began.begin(), began.end(), [](auto p) { return p.first < p.second; }));
    if (round == 0) first = began;
    EXPECT_EQ(began, first);
  }
}

// Moves shapes about for `steps` steps, some shown and some not, a few replaced each step, and
// checks each step's pairs against the brute force. `layer` picks a new shape's layer from a
// uniform draw in [0, 1) and the step number; `beforeStep` may change the system before a step.
template <class LayerOf>
static size_t CheckAgainstBruteForce(TriggerSystem& system, uint32_t seed, int steps, LayerOf layer,
                                     const std::function<void(int)>& beforeStep = {}) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  auto uniform = [&](float lo, float hi) { return lo + (hi - lo) * unit(rng); };

  struct Body {
    TriggerProxy proxy;
    Vector2 velocity;
    bool far = false;
    bool shown = true;
  };
  uint64_t nextId = 1;
  // Declared before spawn, which captures it by reference, and reused as the loop counter below,
  // so a replacement gets its layer by the current step and the first 300 shapes by step 0.
  int step = 0;
  auto spawn = [&]() {
    TriggerProxy p;
    // Ids are not reused, so a replacement can't inherit the pairs of the body whose place it
    // takes.
    p.Id = nextId++;
    p.Layer = layer(unit(rng), step);
    p.Shape = unit(rng) < 0.5f ? Shape::Circle : Shape::Box;
    p.Center = {uniform(-3.0f, 3.0f), uniform(-5.2f, 5.2f)};
    p.Rotation = uniform(-360.0f, 360.0f);
    float kind = unit(rng);
    // About 5% are points, 80% small and 15% large.
    float size = kind < 0.05f ? 0.0f : kind < 0.85f ? uniform(0.05f, 0.2f) : uniform(0.5f, 1.5f);
    // Now and then one far larger than the cells.
    if (unit(rng) < 0.01f) size = uniform(4.0f, 8.0f);
    p.Radius = size;
    p.HalfExtents = {size, kind < 0.05f ? 0.0f : uniform(0.02f, 0.3f)};
    // A few clusters far outside the field, where a bounded grid would not reach.
    bool far = unit(rng) < 0.04f;
    if (far) {
      // Precision fades with distance: floats near 1e9 are 64 apart, so the half-unit scatter
      // vanishes there and that cluster's shapes share one y.
      const Vector2 offsets[] = {{1e4f, 0.0f}, {-2e6f, 3e6f}, {0.0f, -1e9f}};
      p.Center = offsets[rng() % 3] + Vector2{uniform(-0.5f, 0.5f), uniform(-0.5f, 0.5f)};
    }
    float angle = uniform(0.0f, 360.0f);
    return Body{p, Vector2{uniform(0.5f, 3.0f), 0.0f}.Rotated(angle), far};
  };
  std::vector<Body> bodies;
  for (int i = 0; i < 300; ++i) bodies.push_back(spawn());

  Pairs previous;
  size_t totalBegan = 0;
  for (step = 0; step < steps; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    for (Body& b : bodies) {
      // Speeds of 0.5 to 3 move a shape by 0.025 to 0.15 a step, little enough for pairs to last
      // several steps.
      b.proxy.Center += b.velocity * 0.05f;
      b.proxy.Rotation += 7.0f;
      // Far shapes come and go in runs of steps, so some steps have none.
      b.shown = unit(rng) > 0.05f && (!b.far || step % 6 < 3);
    }
    for (int k = 0; k < 5; ++k) bodies[rng() % bodies.size()] = spawn();
    // Steps alternate between creation order and an arbitrary order.
    if (step % 2 == 1) std::shuffle(bodies.begin(), bodies.end(), rng);
    // Must come before the brute force, so that the expected pairs and Step see the same layer
    // matrix.
    if (beforeStep) beforeStep(step);

    std::vector<TriggerProxy> proxies;
    for (const Body& b : bodies) {
      if (b.shown) proxies.push_back(b.proxy);
    }
    Pairs now = BruteForceOverlaps(proxies, system);
    Pairs expected;
    // What overlaps now but did not in the step before: (1, 2), (3, 4) followed by (1, 2), (5, 6)
    // leaves (5, 6). Both lists must be sorted for this.
    std::set_difference(now.begin(), now.end(), previous.begin(), previous.end(),
                        std::back_inserter(expected));
    EXPECT_EQ(StepWith(system, proxies), expected);
    EXPECT_EQ(system.OverlappingPairCount(), now.size());
    // Each pair's places in the input name its proxies, whatever the input's order.
    EXPECT_EQ(system.BeganAt().size(), expected.size());
    // The k-th entry belongs to the k-th begun pair, with the lower id's place first. The second
    // bound is needed because a failed EXPECT on the sizes doesn't stop the loop.
    for (size_t k = 0; k < expected.size() && k < system.BeganAt().size(); ++k) {
      EXPECT_EQ(proxies[system.BeganAt()[k].first].Id, expected[k].first);
      EXPECT_EQ(proxies[system.BeganAt()[k].second].Id, expected[k].second);
    }
    // The first bad step ends the run, as later ones would mostly repeat its failure. A fatal
    // ASSERT can't be used in a function that returns a value.
    if (testing::Test::HasFailure()) return totalBegan;
    previous = now;
    totalBegan += expected.size();
  }
  // Callers require a minimum, so a run in which hardly anything met can't pass unnoticed.
  return totalBegan;
}

TEST(TriggerSystemTest, MatchesBruteForceOverManySteps) {
  TriggerSystem system;
  system.SetLayersCollide(0, 1, false);
  system.SetLayersCollide(2, 2, false);
  system.SetLayersCollide(3, 0, false);
  system.SetLayersCollide(3, 3, false);
  // The draw gives layers 0 to 3 in equal shares. Still colliding are 0 with 0 and 2, 1 with 1, 2
  // and 3, and 2 with 3.
  const size_t began = CheckAgainstBruteForce(
      system, 20240611, 60, [](float draw, int) { return static_cast<uint32_t>(draw * 4); });
  EXPECT_GT(began, 500u);
}

// Two kinds of shots that touch neither themselves nor each other, in a field of a few targets
// and a car: the shots look the targets up rather than join the grid. Midway the targets
// outnumber the shots, and the shots join the grid again.
enum : uint32_t { kTarget, kCar, kCarShot, kTargetShot, kPickup };

static void ShotsAndTargets(TriggerSystem& system) {
  // Layers collide by default, so the whole table is cleared before the wanted pairs are switched
  // on.
  for (uint32_t a = kTarget; a <= kPickup; ++a)
    for (uint32_t b = kTarget; b <= kPickup; ++b) system.SetLayersCollide(a, b, false);
  system.SetLayersCollide(kCarShot, kTarget, true);
  system.SetLayersCollide(kTargetShot, kCar, true);
  system.SetLayersCollide(kCar, kTarget, true);
  system.SetLayersCollide(kCar, kPickup, true);
  system.SetLayersCollide(kTarget, kTarget, true);
}

static uint32_t ShotLayer(float draw, int step) {
  // This affects new shapes alone: with five replaced a step, the mix shifts gradually after step
  // 40 rather than at once.
  if (step >= 40) return draw < 0.8f ? kTarget : kCarShot;
  // The bounds add up: 4% targets, 1% cars, 1% pickups and 47% of each kind of shot, or about 12
  // targets and 3 cars among 300 shapes.
  if (draw < 0.04f) return kTarget;
  if (draw < 0.05f) return kCar;
  if (draw < 0.06f) return kPickup;
  return draw < 0.53f ? kCarShot : kTargetShot;
}

TEST(TriggerSystemTest, ShotsAmongFewTargetsMatchBruteForce) {
  TriggerSystem system;
  ShotsAndTargets(system);
  EXPECT_GT(CheckAgainstBruteForce(system, 7, 80, ShotLayer), 200u);
}

// Once the shots look the targets up, the two kinds of shots, and each kind with itself, are
// made to touch: their pairs are found from the next step on.
TEST(TriggerSystemTest, LayersThatComeToTouchAfterTheShotsWereLookedUp) {
  TriggerSystem system;
  ShotsAndTargets(system);
  // Thirty steps end before ShotLayer changes its mix at 40, so shots remain the great majority.
  const size_t began = CheckAgainstBruteForce(system, 11, 30, ShotLayer, [&](int step) {
    if (step != 10) return;
    system.SetLayersCollide(kCarShot, kTargetShot, true);
    system.SetLayersCollide(kCarShot, kCarShot, true);
  });
  EXPECT_GT(began, 500u);
}

// An oracle built differently from the system's tests: polygon edges and containment.
static std::array<Vector2, 4> Corners(const TriggerProxy& box, float grow) {
  // The magnitude keeps the corners in counter-clockwise order, which InsideQuad needs; one
  // negative half size would reverse it.
  Vector2 h{std::fabs(box.HalfExtents.x) * grow, std::fabs(box.HalfExtents.y) * grow};
  return {box.Center + Vector2{h.x, h.y}.Rotated(box.Rotation),
          box.Center + Vector2{-h.x, h.y}.Rotated(box.Rotation),
          box.Center + Vector2{-h.x, -h.y}.Rotated(box.Rotation),
          box.Center + Vector2{h.x, -h.y}.Rotated(box.Rotation)};
}

// Positive when b lies left of the line from o to a: (0, 0), (1, 0), (0, 1) gives 1. Widening to
// double before subtracting keeps the sign dependable for nearly straight points.
static double Cross(Vector2 o, Vector2 a, Vector2 b) {
  return (double{a.x} - o.x) * (double{b.y} - o.y) - (double{a.y} - o.y) * (double{b.x} - o.x);
}

// For counter-clockwise corners, an inside point is left of all four edges. A zero passes, so the
// border counts as inside.
static bool InsideQuad(const std::array<Vector2, 4>& q, Vector2 p) {
  for (int i = 0; i < 4; ++i) {
    if (Cross(q[i], q[(i + 1) % 4], p) < 0) return false;
  }
  return true;
}

static bool SegmentsCross(Vector2 a, Vector2 b, Vector2 c, Vector2 d) {
  return Cross(a, b, c) * Cross(a, b, d) <= 0 && Cross(c, d, a) * Cross(c, d, b) <= 0;
}

static double SegmentDistance(Vector2 p, Vector2 a, Vector2 b) {
  Vector2 ab = b - a;
  // Clamping keeps the nearest point on the segment rather than on its endless line. The ends must
  // differ, or this divides by zero; the random boxes are at least 0.04 wide and high before
  // scaling.
  double t = std::clamp(double{(p - a).Dot(ab)} / ab.Dot(ab), 0.0, 1.0);
  double dx = p.x - (a.x + t * ab.x), dy = p.y - (a.y + t * ab.y);
  return std::sqrt(dx * dx + dy * dy);
}

static bool OracleOverlap(const TriggerProxy& a, const TriggerProxy& b, float grow) {
  if (a.Shape == Shape::Circle && b.Shape == Shape::Circle) {
    return Vector2::Distance(a.Center, b.Center) <= (a.Radius + b.Radius) * grow;
  }
  if (a.Shape == Shape::Circle) return OracleOverlap(b, a, grow);
  std::array<Vector2, 4> qa = Corners(a, grow);
  if (b.Shape == Shape::Circle) {
    // A small circle deep inside the box is far from the edges, so the distances below would miss
    // it.
    if (InsideQuad(qa, b.Center)) return true;
    for (int i = 0; i < 4; ++i) {
      if (SegmentDistance(b.Center, qa[i], qa[(i + 1) % 4]) <= b.Radius * grow) return true;
    }
    return false;
  }
  std::array<Vector2, 4> qb = Corners(b, grow);
  for (int i = 0; i < 4; ++i) {
    if (InsideQuad(qa, qb[i]) || InsideQuad(qb, qa[i])) return true;
    for (int j = 0; j < 4; ++j) {
      // Crossed bars can overlap with no corner of either inside the other, so the edges are
      // compared too.
      if (SegmentsCross(qa[i], qa[(i + 1) % 4], qb[j], qb[(j + 1) % 4])) return true;
    }
  }
  return false;
}

TEST(TriggerSystemTest, ShapeTestAgreesWithPolygonGeometry) {
  std::mt19937 rng(99);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  auto uniform = [&](float lo, float hi) { return lo + (hi - lo) * unit(rng); };
  auto randomShape = [&](uint64_t id) {
    Vector2 center{uniform(-1.5f, 1.5f), uniform(-1.5f, 1.5f)};
    if (unit(rng) < 0.3f) return Circle(id, center, uniform(0.05f, 1.0f));
    return Box(id, center, {uniform(0.05f, 1.5f), uniform(0.02f, 1.0f)}, uniform(-720, 720));
  };
  int overlapping = 0, apart = 0;
  for (int i = 0; i < 20000; ++i) {
    TriggerProxy a = randomShape(1), b = randomShape(2);
    // Growing both shapes about their centres can only add overlap, so when 0.1% more and 0.1%
    // less agree, the true size must give the same answer. With radii of 0.5 each, a distance of
    // 1.0005 is skipped and 0.9 is judged.
    bool grown = OracleOverlap(a, b, 1.001f), shrunk = OracleOverlap(a, b, 0.999f);
    if (grown != shrunk) continue;  // too close to touching to judge
    ASSERT_EQ(TriggerShapesOverlap(a, b), grown) << "case " << i;
    ++(grown ? overlapping : apart);
  }
  // Both answers must be well represented, or a shape test that mostly says the same thing could
  // pass.
  EXPECT_GT(overlapping, 2000);
  EXPECT_GT(apart, 2000);
}
