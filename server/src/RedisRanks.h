#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <string>

#include "MemoryRanks.h"
#include "Ranks.h"

struct redisContext;
struct redisReply;

/// Ranks in Redis, shared by every instance: per leaderboard period a sorted set of each
/// account's best and a hash from account to its member, filled from the store when the period
/// is not held (a new period, a flushed or restarted Redis) and kept by every instance's
/// submits. When Redis cannot be reached, ranks come from memory (filled from the store) and
/// Redis is tried again every few seconds; once it answers, the periods in use are filled again
/// from the store, so that nothing submitted meanwhile is missing. Losing Redis loses no data.
class RedisRanks : public Ranks {
 public:
  struct Settings {
    /// "redis://[:PASSWORD@]HOST:PORT[/DB]" or "unix:///PATH".
    std::string Url;
    /// Begins every key, so that several services can share one Redis.
    std::string Prefix = "rg";
    int TimeoutMs = 500;
    int RetrySeconds = 5;
  };

  /// Throws std::runtime_error when the URL is malformed (not when Redis is down: then it falls
  /// back from the start).
  RedisRanks(Store& store, Settings settings);
  ~RedisRanks() override;
  RedisRanks(const RedisRanks&) = delete;
  RedisRanks& operator=(const RedisRanks&) = delete;

  /// Empty when `url` is one this class takes; otherwise what is wrong.
  static std::string CheckUrl(const std::string& url);

  void Prepare(const Period& period) override;
  bool Offer(const Period& period, const Entry& entry) override;
  std::optional<int64_t> RankOf(const Period& period, int64_t accountId) override;
  std::optional<Entry> EntryOf(const Period& period, int64_t accountId) override;
  std::vector<Entry> Page(const Period& period, const std::optional<Entry>& after,
                          int limit) override;
  std::vector<Entry> FromRank(const Period& period, int64_t first, int limit) override;

  /// Drops what Redis holds for `period` and fills it from the store.
  void Rebuild(const Period& period);
  /// False while the ranks come from memory.
  bool OnRedis() const { return !down_; }

 private:
  struct Keys;
  class Reply;

  Keys KeysOf(const Period& period) const;
  bool Connect();
  void Fall(const std::string& why);
  /// Sends a script; a null reply means "not held yet". Throws the private Lost on failure.
  Reply Eval(const char* script, const Keys& keys, const std::vector<std::string>& args);
  /// Runs `viaRedis` (filling the period first when Redis does not hold it), or `viaMemory`
  /// while Redis is out.
  template <class T, class R, class M>
  T Route(const Period& period, R viaRedis, M viaMemory);
  /// Adds the store's scores of `period` to what Redis holds (a merge: the better entry of each
  /// account stays), then marks the period held.
  void Fill(const Period& period);
  std::optional<std::pair<Entry, int64_t>> Find(const Period& period, int64_t accountId);

  Store& store_;
  Settings settings_;
  MemoryRanks fallback_;
  std::unique_ptr<redisContext, void (*)(redisContext*)> context_;
  bool down_ = false;
  std::chrono::steady_clock::time_point retryAt_{};
  /// The latest period of each board and span this instance has used, to fill again when Redis
  /// comes back (older periods are no longer read).
  std::map<std::pair<std::string, Span>, Period> used_;
  /// When Redis last said it holds each period: Prepare asks again only a second later (an
  /// offer to a period it no longer holds fills it anyway).
  std::map<std::string, std::chrono::steady_clock::time_point> heldAt_;
};
