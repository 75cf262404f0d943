/*
 * Owns the coroutines of started routines and resumes those whose wait is over. Start and Update
 * both resume a routine and then call Arm, which turns the wait left in its promise into a target
 * time or frame; Ready compares that target with the clocks on later passes. A coroutine is
 * destroyed when it finishes, when its owner is found gone or inactive, or with the runner.
 */
#include "RoutineRunner.h"

#include "SceneObject.h"

namespace {
// Clocks are sums of frame times; a wait of exactly N frames must not slip a frame on rounding.
constexpr double kTolerance = 1e-7;
}  // namespace

RoutineRunner::~RoutineRunner() {
  for (auto& r : running_) r.Handle.destroy();
}

// False once the routine has finished; the caller must then destroy the handle.
bool RoutineRunner::Arm(Running& r, const Time& time) {
  if (r.Handle.done()) return false;
  auto& p = r.Handle.promise();
  r.Kind = p.Kind;
  switch (p.Kind) {
    case Routine::promise_type::WaitKind::RealSeconds:
      r.Target = time.UnscaledTime + p.Seconds;
      break;
    case Routine::promise_type::WaitKind::GameSeconds:
      // A wait of 0.5 begun at game time 2.0 gives the target 2.5.
      r.Target = time.GameTime + p.Seconds;
      break;
    default:
      // Holds the current frame: a wait begun in frame 10 is ready from frame 11, as Ready asks
      // for a greater count.
      r.Target = static_cast<double>(time.FrameCount);
      break;
  }
  return true;
}

bool RoutineRunner::Ready(const Running& r, const Time& time) {
  switch (r.Kind) {
    case Routine::promise_type::WaitKind::RealSeconds:
      return time.UnscaledTime + kTolerance >= r.Target;
    case Routine::promise_type::WaitKind::GameSeconds:
      return time.GameTime + kTolerance >= r.Target;
    default:
      return static_cast<double>(time.FrameCount) > r.Target;
  }
}

void RoutineRunner::Start(Routine routine, ObjectRef owner, const Time& time) {
  // Release takes the handle out of `routine`, whose destructor would otherwise destroy the
  // coroutine.
  Running r{routine.Release(), owner, Routine::promise_type::WaitKind::None, 0.0};
  if (!r.Handle) return;
  r.Handle.resume();
  if (Arm(r, time))
    running_.push_back(r);
  else
    r.Handle.destroy();
}

void RoutineRunner::Update(const Time& time) {
  // Routines started during this pass ran their first part already; they wait for the next frame.
  size_t count = running_.size();
  for (size_t i = 0; i < count; ++i) {
    // A copy, because the resumed routine may start another, and push_back can move the vector's
    // storage. The result is written back by index.
    Running r = running_[i];
    SceneObject* owner = r.Owner.Get();
    if (!owner || !owner->ActiveInHierarchy()) {
      // An empty handle marks the entry for the erase after the loop; erasing here would shift the
      // indices.
      running_[i].Handle = {};
      r.Handle.destroy();
      continue;
    }
    if (!Ready(r, time)) continue;
    r.Handle.resume();
    if (Arm(r, time)) {
      running_[i] = r;
    } else {
      running_[i].Handle = {};
      r.Handle.destroy();
    }
  }
  std::erase_if(running_, [](const Running& r) { return !r.Handle; });
}

// Unlike Update, keeps the routines of owners that are merely inactive.
void RoutineRunner::DropOrphans() {
  std::erase_if(running_, [](Running& r) {
    if (r.Owner.Get()) return false;
    r.Handle.destroy();
    return true;
  });
}
