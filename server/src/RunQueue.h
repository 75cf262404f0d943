#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

class Api;
class RequestLog;
class RunVerifier;

/// The verifier's worker: takes the runs the API queued in the store, oldest first, one at a
/// time, off the request path, and hands each outcome back. The queue is the store's, so runs
/// queued before a restart are played after it. Each run's start and outcome go to the log.
class RunQueue {
 public:
  RunQueue(Api& api, const RunVerifier& verifier, RequestLog& log);
  /// Stops the run being played, which stays queued with the rest.
  ~RunQueue();
  RunQueue(const RunQueue&) = delete;
  RunQueue& operator=(const RunQueue&) = delete;

  /// A run was queued: look now rather than at the next poll.
  void Wake();

 private:
  void Loop();

  Api& api_;
  const RunVerifier& verifier_;
  RequestLog& log_;
  std::atomic<bool> cancel_{false};
  std::mutex mutex_;
  std::condition_variable wake_;
  bool woken_ = false;
  bool stop_ = false;
  std::thread thread_;
};
