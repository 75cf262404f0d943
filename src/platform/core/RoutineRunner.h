#pragma once

#include <vector>

#include "ObjectRef.h"
#include "Routine.h"
#include "Time.h"

/// Runs the routines of every script, once a frame, after the frame hooks.
class RoutineRunner {
 public:
  RoutineRunner() = default;
  RoutineRunner(const RoutineRunner&) = delete;
  RoutineRunner& operator=(const RoutineRunner&) = delete;
  ~RoutineRunner();

  /// Runs the routine up to its first wait now, then keeps it until it ends or its owner goes.
  void Start(Routine routine, ObjectRef owner, const Time& time);
  void Update(const Time& time);
  /// Drops routines whose owner is destroyed; called before destroyed objects are freed.
  void DropOrphans();
  size_t Count() const { return running_.size(); }

 private:
  struct Running {
    Routine::Handle Handle;
    ObjectRef Owner;
    Routine::promise_type::WaitKind Kind;
    double Target;
  };
  bool Arm(Running& r, const Time& time);
  static bool Ready(const Running& r, const Time& time);

  std::vector<Running> running_;
};
