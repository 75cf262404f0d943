#include "TriggerSystem.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <cmath>
#include <numeric>

// Cells about twice the typical shape keep most shapes in one to four cells.
static constexpr float kCellFactor = 2.0f;
// An even sample gives the typical size without sorting every shape.
static constexpr size_t kSizeSamples = 63;
static constexpr float kMinCellSize = 1.0f / 1024.0f;
static constexpr float kMaxCellSize = 1024.0f;
// Beyond this a shape costs more to insert than to test against every other shape.
static constexpr int64_t kMaxCellsPerShape = 256;
// Scanning empty cells of a dense grid is cheaper than hashing, up to this many per entry.
static constexpr size_t kDenseCellsPerEntry = 4;
// Keeps cell coordinates far from int32 overflow; farther shapes share the edge cells.
static constexpr float kCellCoordLimit = 1073741824.0f;
// Rounding in the bounds must never hide a touching pair from the exact test.
static constexpr float kBoundsPad = 4.0f * FLT_EPSILON;
// Layers are 0 to 31; a proxy on any other layer is never placed.
static constexpr size_t kLayerCount = 32;
// A layer is looked up rather than laid out when it has at least this many times the shapes
// that it can touch.
static constexpr uint64_t kProbeRatio = 2;
static constexpr uint32_t kNoCell = UINT32_MAX;

static size_t CellHash(int32_t x, int32_t y, size_t mask) {
  uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(y);
  return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}

static bool CirclesOverlap(Vector2 a, float ra, Vector2 b, float rb) {
  Vector2 d = b - a;
  float r = ra + rb;
  return d.Dot(d) <= r * r;
}

static bool CircleBoxOverlap(Vector2 center, float radius, Vector2 boxCenter, Vector2 axisX,
                             Vector2 half) {
  Vector2 d = center - boxCenter;
  Vector2 axisY{-axisX.y, axisX.x};
  float lx = d.Dot(axisX);
  float ly = d.Dot(axisY);
  float qx = lx - std::clamp(lx, -half.x, half.x);
  float qy = ly - std::clamp(ly, -half.y, half.y);
  return qx * qx + qy * qy <= radius * radius;
}

static bool BoxesOverlap(Vector2 ca, Vector2 ax, Vector2 ha, Vector2 cb, Vector2 bx, Vector2 hb) {
  Vector2 ay{-ax.y, ax.x};
  Vector2 by{-bx.y, bx.x};
  Vector2 d = cb - ca;
  float c00 = std::fabs(ax.Dot(bx)), c01 = std::fabs(ax.Dot(by));
  float c10 = std::fabs(ay.Dot(bx)), c11 = std::fabs(ay.Dot(by));
  // Written as !(a <= b) so that a NaN never reads as an overlap.
  if (!(std::fabs(d.Dot(ax)) <= ha.x + hb.x * c00 + hb.y * c01)) return false;
  if (!(std::fabs(d.Dot(ay)) <= ha.y + hb.x * c10 + hb.y * c11)) return false;
  if (!(std::fabs(d.Dot(bx)) <= hb.x + ha.x * c00 + ha.y * c10)) return false;
  return std::fabs(d.Dot(by)) <= hb.y + ha.x * c01 + ha.y * c11;
}

template <typename Shape>
static bool ShapesOverlap(const Shape& a, const Shape& b) {
  if (!a.IsBox && !b.IsBox) return CirclesOverlap(a.Center, a.Radius, b.Center, b.Radius);
  if (!a.IsBox) return CircleBoxOverlap(a.Center, a.Radius, b.Center, b.AxisX, b.Half);
  if (!b.IsBox) return CircleBoxOverlap(b.Center, b.Radius, a.Center, a.AxisX, a.Half);
  return BoxesOverlap(a.Center, a.AxisX, a.Half, b.Center, b.AxisX, b.Half);
}

