#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

/// Token buckets by key (an address, an account): each holds up to `perMinute` requests and
/// refills at that rate, so a burst of a minute's allowance passes and a flood is held to it.
/// Thread-safe. Buckets that have refilled are forgotten now and then, so idle keys cost nothing.
/// Shared, it counts each minute's requests of every instance together instead, and goes back to
/// its own buckets while the shared counts cannot be reached.
class RateLimiter {
 public:
  /// Counts kept for every instance together.
  class Shared {
   public:
    virtual ~Shared() = default;
    /// Counts one request under `key` in the window of `windowMs` that holds `nowMs` and gives
    /// the window's count with it; nullopt when the counts cannot be reached.
    virtual std::optional<int64_t> Add(const std::string& key, int64_t windowMs, int64_t nowMs) = 0;
  };

  explicit RateLimiter(double perMinute) : perMinute_(perMinute) {}

  /// Counts through `shared` (which must outlive this), under `name`, from now on.
  void Share(Shared& shared, std::string name) {
    shared_ = &shared;
    name_ = std::move(name);
  }

  /// 0 when the request may go ahead (and is counted); otherwise the whole seconds to wait.
  int64_t Take(const std::string& key, int64_t nowMs);

 private:
  struct Bucket {
    double Tokens = 0;
    int64_t At = 0;
  };
  void Sweep(int64_t nowMs);

  double perMinute_;
  Shared* shared_ = nullptr;
  std::string name_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
  int64_t lastSweep_ = 0;
};
