#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "Vector2.h"

/// World-space shape of one live, shown trigger collider, handed over each fixed step.
struct TriggerProxy {
  uint64_t Id = 0;     ///< Unique, stable for the collider's life; ids grow with creation order.
  uint32_t Layer = 0;  ///< 0..31; a proxy on any other layer collides with nothing.
  enum class ShapeKind : uint8_t { Box, Circle } Shape = ShapeKind::Box;
  Vector2 Center;         ///< World.
  float Rotation = 0.0f;  ///< Degrees, counter-clockwise (boxes).
  Vector2 HalfExtents;    ///< Box, already scaled to world.
  float Radius = 0.0f;    ///< Circle, already scaled to world.
};

/// Exact shape test, ignoring layers. Touching counts as overlapping; zero-size shapes are points.
bool TriggerShapesOverlap(const TriggerProxy& a, const TriggerProxy& b);

/// Reports which trigger pairs began to overlap in each fixed step.
class TriggerSystem {
 public:
  using Pair = std::pair<uint64_t, uint64_t>;

  TriggerSystem();  ///< By default every layer pair is tested.

  /// Whether shapes on layers a and b are ever tested against each other (symmetric).
  void SetLayersCollide(uint32_t a, uint32_t b, bool collide);
  bool LayersCollide(uint32_t a, uint32_t b) const;

  /// Finds the overlaps of this step and returns the pairs that began now (overlapping now, not at
  /// the previous step), each as (lower id, higher id), sorted by (first, second) so that dispatch
  /// order is deterministic. A pair with a member absent from `proxies` is forgotten, so it
  /// reports again when both are back and overlapping. The result is valid until the next call.
  const std::vector<Pair>& Step(std::span<const TriggerProxy> proxies);
  /// For each pair that the last Step returned, in its order: where its two proxies were in the
  /// span given to it.
  const std::vector<std::pair<uint32_t, uint32_t>>& BeganAt() const { return beganAt_; }

  /// Pairs overlapping after the last step.
  size_t OverlappingPairCount() const { return previous_.size(); }

 private:
  // Shape of one proxy for the exact test, indexed by the proxy's rank in id order.
  struct Body {
    Vector2 Center;
    Vector2 AxisX;  // the box's local x axis in world space
    Vector2 Half;
    float Radius = 0.0f;
    bool IsBox = false;
  };
  // Broadphase record, copied into every cell its bounds cover.
  struct Bound {
    float MinX, MinY, MaxX, MaxY;
    int32_t CellX, CellY;  // cell of the min corner
    uint32_t LayerBit, Mask;
    uint32_t Rank;
  };
  struct Slot {
    int32_t X, Y;
    uint32_t Stamp, Cell;
  };

  // The cells that the gridded shapes cover.
  struct GridSpan {
    int64_t X0 = 0, Y0 = 0, Width = 0, Height = 0;
    size_t Entries = 0;  // shape-cell pairs
  };

  float ChooseCellSize(std::span<const TriggerProxy> proxies);
  // The layers whose shapes look up the grid instead of joining it, from this step's counts.
  void ChooseProbeLayers();
  GridSpan PlaceShapes(std::span<const TriggerProxy> proxies);
  uint32_t FindOrAddCell(int32_t x, int32_t y);
  // Whether the pair is a candidate found in cell (cellX, cellY): layers that meet, bounds that
  // overlap, and this the one cell of the pair's.
  static bool TakesPair(const Bound& a, const Bound& b, int32_t cellX, int32_t cellY);
  // The cell's index, or kNoCell where no gridded shape is.
  uint32_t FindCell(int32_t x, int32_t y) const;
  // Appends the probes' candidates from position `found` on and returns the new count.
  size_t ProbeGrid(const GridSpan& span, bool dense, size_t found);
  // Leaves this step's overlapping pairs at the front of rankPairs_ and returns their count.
  size_t FindPairs(const GridSpan& span);
  // Puts this step's pairs in id order and finds those that began.
  void CollectPairs(size_t pairCount);

  std::array<uint32_t, 32> layerMasks_;
  // A layer that cannot touch itself, with many shapes and few that it can touch (shots in a
  // field of a few targets), costs less looked up than laid out; no two such layers may touch,
  // or their pairs would be missed. Chosen from the last step's counts, and dropped when the
  // layers change.
  std::array<uint32_t, 32> layerCounts_{};
  uint32_t probeLayers_ = 0;

  std::vector<uint32_t> order_;  // input indices in id order, when the input is not
  bool inIdOrder_ = true;
  std::vector<uint64_t> ids_;  // by rank
  std::vector<Body> bodies_;   // by rank
  std::vector<float> sizes_;
  std::vector<Bound> bounds_;  // the gridded shapes first
  size_t gridded_ = 0;
  std::vector<std::array<int32_t, 2>> boundCellMax_;
  std::vector<Bound> large_;   // too many cells to insert; tested against everything
  std::vector<Bound> probes_;  // shapes of the probe layers, not in the grid
  std::vector<std::array<int32_t, 2>> probeCellMax_;

  std::vector<Slot> slots_;
  uint32_t stamp_ = 0;
  std::vector<std::array<int32_t, 2>> cellCoords_;  // of each occupied cell, when hashed
  std::vector<uint32_t> cellStart_;
  std::vector<uint32_t> crowded_;                       // cells holding two shapes or more
  std::vector<std::pair<uint32_t, uint32_t>> entries_;  // (cell, bound)
  std::vector<Bound> cellItems_;

  std::vector<std::pair<uint32_t, uint32_t>> rankPairs_;  // candidates, then (lower, higher rank)
  std::vector<uint32_t> pairStart_;
  std::vector<uint32_t> partners_;
  std::vector<Pair> current_;
  std::vector<Pair> previous_;
  std::vector<Pair> began_;
  std::vector<std::pair<uint32_t, uint32_t>> beganAt_;
};