template <typename Shape>
static void FillShape(const TriggerProxy& p, Shape& s) {
  s.Center = p.Center;
  s.IsBox = p.Shape == TriggerProxy::ShapeKind::Box;
  if (s.IsBox) {
    s.AxisX = Vector2{1.0f, 0.0f}.Rotated(p.Rotation);
    // A mirrored scale gives negative sizes; the shape is the same.
    s.Half = {std::fabs(p.HalfExtents.x), std::fabs(p.HalfExtents.y)};
  } else {
    s.Radius = std::fabs(p.Radius);
  }
}

bool TriggerShapesOverlap(const TriggerProxy& a, const TriggerProxy& b) {
  struct Shape {
    Vector2 Center, AxisX, Half;
    float Radius;
    bool IsBox;
  };
  Shape sa{}, sb{};
  FillShape(a, sa);
  FillShape(b, sb);
  return ShapesOverlap(sa, sb);
}

TriggerSystem::TriggerSystem() { layerMasks_.fill(~0u); }

void TriggerSystem::SetLayersCollide(uint32_t a, uint32_t b, bool collide) {
  if (a >= 32 || b >= 32) return;
  // Two probe layers that now touch would miss their pairs; the next step grids every layer and
  // chooses again.
  probeLayers_ = 0;
  if (collide) {
    layerMasks_[a] |= 1u << b;
    layerMasks_[b] |= 1u << a;
  } else {
    layerMasks_[a] &= ~(1u << b);
    layerMasks_[b] &= ~(1u << a);
  }
}

bool TriggerSystem::LayersCollide(uint32_t a, uint32_t b) const {
  return a < 32 && b < 32 && ((layerMasks_[a] >> b) & 1u) != 0;
}

const std::vector<TriggerSystem::Pair>& TriggerSystem::Step(std::span<const TriggerProxy> proxies) {
  const GridSpan span = PlaceShapes(proxies);
  CollectPairs(FindPairs(span));
  previous_.swap(current_);
  ChooseProbeLayers();
  return began_;
}

void TriggerSystem::ChooseProbeLayers() {
  // The largest layers first: they gain the most. Ties go by layer, so the choice replays.
  std::array<uint32_t, kLayerCount> order;
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(),
                   [&](uint32_t a, uint32_t b) { return layerCounts_[a] > layerCounts_[b]; });
  probeLayers_ = 0;
  for (uint32_t layer : order) {
    const uint32_t bit = 1u << layer, mask = layerMasks_[layer];
    if (layerCounts_[layer] == 0 || (mask & bit) != 0 || (mask & probeLayers_) != 0) continue;
    uint64_t partners = 0;
    for (uint32_t bits = mask; bits != 0; bits &= bits - 1)
      partners += layerCounts_[static_cast<size_t>(std::countr_zero(bits))];
    if (layerCounts_[layer] >= kProbeRatio * partners) probeLayers_ |= bit;
  }
}

// Floor without std::floor, which is a library call on baseline x86-64.
static int32_t CellCoord(float v, float inverseCellSize) {
  float t = std::clamp(v * inverseCellSize, -kCellCoordLimit, kCellCoordLimit);
  auto i = static_cast<int32_t>(t);
  return i - static_cast<int32_t>(t < static_cast<float>(i));
}

float TriggerSystem::ChooseCellSize(std::span<const TriggerProxy> proxies) {
  sizes_.clear();
  const size_t stride = proxies.size() / kSizeSamples + 1;
  for (size_t i = 0; i < proxies.size(); i += stride) {
    const TriggerProxy& p = proxies[i];
    if (p.Layer >= 32 || layerMasks_[p.Layer] == 0) continue;
    // Ignoring a box's rotation misjudges its bounds by at most a factor of sqrt(2).
    float size = p.Shape == TriggerProxy::ShapeKind::Box
                     ? 2.0f * std::max(std::fabs(p.HalfExtents.x), std::fabs(p.HalfExtents.y))
                     : 2.0f * std::fabs(p.Radius);
    // Points fit any cell, so they must not shrink the cells for everything else.
    if (size > 0.0f && std::isfinite(size)) sizes_.push_back(size);
  }
  if (sizes_.empty()) return kMinCellSize;
  // The median ignores a few large shapes, which then span several cells.
  auto mid = sizes_.begin() + static_cast<ptrdiff_t>(sizes_.size() / 2);
  std::nth_element(sizes_.begin(), mid, sizes_.end());
  return std::clamp(kCellFactor * *mid, kMinCellSize, kMaxCellSize);
}

