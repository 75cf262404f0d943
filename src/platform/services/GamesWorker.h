#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "GamesStatus.h"

/// The thread that makes the games service's requests to a server, one at a time and in order,
/// and the answers that wait for the frame loop.
class GamesWorker {
 public:
  struct Done {
    std::string Of;
    GamesStatus Result;
    /// What went wrong, for the log; empty on success.
    std::string Error;
    std::function<void(GamesStatus)> Deliver;
  };
  /// Runs on the worker; returns the status and, through `error`, why it failed.
  using Job = std::function<GamesStatus(std::string& error)>;

  GamesWorker();
  /// Waits for the request in progress (at most its timeout); the rest are dropped unsent.
  ~GamesWorker();
  GamesWorker(const GamesWorker&) = delete;
  GamesWorker& operator=(const GamesWorker&) = delete;

  void Post(std::string of, Job job, std::function<void(GamesStatus)> deliver);
  /// Runs `job` after the requests posted before it and waits at most `seconds` for it, for a
  /// caller with no frame to come; its answer does not join TakeDone's. None when the wait ran
  /// out (the job may still run later).
  std::optional<GamesStatus> RunAndWait(Job job, double seconds, std::string& error);
  /// The answers that have arrived, in order; called on the frame loop.
  std::vector<Done> TakeDone();
  /// Requests posted whose answers have not been taken.
  size_t Outstanding() const;

 private:
  struct Waited {
    bool Done = false;
    GamesStatus Result = GamesStatus::Failed;
    std::string Error;
  };
  struct Item {
    std::string Of;
    Job Work;
    std::function<void(GamesStatus)> Deliver;
    /// Set for RunAndWait's job: its outcome goes here, not to done_.
    std::shared_ptr<Waited> Waiter;
  };
  void Loop();

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable finished_;
  std::deque<Item> queue_;
  std::vector<Done> done_;
  size_t busy_ = 0;
  bool stop_ = false;
  std::thread thread_;
};
