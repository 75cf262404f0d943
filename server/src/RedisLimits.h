#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "RateLimiter.h"
#include "RedisPool.h"

/// Rate limits counted in Redis, so that every instance counts against one allowance: a counter
/// per limit, key and window, raised and given its expiry in one round trip. When Redis cannot be
/// reached the limiters count on their own, and Redis is tried again a few seconds later.
/// Thread-safe.
class RedisLimits : public RateLimiter::Shared {
 public:
  struct Settings {
    std::string Url;
    /// Begins every key, as the ranks' prefix does.
    std::string Prefix = "rg";
    int TimeoutMs = 500;
    int RetrySeconds = 5;
    int Connections = 8;
  };

  /// Throws std::runtime_error when the URL is malformed (not when Redis is down).
  explicit RedisLimits(Settings settings);

  std::optional<int64_t> Add(const std::string& key, int64_t windowMs, int64_t nowMs) override;

 private:
  Settings settings_;
  RedisPool pool_;
  /// While Redis is out: when to try it again (steady clock, ms); 0 while it answers.
  std::atomic<int64_t> retryAt_{0};
};