TriggerSystem::GridSpan TriggerSystem::PlaceShapes(std::span<const TriggerProxy> proxies) {
  const size_t n = proxies.size();
  // Ranks in id order let the found pairs be put in id order by a counting sort.
  bool inIdOrder = true;
  for (size_t i = 1; i < n && inIdOrder; ++i) inIdOrder = proxies[i - 1].Id < proxies[i].Id;
  inIdOrder_ = inIdOrder;
  if (!inIdOrder) {
    order_.resize(n);
    std::iota(order_.begin(), order_.end(), 0u);
    std::sort(order_.begin(), order_.end(),
              [&](uint32_t a, uint32_t b) { return proxies[a].Id < proxies[b].Id; });
  }
  const float inverseCellSize = 1.0f / ChooseCellSize(proxies);

  ids_.resize(n);
  bodies_.resize(n);
  // Sized once: cut to the gridded shapes, it would be zeroed again as it grew back next step.
  if (bounds_.size() < n) bounds_.resize(n);
  boundCellMax_.resize(n);
  large_.clear();
  probes_.clear();
  probeCellMax_.clear();
  layerCounts_.fill(0);
  size_t gridded = 0;
  size_t entries = 0;
  int64_t x0 = INT64_MAX, y0 = INT64_MAX, x1 = INT64_MIN, y1 = INT64_MIN;
  for (size_t r = 0; r < n; ++r) {
    const TriggerProxy& p = proxies[inIdOrder ? r : order_[r]];
    ids_[r] = p.Id;
    Body& body = bodies_[r];
    FillShape(p, body);
    if (p.Layer >= 32 || layerMasks_[p.Layer] == 0) continue;
    ++layerCounts_[p.Layer];

    float hx = body.Radius, hy = body.Radius;
    if (body.IsBox) {
      float c = std::fabs(body.AxisX.x), s = std::fabs(body.AxisX.y);
      hx = body.Half.x * c + body.Half.y * s;
      hy = body.Half.x * s + body.Half.y * c;
    }
    float pad =
        kBoundsPad * (std::max(std::fabs(p.Center.x), std::fabs(p.Center.y)) + std::max(hx, hy));
    Bound b;
    b.MinX = p.Center.x - hx - pad;
    b.MinY = p.Center.y - hy - pad;
    b.MaxX = p.Center.x + hx + pad;
    b.MaxY = p.Center.y + hy + pad;
    // Unbounded or NaN bounds cannot be placed, and such shapes overlap nothing anyway.
    if (!std::isfinite(b.MinX) || !std::isfinite(b.MinY) || !std::isfinite(b.MaxX) ||
        !std::isfinite(b.MaxY)) {
      continue;
    }
    b.CellX = CellCoord(b.MinX, inverseCellSize);
    b.CellY = CellCoord(b.MinY, inverseCellSize);
    b.LayerBit = 1u << p.Layer;
    b.Mask = layerMasks_[p.Layer];
    b.Rank = static_cast<uint32_t>(r);
    int32_t maxX = CellCoord(b.MaxX, inverseCellSize);
    int32_t maxY = CellCoord(b.MaxY, inverseCellSize);
    int64_t cells = (int64_t{maxX} - b.CellX + 1) * (int64_t{maxY} - b.CellY + 1);
    if (cells > kMaxCellsPerShape) {
      large_.push_back(b);
      continue;
    }
    if ((probeLayers_ & b.LayerBit) != 0) {
      probes_.push_back(b);
      probeCellMax_.push_back({maxX, maxY});
      continue;
    }
    x0 = std::min<int64_t>(x0, b.CellX);
    y0 = std::min<int64_t>(y0, b.CellY);
    x1 = std::max<int64_t>(x1, maxX);
    y1 = std::max<int64_t>(y1, maxY);
    bounds_[gridded] = b;
    boundCellMax_[gridded++] = {maxX, maxY};
    entries += static_cast<size_t>(cells);
  }
  gridded_ = gridded;
  if (gridded == 0) return {};
  return {x0, y0, x1 - x0 + 1, y1 - y0 + 1, entries};
}

