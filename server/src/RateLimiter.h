#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

/// Token buckets by key (an address, an account): each holds up to `perMinute` requests and
/// refills at that rate, so a burst of a minute's allowance passes and a flood is held to it.
/// Thread-safe. Buckets that have refilled are forgotten now and then, so idle keys cost nothing.
class RateLimiter {
 public:
  explicit RateLimiter(double perMinute) : perMinute_(perMinute) {}

  /// 0 when the request may go ahead (and is counted); otherwise the whole seconds to wait.
  int64_t Take(const std::string& key, int64_t nowMs);

 private:
  struct Bucket {
    double Tokens = 0;
    int64_t At = 0;
  };
  void Sweep(int64_t nowMs);

  double perMinute_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
  int64_t lastSweep_ = 0;
};
