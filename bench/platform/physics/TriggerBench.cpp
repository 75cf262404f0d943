#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <vector>

#include "TriggerSystem.h"

// Reference case, reproducible in any engine: N circle triggers of radius 0.1 on bodies moving in
// straight lines at 0.5 to 3 units/s in random directions (std::mt19937 seeded 42; per body, in
// order: x, y, speed, angle in degrees, all uniform), wrapping around x in [-3, 3), y in
// [-5.2, 5.2), at 50 steps/s. One untimed step primes the overlap set before the timed steps.
// Only Step is timed; moving the bodies is not.
static void BM_TriggerReference(benchmark::State& state) {
  const auto n = static_cast<size_t>(state.range(0));
  constexpr float kDt = 0.02f;
  std::mt19937 rng(42);
  std::uniform_real_distribution<float> x(-3.0f, 3.0f), y(-5.2f, 5.2f), speed(0.5f, 3.0f),
      angle(0.0f, 360.0f);
  std::vector<TriggerProxy> proxies(n);
  std::vector<Vector2> velocities(n);
  for (size_t i = 0; i < n; ++i) {
    TriggerProxy& p = proxies[i];
    p.Id = i + 1;
    p.Shape = TriggerProxy::ShapeKind::Circle;
    p.Radius = 0.1f;
    p.Center = {x(rng), y(rng)};
    float s = speed(rng);
    velocities[i] = Vector2{s, 0.0f}.Rotated(angle(rng));
  }
  auto move = [&] {
    for (size_t i = 0; i < n; ++i) {
      Vector2& c = proxies[i].Center;
      c += velocities[i] * kDt;
      if (c.x >= 3.0f) c.x -= 6.0f;
      if (c.x < -3.0f) c.x += 6.0f;
      if (c.y >= 5.2f) c.y -= 10.4f;
      if (c.y < -5.2f) c.y += 10.4f;
    }
  };

  TriggerSystem system;
  system.Step(proxies);
  double seconds = 0.0;
  size_t starts = 0;
  size_t steps = 0;
  for (auto _ : state) {
    move();
    auto begin = std::chrono::steady_clock::now();
    const auto& began = system.Step(proxies);
    auto end = std::chrono::steady_clock::now();
    double elapsed = std::chrono::duration<double>(end - begin).count();
    state.SetIterationTime(elapsed);
    seconds += elapsed;
    starts += began.size();
    ++steps;
  }
  state.counters["us_per_step"] = seconds * 1e6 / static_cast<double>(steps);
  state.counters["starts_per_step"] = static_cast<double>(starts) / static_cast<double>(steps);
  state.counters["starts_total"] = static_cast<double>(starts);
  state.counters["pairs_overlapping"] = static_cast<double>(system.OverlappingPairCount());
}
BENCHMARK(BM_TriggerReference)
    ->Arg(100)
    ->Arg(500)
    ->Arg(2000)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
