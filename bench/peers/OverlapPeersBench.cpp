// The reference overlap case in this engine's trigger step and, in the same run, in Box2D 2.4
// (sensor fixtures on dynamic bodies, the only kind whose sensors report) and in Godot 3.2's
// 2D physics server (areas that monitor areas, driven by overlap.gd in godot3-server). Each
// times its own step and whatever else it does to take the circles' new places: Godot's
// broadphase moves an area when it is handed its transform, so those calls are timed too.
// Working out the new places is not timed.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "OverlapWorkload.h"
#include "TriggerSystem.h"

namespace {

// CPU time of this thread: the machine is shared, and a step is one thread's work in each
// engine. (Godot's figure is its own clock's, from inside its process.)
double Now() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void Report(benchmark::State& state, double seconds, size_t starts, size_t steps,
            size_t overlapping) {
  state.counters["us_per_step"] = seconds * 1e6 / static_cast<double>(steps);
  state.counters["starts_per_step"] = static_cast<double>(starts) / static_cast<double>(steps);
  state.counters["pairs_overlapping"] = static_cast<double>(overlapping);
}

void BM_OverlapThisEngine(benchmark::State& state) {
  OverlapWorkload w(static_cast<size_t>(state.range(0)));
  std::vector<TriggerProxy> proxies(w.Circles.size());
  auto place = [&] {
    for (size_t i = 0; i < proxies.size(); ++i) {
      proxies[i].Id = i + 1;
      proxies[i].Shape = TriggerProxy::ShapeKind::Circle;
      proxies[i].Radius = OverlapWorkload::Radius;
      proxies[i].Center = {w.Circles[i].X, w.Circles[i].Y};
    }
  };
  TriggerSystem system;
  place();
  system.Step(proxies);
  double seconds = 0.0;
  size_t starts = 0, steps = 0;
  for (auto _ : state) {
    w.Move();
    place();
    const double begin = Now();
    starts += system.Step(proxies).size();
    const double elapsed = Now() - begin;
    state.SetIterationTime(elapsed);
    seconds += elapsed;
    ++steps;
  }
  Report(state, seconds, starts, steps, system.OverlappingPairCount());
}

class CountStarts : public b2ContactListener {
 public:
  void BeginContact(b2Contact*) override { ++Starts; }
  size_t Starts = 0;
};

// Box2D moves its bodies itself inside Step (from their velocities, as this workload does); only
// the circles that wrap around are put back by hand, outside the timing.
void BM_OverlapBox2D(benchmark::State& state) {
  OverlapWorkload w(static_cast<size_t>(state.range(0)));
  b2World world(b2Vec2(0.0f, 0.0f));
  world.SetAllowSleeping(false);
  CountStarts listener;
  world.SetContactListener(&listener);
  b2CircleShape circle;
  circle.m_radius = OverlapWorkload::Radius;
  std::vector<b2Body*> bodies;
  for (const OverlapWorkload::Circle& c : w.Circles) {
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.position.Set(c.X, c.Y);
    def.linearVelocity.Set(c.Vx, c.Vy);
    b2Body* body = world.CreateBody(&def);
    b2FixtureDef fixture;
    fixture.shape = &circle;
    fixture.isSensor = true;
    body->CreateFixture(&fixture);
    bodies.push_back(body);
  }
  auto wrap = [&] {
    for (b2Body* b : bodies) {
      const b2Vec2 p = b->GetPosition();
      const b2Vec2 q(OverlapWorkload::Wrap(p.x, -3.0f, 3.0f),
                     OverlapWorkload::Wrap(p.y, -5.2f, 5.2f));
      if (q.x != p.x || q.y != p.y) b->SetTransform(q, 0.0f);
    }
  };
  world.Step(OverlapWorkload::Dt, 1, 1);
  wrap();
  listener.Starts = 0;
  double seconds = 0.0;
  size_t steps = 0;
  for (auto _ : state) {
    const double begin = Now();
    world.Step(OverlapWorkload::Dt, 1, 1);
    const double elapsed = Now() - begin;
    wrap();
    state.SetIterationTime(elapsed);
    seconds += elapsed;
    ++steps;
  }
  size_t touching = 0;
  for (b2Contact* c = world.GetContactList(); c; c = c->GetNext())
    if (c->IsTouching()) ++touching;
  Report(state, seconds, listener.Starts, steps, touching);
}

#ifdef ROADGUNNER_GODOT3
// Godot's broadphase is a hash grid of whole-number cells (physics/2d/cell_size, 128 unless a
// project sets it): at the case's own scale one cell would hold the whole field. Every length is
// taken 100 times, and the cells are 20 wide, the circles' diameter: of cells of 10, 20, 40 and
// 128 the fastest for Godot.
constexpr int kGodotScale = 100;
constexpr int kGodotCell = 20;

// One godot3-server run of overlap.gd on the same circles, written to a file for it; its
// figures become this benchmark's (the time column is its time per step, the transform updates
// included).
void BM_OverlapGodot(benchmark::State& state) {
  const auto n = static_cast<size_t>(state.range(0));
  // A step of 10,000 takes Godot over half a second: a few tell its time well enough.
  const int steps = n >= 10000 ? 5 : 200;
  OverlapWorkload w(n);
  const std::string dir = "/tmp/roadgunner-peers-" + std::to_string(getpid());
  const std::string circles = dir + "/circles.txt";
  std::filesystem::create_directories(dir);
  if (std::FILE* f = std::fopen(circles.c_str(), "w")) {
    for (const OverlapWorkload::Circle& c : w.Circles)
      std::fprintf(f, "%.9g %.9g %.9g %.9g\n", c.X, c.Y, c.Vx, c.Vy);
    std::fclose(f);
  }
  // Godot writes its logs beside a project without settings, and its user folder under HOME:
  // both go to the scratch folder, with a copy of the script.
  std::filesystem::copy_file(std::string(ROADGUNNER_PEERS_DIR) + "/overlap.gd", dir + "/overlap.gd",
                             std::filesystem::copy_options::overwrite_existing);
  if (std::FILE* f = std::fopen((dir + "/project.godot").c_str(), "w")) {
    std::fprintf(f, "config_version=4\n\n[physics]\n\n2d/cell_size=%d\n", kGodotCell);
    std::fclose(f);
  }
  const std::string command = "HOME=" + dir + " " + ROADGUNNER_GODOT3 +
                              " --no-window --fixed-fps 50 --path " + dir + " -s overlap.gd -- " +
                              circles + " " + std::to_string(steps) + " " +
                              std::to_string(kGodotScale) + " 2>/dev/null";
  std::map<std::string, double> figures;
  for (auto _ : state) {
    std::FILE* out = popen(command.c_str(), "r");
    if (!out) break;
    char line[512];
    while (std::fgets(line, sizeof line, out)) {
      std::istringstream words(line);
      std::string key;
      double value = 0.0;
      if (std::string(line).rfind("us_per_step", 0) != 0) continue;
      while (words >> key >> value) figures[key] = value;
    }
    pclose(out);
    state.SetIterationTime(figures["us_per_step"] * 1e-6);
  }
  std::filesystem::remove_all(dir);
  if (!figures.count("us_per_step")) return state.SkipWithError("godot3-server gave no figures");
  for (const auto& [key, value] : figures) state.counters[key] = value;
}
#endif

}  // namespace

#ifdef ROADGUNNER_GODOT3
BENCHMARK(BM_OverlapGodot)
    ->Arg(100)
    ->Arg(500)
    ->Arg(2000)
    ->Arg(10000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
#endif
BENCHMARK(BM_OverlapThisEngine)
    ->Arg(100)
    ->Arg(500)
    ->Arg(2000)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OverlapBox2D)
    ->Arg(100)
    ->Arg(500)
    ->Arg(2000)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
