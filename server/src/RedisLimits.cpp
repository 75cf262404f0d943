/*
 * Counts requests in Redis counters and answers nullopt whenever that fails. Calls share the
 * outage through retryAt_: a failure sets it, calls before that time skip Redis, and the next
 * count that succeeds clears it.
 */
#include "RedisLimits.h"

#include <hiredis/hiredis.h>

#include <chrono>
#include <cstdio>

namespace {
/// Counts one request; the first of a window sets the counter's expiry, so that it goes with it.
constexpr const char* kCount = R"lua(
local n = redis.call('INCR', KEYS[1])
if n == 1 then redis.call('PEXPIRE', KEYS[1], ARGV[1]) end
return n
)lua";

int64_t SteadyMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

RedisLimits::RedisLimits(Settings settings)
    : settings_(std::move(settings)),
      pool_({settings_.Url, settings_.TimeoutMs, settings_.Connections}) {}

std::optional<int64_t> RedisLimits::Add(const std::string& key, int64_t windowMs, int64_t nowMs) {
  int64_t retryAt = retryAt_;
  if (retryAt != 0 && SteadyMs() < retryAt) return std::nullopt;
  // With windows of 60000 ms, nowMs 125000 falls in window 2 with 55000 ms left; if this request
  // is its first, the counter expires after 56000 ms.
  const std::string counter =
      settings_.Prefix + ":rate:" + key + ":" + std::to_string(nowMs / windowMs);
  try {
    RedisPool::Reply r = pool_.Take().Command(
        {"EVAL", kCount, "1", counter, std::to_string(windowMs - nowMs % windowMs + 1000)});
    if (r->type != REDIS_REPLY_INTEGER) throw RedisPool::Lost("the count is not a number");
    if (retryAt_.exchange(0) != 0) {
      std::fprintf(stderr, "roadgunner-server: Redis is back; rate limits are shared again\n");
    }
    return r->integer;
  } catch (const RedisPool::Lost& e) {
    // Only the failure that finds 0 here reports the outage; later ones just move the retry time
    // on.
    if (retryAt_.exchange(SteadyMs() + settings_.RetrySeconds * 1000LL) == 0) {
      std::fprintf(stderr,
                   "roadgunner-server: Redis: %s; each instance keeps its own rate limits until "
                   "it is back\n",
                   e.what());
    }
    pool_.Forget();
    return std::nullopt;
  }
}