uint32_t TriggerSystem::FindOrAddCell(int32_t x, int32_t y) {
  const size_t mask = slots_.size() - 1;
  for (size_t i = CellHash(x, y, mask);; i = (i + 1) & mask) {
    Slot& slot = slots_[i];
    if (slot.Stamp != stamp_) {
      slot = {x, y, stamp_, static_cast<uint32_t>(cellCoords_.size())};
      cellCoords_.push_back({x, y});
      return slot.Cell;
    }
    if (slot.X == x && slot.Y == y) return slot.Cell;
  }
}

bool TriggerSystem::TakesPair(const Bound& a, const Bound& b, int32_t cellX, int32_t cellY) {
  // Only the cell holding the min corner of the bounds' intersection takes the pair, so a pair
  // sharing several cells is tested once. No branch: among neighbours the outcome is a coin toss.
  // (The bitwise ands on truth values are the point; clang 14 warns of them.)
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wbitwise-instead-of-logical"
#endif
  return ((a.Mask & b.LayerBit) != 0) & (a.MinX <= b.MaxX) & (b.MinX <= a.MaxX) &
         (a.MinY <= b.MaxY) & (b.MinY <= a.MaxY) & (std::max(a.CellX, b.CellX) == cellX) &
         (std::max(a.CellY, b.CellY) == cellY);
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
}

uint32_t TriggerSystem::FindCell(int32_t x, int32_t y) const {
  const size_t mask = slots_.size() - 1;
  for (size_t i = CellHash(x, y, mask);; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.Stamp != stamp_) return kNoCell;
    if (slot.X == x && slot.Y == y) return slot.Cell;
  }
}

size_t TriggerSystem::ProbeGrid(const GridSpan& span, bool dense, size_t found) {
  if (span.Entries == 0) return found;
  for (size_t i = 0; i < probes_.size(); ++i) {
    const Bound a = probes_[i];
    // Only the cells that the grid spans can hold a partner.
    const int64_t xFrom = std::max<int64_t>(a.CellX, span.X0);
    const int64_t yFrom = std::max<int64_t>(a.CellY, span.Y0);
    const int64_t xTo = std::min<int64_t>(probeCellMax_[i][0], span.X0 + span.Width - 1);
    const int64_t yTo = std::min<int64_t>(probeCellMax_[i][1], span.Y0 + span.Height - 1);
    for (int64_t y = yFrom; y <= yTo; ++y) {
      for (int64_t x = xFrom; x <= xTo; ++x) {
        const uint32_t cell =
            dense ? static_cast<uint32_t>((y - span.Y0) * span.Width + (x - span.X0))
                  : FindCell(static_cast<int32_t>(x), static_cast<int32_t>(y));
        if (cell == kNoCell) continue;
        const uint32_t from = cellStart_[cell], to = cellStart_[cell + 1];
        if (rankPairs_.size() < found + (to - from)) rankPairs_.resize(2 * (found + to - from));
        std::pair<uint32_t, uint32_t>* out = rankPairs_.data();
        for (uint32_t j = from; j < to; ++j) {
          const Bound& b = cellItems_[j];
          // Both shapes cover the cell that the rule between gridded shapes picks.
          out[found] = {a.Rank, b.Rank};
          found += TakesPair(a, b, static_cast<int32_t>(x), static_cast<int32_t>(y));
        }
      }
    }
  }
  return found;
}

