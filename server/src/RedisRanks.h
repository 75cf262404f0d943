#pragma once

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "MemoryRanks.h"
#include "Ranks.h"
#include "RedisPool.h"

/// Ranks in Redis, shared by every instance: per leaderboard period a sorted set of each
/// account's best and a hash from account to its member, filled from the store when the period
/// is not held (a new period, a flushed or restarted Redis) and kept by every instance's
/// submits. When Redis cannot be reached, ranks come from memory (filled from the store) and
/// Redis is tried again every few seconds; once it answers, the periods in use are filled again
/// from the store, so that nothing submitted meanwhile is missing. Losing Redis loses no data.
/// Thread-safe: calls take a connection of their own from a small pool (RedisPool) and run side
/// by side; each is one script, so Redis orders them.
class RedisRanks : public Ranks {
 public:
  struct Settings {
    /// "redis://[:PASSWORD@]HOST:PORT[/DB]" or "unix:///PATH".
    std::string Url;
    /// Begins every key, so that several services can share one Redis.
    std::string Prefix = "rg";
    int TimeoutMs = 500;
    int RetrySeconds = 5;
    /// Connections at most, made as calls need them (one a thread that calls at once).
    int Connections = 8;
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
  std::pair<std::optional<Entry>, std::optional<int64_t>> EntryAndRank(const Period& period,
                                                                       int64_t accountId) override;
  std::pair<std::vector<Entry>, int64_t> RankedPage(const Period& period,
                                                    const std::optional<Entry>& after,
                                                    int limit) override;
  Around Surrounding(const Period& period, int64_t accountId, int around) override;
  bool ThreadSafe() const override { return true; }

  /// Drops what Redis holds for `period` and fills it from the store.
  void Rebuild(const Period& period);
  /// False while the ranks come from memory.
  bool OnRedis() const { return !down_; }

 private:
  struct Keys;
  using Lease = RedisPool::Lease;
  using Reply = RedisPool::Reply;

  Keys KeysOf(const Period& period) const;
  void Fall(const std::string& why);
  /// Tries Redis again once its retry time has come (one thread at a time).
  void TryBack();
  /// Sends a script; a null reply means "not held yet". Throws RedisPool::Lost on failure.
  static Reply Eval(Lease& lease, const char* script, const std::vector<std::string>& keys,
                    const std::vector<std::string>& args);
  /// Runs `viaRedis` (filling the period first when Redis does not hold it), or `viaMemory`
  /// while Redis is out.
  template <class T, class R, class M>
  T Route(const Period& period, R viaRedis, M viaMemory);
  /// Fills the period from the store unless Redis already holds it: the store's scores go into
  /// keys of this fill's own in pipelined batches, which then take the period's place at once.
  void Fill(const Period& period);
  std::optional<std::pair<Entry, int64_t>> Find(const Period& period, int64_t accountId);

  Store& store_;
  Settings settings_;
  /// Around fallback_, which is not thread-safe.
  std::mutex fallbackMutex_;
  MemoryRanks fallback_;
  RedisPool pool_;
  std::atomic<bool> down_{false};
  /// One fill at a time in this instance, so that callers that meet the same missing period
  /// wait for one fill instead of each making their own.
  std::mutex fillMutex_;
  /// Names this instance's fills' keys apart from other instances'.
  std::string fillTag_;
  int64_t fills_ = 0;
  /// Around retryAt_, used_ and heldAt_.
  std::mutex stateMutex_;
  /// Held while one thread tries Redis again.
  std::mutex retryMutex_;
  std::chrono::steady_clock::time_point retryAt_{};
  /// The latest period of each board and span this instance has used, to fill again when Redis
  /// comes back (older periods are no longer read).
  std::map<std::pair<std::string, Span>, Period> used_;
  /// When Redis last said it holds each period: Prepare asks again only a second later (an
  /// offer to a period it no longer holds fills it anyway).
  std::map<std::string, std::chrono::steady_clock::time_point> heldAt_;
};
