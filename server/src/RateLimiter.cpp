/*
 * Answers 0 when a call is allowed, else the whole seconds to wait, at least 1. The shared counter
 * decides when it gives a count; otherwise a token bucket per key does.
 */
#include "RateLimiter.h"

#include <algorithm>
#include <cmath>

int64_t RateLimiter::Take(const std::string& key, int64_t nowMs) {
  if (perMinute_ <= 0) return 0;
  if (shared_) {
    // A minute's window: coarser than a bucket (a burst may straddle two windows), and one
    // round trip.
    constexpr int64_t kWindow = 60000;
    if (auto count = shared_->Add(name_ + ":" + key, kWindow, nowMs)) {
      if (static_cast<double>(*count) <= perMinute_) return 0;
      // With 14500 ms of the window left, this rounds up to 15 seconds.
      return std::max<int64_t>(1, (kWindow - nowMs % kWindow + 999) / 1000);
    }
  }
  std::lock_guard lock(mutex_);
  if (nowMs - lastSweep_ > 60000) Sweep(nowMs);
  auto [it, fresh] = buckets_.try_emplace(key, Bucket{perMinute_, nowMs});
  Bucket& b = it->second;
  if (!fresh) {
    b.Tokens = std::min(perMinute_, b.Tokens + (nowMs - b.At) * perMinute_ / 60000.0);
    b.At = nowMs;
  }
  if (b.Tokens >= 1.0) {
    b.Tokens -= 1.0;
    return 0;
  }
  double seconds = (1.0 - b.Tokens) * 60.0 / perMinute_;
  return std::max<int64_t>(1, static_cast<int64_t>(std::ceil(seconds)));
}

void RateLimiter::Sweep(int64_t nowMs) {
  lastSweep_ = nowMs;
  std::erase_if(buckets_, [&](const auto& item) {
    // A bucket that would be full by now acts like a new one, so dropping it changes no answer.
    return item.second.Tokens + (nowMs - item.second.At) * perMinute_ / 60000.0 >= perMinute_;
  });
}