size_t TriggerSystem::FindPairs(const GridSpan& span) {
  const std::span<const Bound> gridded(bounds_.data(), gridded_);
  // A dense grid over the occupied cells needs no hashing; far-flung shapes make it too large,
  // and then only the occupied cells are kept, in a hash table.
  const bool dense =
      span.Width * span.Height <= static_cast<int64_t>(kDenseCellsPerEntry * span.Entries);
  cellCoords_.clear();
  if (!dense) {
    // Half full at most, so probes stay short.
    size_t wanted = std::bit_ceil(std::max<size_t>(64, 2 * span.Entries));
    if (slots_.size() < wanted) {
      slots_.assign(wanted, Slot{});
      stamp_ = 0;
    }
    if (++stamp_ == 0) {
      for (Slot& slot : slots_) slot.Stamp = 0;
      stamp_ = 1;
    }
  }

  // Counting sort of the shapes into cells: cell k ends up holding [cellStart_[k], [k + 1]).
  // When some layers present cannot touch each other, the entries go in layer by layer, so that
  // each cell holds its shapes in runs of one layer and a run that cannot touch another is
  // skipped whole.
  uint32_t present = 0;
  for (const Bound& b : gridded) present |= b.LayerBit;
  bool byLayer = false;
  for (uint32_t bits = present; bits != 0; bits &= bits - 1)
    byLayer |= (layerMasks_[static_cast<size_t>(std::countr_zero(bits))] & present) != present;
  std::array<size_t, kLayerCount + 1> layerEntry{};
  if (byLayer) {
    for (size_t i = 0; i < gridded.size(); ++i)
      layerEntry[static_cast<size_t>(std::countr_zero(gridded[i].LayerBit)) + 1] +=
          static_cast<size_t>(boundCellMax_[i][0] - gridded[i].CellX + 1) *
          static_cast<size_t>(boundCellMax_[i][1] - gridded[i].CellY + 1);
    for (size_t l = 1; l <= kLayerCount; ++l) layerEntry[l] += layerEntry[l - 1];
  }
  entries_.resize(span.Entries);
  for (size_t i = 0; i < gridded.size(); ++i) {
    const Bound& b = gridded[i];
    const size_t layer = byLayer ? static_cast<size_t>(std::countr_zero(b.LayerBit)) : 0;
    size_t entry = layerEntry[layer];
    for (int32_t y = b.CellY; y <= boundCellMax_[i][1]; ++y) {
      for (int32_t x = b.CellX; x <= boundCellMax_[i][0]; ++x) {
        uint32_t cell = dense ? static_cast<uint32_t>((y - span.Y0) * span.Width + (x - span.X0))
                              : FindOrAddCell(x, y);
        entries_[entry++] = {cell, static_cast<uint32_t>(i)};
      }
    }
    layerEntry[layer] = entry;
  }
  const size_t cellCount =
      dense ? static_cast<size_t>(span.Width * span.Height) : cellCoords_.size();
  cellStart_.assign(cellCount + 1, 0);
  crowded_.clear();
  for (auto [cell, bound] : entries_) {
    if (++cellStart_[cell] == 2) crowded_.push_back(cell);
  }
  uint32_t end = 0;
  for (size_t c = 0; c < cellCount; ++c) {
    end += cellStart_[c];
    cellStart_[c] = end;
  }
  cellStart_[cellCount] = end;
  cellItems_.resize(span.Entries);
  for (auto [cell, bound] : entries_) cellItems_[--cellStart_[cell]] = gridded[bound];

  // Candidates are gathered without branching on the bounds test, whose outcome is a coin toss
  // among neighbours; the exact tests then filter them in place.
  size_t found = 0;
  for (uint32_t cell : crowded_) {
    int32_t cellX, cellY;
    if (dense) {
      cellX = static_cast<int32_t>(span.X0 + cell % span.Width);
      cellY = static_cast<int32_t>(span.Y0 + cell / span.Width);
    } else {
      cellX = cellCoords_[cell][0];
      cellY = cellCoords_[cell][1];
    }
    const uint32_t count = cellStart_[cell + 1] - cellStart_[cell];
    const Bound* items = cellItems_.data() + cellStart_[cell];
    // Tests items[i] against items[from, to).
    auto test = [&](uint32_t i, uint32_t from, uint32_t to) {
      if (rankPairs_.size() < found + count) rankPairs_.resize(2 * (found + count));
      std::pair<uint32_t, uint32_t>* out = rankPairs_.data();
      const Bound a = items[i];
      for (uint32_t j = from; j < to; ++j) {
        const Bound& b = items[j];
        out[found] = {a.Rank, b.Rank};
        found += TakesPair(a, b, cellX, cellY);
      }
    };
    if (!byLayer) {
      for (uint32_t i = 0; i + 1 < count; ++i) test(i, i + 1, count);
      continue;
    }
    // Where each layer's run starts; one layer's shapes are never split over two runs.
    std::array<uint32_t, kLayerCount + 1> run;
    uint32_t runs = 0;
    for (uint32_t k = 0; k < count; ++k)
      if (k == 0 || items[k].LayerBit != items[k - 1].LayerBit) run[runs++] = k;
    run[runs] = count;
    for (uint32_t r = 0; r < runs; ++r) {
      const uint32_t mask = items[run[r]].Mask;
      for (uint32_t q = r; q < runs; ++q) {
        if ((mask & items[run[q]].LayerBit) == 0) continue;
        for (uint32_t i = run[r]; i < run[r + 1]; ++i) test(i, q == r ? i + 1 : run[q], run[q + 1]);
      }
    }
  }

  found = ProbeGrid(span, dense, found);

  for (size_t i = 0; i < large_.size(); ++i) {
    const Bound& a = large_[i];
    auto testAgainst = [&](const Bound& b) {
      if ((a.Mask & b.LayerBit) != 0 && a.MinX <= b.MaxX && b.MinX <= a.MaxX && a.MinY <= b.MaxY &&
          b.MinY <= a.MaxY) {
        if (rankPairs_.size() <= found) rankPairs_.resize(2 * found + 64);
        rankPairs_[found++] = {a.Rank, b.Rank};
      }
    };
    for (const Bound& b : gridded) testAgainst(b);
    for (const Bound& b : probes_) testAgainst(b);
    for (size_t j = i + 1; j < large_.size(); ++j) testAgainst(large_[j]);
  }

  size_t kept = 0;
  for (size_t i = 0; i < found; ++i) {
    auto [a, b] = rankPairs_[i];
    if (ShapesOverlap(bodies_[a], bodies_[b])) rankPairs_[kept++] = std::minmax(a, b);
  }
  return kept;
}

