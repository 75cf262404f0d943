/*
 * Runs a single thread that sleeps until woken or two seconds pass, then plays queued runs until
 * the store has none left. The destructor sets both stop flags, wakes the thread and joins it.
 */
#include "RunQueue.h"

#include <chrono>
#include <cstdio>

#include "Api.h"
#include "RequestLog.h"
#include "RunVerifier.h"

// The thread starts here, so `thread_` must stay the last member: Loop uses the mutex and flags at
// once.
RunQueue::RunQueue(Api& api, const RunVerifier& verifier, RequestLog& log)
    : api_(api), verifier_(verifier), log_(log), thread_([this] { Loop(); }) {}

RunQueue::~RunQueue() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  cancel_ = true;
  wake_.notify_all();
  thread_.join();
}

void RunQueue::Wake() {
  {
    std::lock_guard lock(mutex_);
    woken_ = true;
  }
  wake_.notify_all();
}

void RunQueue::Loop() {
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      // A lost wake (or a store another instance fills) is found by the poll.
      wake_.wait_for(lock, std::chrono::seconds(2), [this] { return woken_ || stop_; });
      if (stop_) return;
      // Cleared before the store is read, so a Wake during a replay brings another pass.
      woken_ = false;
    }
    try {
      while (auto run = api_.TakeQueuedRun()) {
        const std::string name = "verifier: run " + std::to_string(run->Id);
        log_.Note(name + " playing");
        const RunVerifier::Outcome outcome = verifier_.Play(run->Record, run->Score, &cancel_);
        if (outcome.Cancelled) {
          // Returning before FinishRun is what leaves the run queued.
          log_.Note(name + " left queued: the server is stopping");
          return;
        }
        api_.FinishRun(*run, outcome);
        log_.Note(name + (outcome.Verified ? " verified" : " refused: " + outcome.Reason));
        std::lock_guard lock(mutex_);
        if (stop_) return;
      }
    } catch (const std::exception& e) {
      std::fprintf(stderr, "roadgunner-server: verifier: %s\n", e.what());
    }
  }
}