void TriggerSystem::CollectPairs(size_t pairCount) {
  const size_t n = ids_.size();
  const std::span<const std::pair<uint32_t, uint32_t>> pairs(rankPairs_.data(), pairCount);
  // Counting sort by lower rank; then each bucket ends where the next one starts.
  pairStart_.assign(n + 1, 0);
  for (auto [low, high] : pairs) ++pairStart_[low];
  uint32_t end = 0;
  for (size_t r = 0; r < n; ++r) {
    end += pairStart_[r];
    pairStart_[r] = end;
  }
  pairStart_[n] = end;
  partners_.resize(pairCount);
  for (auto [low, high] : pairs) partners_[--pairStart_[low]] = high;

  current_.resize(pairCount);
  began_.clear();
  beganAt_.clear();
  auto place = [&](uint32_t rank) { return inIdOrder_ ? rank : order_[rank]; };
  auto previous = previous_.cbegin();
  size_t next = 0;
  for (size_t low = 0; low < n; ++low) {
    if (pairStart_[low] == pairStart_[low + 1]) continue;
    uint32_t* first = partners_.data() + pairStart_[low];
    uint32_t* last = partners_.data() + pairStart_[low + 1];
    // Buckets hold a handful of partners.
    for (uint32_t* it = first + 1; it < last; ++it) {
      uint32_t value = *it;
      uint32_t* hole = it;
      for (; hole != first && *(hole - 1) > value; --hole) *hole = *(hole - 1);
      *hole = value;
    }
    for (uint32_t* it = first; it < last; ++it) {
      Pair pair{ids_[low], ids_[*it]};
      current_[next++] = pair;
      while (previous != previous_.cend() && *previous < pair) ++previous;
      if (previous == previous_.cend() || *previous != pair) {
        began_.push_back(pair);
        beganAt_.emplace_back(place(static_cast<uint32_t>(low)), place(*it));
      }
    }
  }
}
