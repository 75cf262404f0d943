#include "RedisRanks.h"

#include <hiredis/hiredis.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <stdexcept>

namespace {
using Lost = RedisPool::Lost;

/// Each script checks that the period is held (its "r" key) and answers -1 when it is not.
/// Keys: 1 the sorted set (member -> score), 2 the hash (account -> member), 3 the held mark.
constexpr const char* kOffer = R"lua(
if redis.call('EXISTS', KEYS[3]) == 0 then return -1 end
local old = redis.call('HGET', KEYS[2], ARGV[3])
if old then
  local held = redis.call('ZSCORE', KEYS[1], old)
  if held and tonumber(ARGV[1]) <= tonumber(held) then return 0 end
  redis.call('ZREM', KEYS[1], old)
end
redis.call('ZADD', KEYS[1], ARGV[1], ARGV[2])
redis.call('HSET', KEYS[2], ARGV[3], ARGV[2])
local ttl = redis.call('PTTL', KEYS[3])
if ttl > 0 then
  redis.call('PEXPIRE', KEYS[1], ttl)
  redis.call('PEXPIRE', KEYS[2], ttl)
end
return 1
)lua";

/// Puts a fill's keys in the period's place, unless the period is held already or was dropped
/// since the fill began (it then read the store before the drop). Keys: 1 to 3 as above, 4 the
/// period's drop count, 5 and 6 the fill's set and hash. ARGV: the expiry (ms since the epoch, 0
/// for none), the drop count when the fill began.
constexpr const char* kInstall = R"lua(
if redis.call('EXISTS', KEYS[3]) == 1 then
  redis.call('DEL', KEYS[5], KEYS[6])
  return 0
end
if (redis.call('GET', KEYS[4]) or '0') ~= ARGV[2] then
  redis.call('DEL', KEYS[5], KEYS[6])
  return -2
end
redis.call('DEL', KEYS[1], KEYS[2])
if redis.call('EXISTS', KEYS[5]) == 1 and redis.call('EXISTS', KEYS[6]) == 1 then
  redis.call('RENAME', KEYS[5], KEYS[1])
  redis.call('RENAME', KEYS[6], KEYS[2])
  redis.call('PERSIST', KEYS[1])
  redis.call('PERSIST', KEYS[2])
end
redis.call('SET', KEYS[3], '1')
local at = tonumber(ARGV[1])
if at > 0 then
  for i = 1, 4 do redis.call('PEXPIREAT', KEYS[i], at) end
end
return 1
)lua";

/// Drops the period, counting the drop so that a fill that read the store before it is not
/// installed after it. Keys: 1 to 4 as kInstall's.
constexpr const char* kDrop = R"lua(
redis.call('DEL', KEYS[1], KEYS[2], KEYS[3])
redis.call('INCR', KEYS[4])
return 1
)lua";

/// The account's member, score and 0-based rank; an empty answer when it has none.
constexpr const char* kFind = R"lua(
if redis.call('EXISTS', KEYS[3]) == 0 then return -1 end
local m = redis.call('HGET', KEYS[2], ARGV[1])
if not m then return {} end
return {m, redis.call('ZSCORE', KEYS[1], m), redis.call('ZREVRANK', KEYS[1], m)}
)lua";

/// The 0-based rank of the first entry after a cursor, and the entries: the cursor's place is found
/// by putting it in for a moment (atomically, inside the script), which costs O(log n) whatever the
/// ties.
constexpr const char* kPage = R"lua(
if redis.call('EXISTS', KEYS[3]) == 0 then return -1 end
local start = 0
if ARGV[2] ~= '' then
  local had = redis.call('ZSCORE', KEYS[1], ARGV[2])
  if not had then redis.call('ZADD', KEYS[1], ARGV[1], ARGV[2]) end
  start = redis.call('ZREVRANK', KEYS[1], ARGV[2]) + 1
  if not had then
    redis.call('ZREM', KEYS[1], ARGV[2])
    start = start - 1
  end
end
return {start, redis.call('ZREVRANGE', KEYS[1], start, start + tonumber(ARGV[3]) - 1, 'WITHSCORES')}
)lua";

/// The account's 0-based rank and the entries from ARGV[2] above it to as many below it; an
/// empty answer when it has none.
constexpr const char* kAround = R"lua(
if redis.call('EXISTS', KEYS[3]) == 0 then return -1 end
local m = redis.call('HGET', KEYS[2], ARGV[1])
if not m then return {} end
local rank = redis.call('ZREVRANK', KEYS[1], m)
if not rank then return {} end
local first = math.max(0, rank - tonumber(ARGV[2]))
return {rank, redis.call('ZREVRANGE', KEYS[1], first, rank + tonumber(ARGV[2]), 'WITHSCORES')}
)lua";

constexpr const char* kRange = R"lua(
if redis.call('EXISTS', KEYS[3]) == 0 then return -1 end
return redis.call('ZREVRANGE', KEYS[1], ARGV[1], ARGV[2], 'WITHSCORES')
)lua";

/// Among equal scores Redis orders members by their bytes, and a reversed range reads them
/// backwards: the newest submission first, then the lowest account, as RankIndex orders them.
std::string MemberOf(int64_t submittedAt, int64_t accountId) {
  char text[40];
  std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(submittedAt),
                static_cast<unsigned long long>(INT64_MAX - accountId));
  return text;
}

bool ParseMember(const std::string& member, int64_t& submittedAt, int64_t& accountId) {
  if (member.size() != 32) return false;
  try {
    submittedAt = static_cast<int64_t>(std::stoull(member.substr(0, 16), nullptr, 16));
    accountId = INT64_MAX - static_cast<int64_t>(std::stoull(member.substr(16), nullptr, 16));
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

int64_t ScoreOf(const std::string& text) {
  return std::llround(std::strtod(text.c_str(), nullptr));
}

std::string Text(const redisReply* r) { return RedisPool::Text(r); }

/// How long Redis keeps a period after it began: past its end, with room for clocks that differ.
int64_t ExpiryOf(Span span, int64_t start) {
  constexpr int64_t kDay = 86400LL * 1000;
  switch (span) {
    case Span::Daily:
      return start + 3 * kDay;
    case Span::Weekly:
      return start + 9 * kDay;
    case Span::AllTime:
      break;
  }
  return 0;
}
}  // namespace

struct RedisRanks::Keys {
  std::string Set, Hash, Held, Drops;
  /// What the read scripts take.
  std::vector<std::string> Three() const { return {Set, Hash, Held}; }
};

namespace {
/// Entries from a WITHSCORES answer.
std::vector<Ranks::Entry> EntriesOf(const redisReply* r) {
  std::vector<Ranks::Entry> out;
  if (r->type != REDIS_REPLY_ARRAY) return out;
  for (size_t i = 0; i + 1 < r->elements; i += 2) {
    Ranks::Entry e;
    if (!ParseMember(Text(r->element[i]), e.SubmittedAt, e.AccountId)) continue;
    e.Score = ScoreOf(Text(r->element[i + 1]));
    out.push_back(e);
  }
  return out;
}

/// The script said the period is not held.
bool NotHeld(const RedisPool::Reply& r) {
  return r->type == REDIS_REPLY_INTEGER && r->integer == -1;
}
}  // namespace

RedisRanks::RedisRanks(Store& store, Settings settings)
    : store_(store),
      settings_(std::move(settings)),
      fallback_(store),
      pool_({settings_.Url, settings_.TimeoutMs, settings_.Connections}) {
  // A fill's keys of its own: this instance's mark and a count.
  std::random_device random;
  char tag[20];
  std::snprintf(tag, sizeof tag, "%08x%08x", random(), random());
  fillTag_ = tag;
  try {
    pool_.Take();  // connects once, to say at start whether Redis is there
  } catch (const Lost&) {
    Fall("cannot connect");
  }
}

RedisRanks::~RedisRanks() = default;

std::string RedisRanks::CheckUrl(const std::string& url) { return RedisPool::CheckUrl(url); }

void RedisRanks::Fall(const std::string& why) {
  if (!down_.exchange(true)) {
    std::fprintf(stderr, "roadgunner-server: Redis: %s; ranks come from memory until it is back\n",
                 why.c_str());
  }
  pool_.Forget();
  {
    std::lock_guard lock(fallbackMutex_);
    fallback_.Clear();
  }
  std::lock_guard lock(stateMutex_);
  heldAt_.clear();
  retryAt_ = std::chrono::steady_clock::now() + std::chrono::seconds(settings_.RetrySeconds);
}

void RedisRanks::TryBack() {
  std::unique_lock retrying(retryMutex_, std::try_to_lock);
  if (!retrying.owns_lock()) return;  // another thread is at it; this call answers from memory
  std::vector<Period> used;
  {
    std::lock_guard lock(stateMutex_);
    if (!down_ || std::chrono::steady_clock::now() < retryAt_) return;
    retryAt_ = std::chrono::steady_clock::now() + std::chrono::seconds(settings_.RetrySeconds);
    for (const auto& [key, p] : used_) used.push_back(p);
  }
  try {
    pool_.Take();
  } catch (const Lost&) {
    return;
  }
  down_ = false;
  try {
    // What was submitted while Redis was out is only in the store: what Redis holds of the
    // periods in use is dropped and filled again.
    for (const Period& p : used) {
      Keys keys = KeysOf(p);
      pool_.Take().Command({"EVAL", kDrop, "4", keys.Set, keys.Hash, keys.Held, keys.Drops});
      Fill(p);
    }
    std::fprintf(stderr, "roadgunner-server: Redis is back; ranks refilled from the store\n");
  } catch (const Lost& e) {
    Fall(e.what());
  }
}

RedisRanks::Keys RedisRanks::KeysOf(const Period& p) const {
  // One hash tag for them all, so that a cluster keeps them on one node for the scripts.
  std::string tag = "{" + settings_.Prefix + ":" + p.Board + ":" +
                    std::to_string(static_cast<int>(p.Which)) + ":" + std::to_string(p.Start) + "}";
  return {tag + ":z", tag + ":h", tag + ":r", tag + ":d"};
}

RedisRanks::Reply RedisRanks::Eval(Lease& lease, const char* script,
                                   const std::vector<std::string>& keys,
                                   const std::vector<std::string>& args) {
  std::vector<std::string> words{"EVAL", script, std::to_string(keys.size())};
  words.insert(words.end(), keys.begin(), keys.end());
  words.insert(words.end(), args.begin(), args.end());
  return lease.Command(words);
}

template <class T, class R, class M>
T RedisRanks::Route(const Period& period, R viaRedis, M viaMemory) {
  if (down_) TryBack();
  if (!down_) {
    {
      std::lock_guard lock(stateMutex_);
      Period& latest = used_.try_emplace({period.Board, period.Which}, period).first->second;
      if (period.Start > latest.Start) latest = period;
    }
    try {
      // Another instance may drop the period again between the fill and the call (a rebuild):
      // a few tries before the memory takes over.
      for (int attempt = 0; attempt < 5; ++attempt) {
        std::optional<T> answer;
        {
          Lease lease = pool_.Take();
          answer = viaRedis(lease);
        }
        if (answer) return *answer;
        Fill(period);
      }
      throw Lost("the period is not held after it was filled");
    } catch (const Lost& e) {
      Fall(e.what());
    }
  }
  std::lock_guard lock(fallbackMutex_);
  return viaMemory();
}

void RedisRanks::Fill(const Period& period) {
  // Callers that met the same missing period wait here for the first one's fill.
  std::lock_guard filling(fillMutex_);
  const Keys keys = KeysOf(period);
  constexpr size_t kBatch = 4000, kChunk = 2000000;
  for (int attempt = 0; attempt < 10; ++attempt) {
    Lease lease = pool_.Take();
    // Held, or how many drops so far: in one round trip.
    lease.Append({"EXISTS", keys.Held});
    lease.Append({"GET", keys.Drops});
    const bool held = lease.Read()->integer == 1;
    const std::string drops = Text(lease.Read().get());
    if (held) return;
    const std::string id = fillTag_ + "-" + std::to_string(++fills_);
    const std::string set = keys.Set + ":fill:" + id, hash = keys.Hash + ":fill:" + id;
    std::vector<std::string> zadd{"ZADD", set}, hset{"HSET", hash};
    size_t pending = 0;
    bool first = true;
    auto send = [&] {
      lease.Append(zadd);
      lease.Append(hset);
      pending += 2;
      if (first) {
        // A fill cut short leaves nothing for long.
        lease.Append({"PEXPIRE", set, "600000"});
        lease.Append({"PEXPIRE", hash, "600000"});
        pending += 2;
        first = false;
      }
      zadd.resize(2);
      hset.resize(2);
      // A few batches in flight at once: the pipe stays full without holding many replies.
      for (; pending > 8; --pending) lease.Read();
    };
    // The store gives scores by account; Redis takes them in well under half the time in its
    // own order (each insert lands next to the last one), so they go in sorted, in chunks of 2
    // million (64 MB here while a fill runs).
    std::vector<Store::Score> chunk;
    auto flush = [&] {
      std::sort(chunk.begin(), chunk.end(), [](const Store::Score& a, const Store::Score& b) {
        if (a.Value != b.Value) return a.Value < b.Value;
        if (a.SubmittedAt != b.SubmittedAt) return a.SubmittedAt < b.SubmittedAt;
        return a.AccountId > b.AccountId;
      });
      for (const Store::Score& s : chunk) {
        std::string member = MemberOf(s.SubmittedAt, s.AccountId);
        zadd.push_back(std::to_string(s.Value));
        zadd.push_back(member);
        hset.push_back(std::to_string(s.AccountId));
        hset.push_back(std::move(member));
        if (hset.size() >= 2 + 2 * kBatch) send();
      }
      if (zadd.size() > 2) send();
      chunk.clear();
    };
    store_.EachScore(period.Board, period.Which, period.Start, [&](const Store::Score& s) {
      chunk.push_back(s);
      if (chunk.size() >= kChunk) flush();
    });
    flush();
    for (; pending > 0; --pending) lease.Read();
    Reply installed =
        Eval(lease, kInstall, {keys.Set, keys.Hash, keys.Held, keys.Drops, set, hash},
             {std::to_string(ExpiryOf(period.Which, period.Start)), drops.empty() ? "0" : drops});
    if (installed->integer != -2) return;
  }
  throw Lost("the period was dropped during each of ten fills");
}

void RedisRanks::Rebuild(const Period& period) {
  Route<bool>(
      period,
      [&](Lease& lease) -> std::optional<bool> {
        Keys k = KeysOf(period);
        Eval(lease, kDrop, {k.Set, k.Hash, k.Held, k.Drops}, {});
        return true;
      },
      [&] {
        fallback_.Prepare(period);
        return true;
      });
  if (!down_) {
    try {
      Fill(period);
    } catch (const Lost& e) {
      Fall(e.what());
    }
  }
}

void RedisRanks::Prepare(const Period& period) {
  auto now = std::chrono::steady_clock::now();
  Keys keys = KeysOf(period);
  if (!down_) {
    std::lock_guard lock(stateMutex_);
    auto it = heldAt_.find(keys.Held);
    if (it != heldAt_.end() && now - it->second < std::chrono::seconds(1)) return;
  }
  Route<bool>(
      period,
      [&](Lease& lease) -> std::optional<bool> {
        // An empty range: asks only whether the period is held.
        Reply r = Eval(lease, kRange, keys.Three(), {"1", "0"});
        if (NotHeld(r)) return std::nullopt;
        std::lock_guard lock(stateMutex_);
        heldAt_[keys.Held] = now;
        return true;
      },
      [&] {
        fallback_.Prepare(period);
        return true;
      });
}

bool RedisRanks::Offer(const Period& period, const Entry& entry) {
  return Route<bool>(
      period,
      [&](Lease& lease) -> std::optional<bool> {
        Reply r = Eval(lease, kOffer, KeysOf(period).Three(),
                       {std::to_string(entry.Score), MemberOf(entry.SubmittedAt, entry.AccountId),
                        std::to_string(entry.AccountId)});
        if (NotHeld(r)) return std::nullopt;
        return r->integer == 1;
      },
      [&] { return fallback_.Offer(period, entry); });
}

std::optional<std::pair<RedisRanks::Entry, int64_t>> RedisRanks::Find(const Period& period,
                                                                      int64_t accountId) {
  using Found = std::optional<std::pair<Entry, int64_t>>;
  return Route<Found>(
      period,
      [&](Lease& lease) -> std::optional<Found> {
        Reply r = Eval(lease, kFind, KeysOf(period).Three(), {std::to_string(accountId)});
        if (NotHeld(r)) return std::nullopt;
        if (r->type != REDIS_REPLY_ARRAY || r->elements < 3) return std::make_optional(Found());
        Entry e;
        if (!ParseMember(Text(r->element[0]), e.SubmittedAt, e.AccountId)) {
          return std::make_optional(Found());
        }
        e.Score = ScoreOf(Text(r->element[1]));
        return std::make_optional(Found(std::make_pair(e, r->element[2]->integer + 1)));
      },
      [&]() -> Found {
        auto e = fallback_.EntryOf(period, accountId);
        if (!e) return std::nullopt;
        return std::make_pair(*e, *fallback_.RankOf(period, accountId));
      });
}

std::optional<int64_t> RedisRanks::RankOf(const Period& period, int64_t accountId) {
  auto found = Find(period, accountId);
  if (!found) return std::nullopt;
  return found->second;
}

std::optional<RedisRanks::Entry> RedisRanks::EntryOf(const Period& period, int64_t accountId) {
  auto found = Find(period, accountId);
  if (!found) return std::nullopt;
  return found->first;
}

std::vector<RedisRanks::Entry> RedisRanks::Page(const Period& period,
                                                const std::optional<Entry>& after, int limit) {
  return RankedPage(period, after, limit).first;
}

std::pair<std::vector<RedisRanks::Entry>, int64_t> RedisRanks::RankedPage(
    const Period& period, const std::optional<Entry>& after, int limit) {
  using Ranked = std::pair<std::vector<Entry>, int64_t>;
  return Route<Ranked>(
      period,
      [&](Lease& lease) -> std::optional<Ranked> {
        std::vector<std::string> args{after ? std::to_string(after->Score) : "0",
                                      after ? MemberOf(after->SubmittedAt, after->AccountId) : "",
                                      std::to_string(limit)};
        Reply r = Eval(lease, kPage, KeysOf(period).Three(), args);
        if (NotHeld(r)) return std::nullopt;
        if (r->type != REDIS_REPLY_ARRAY || r->elements < 2) return Ranked{};
        std::vector<Entry> page = EntriesOf(r->element[1]);
        int64_t rank = page.empty() ? 0 : r->element[0]->integer + 1;
        return Ranked{std::move(page), rank};
      },
      [&] { return fallback_.RankedPage(period, after, limit); });
}

RedisRanks::Around RedisRanks::Surrounding(const Period& period, int64_t accountId, int around) {
  return Route<Around>(
      period,
      [&](Lease& lease) -> std::optional<Around> {
        Reply r = Eval(lease, kAround, KeysOf(period).Three(),
                       {std::to_string(accountId), std::to_string(around)});
        if (NotHeld(r)) return std::nullopt;
        Around a;
        if (r->type != REDIS_REPLY_ARRAY || r->elements < 2) return a;
        a.Rank = r->element[0]->integer + 1;
        a.First = std::max<int64_t>(1, *a.Rank - around);
        a.Entries = EntriesOf(r->element[1]);
        return a;
      },
      [&] { return fallback_.Surrounding(period, accountId, around); });
}

std::pair<std::optional<RedisRanks::Entry>, std::optional<int64_t>> RedisRanks::EntryAndRank(
    const Period& period, int64_t accountId) {
  auto found = Find(period, accountId);
  if (!found) return {};
  return {found->first, found->second};
}

std::vector<RedisRanks::Entry> RedisRanks::FromRank(const Period& period, int64_t first,
                                                    int limit) {
  if (first < 1) first = 1;
  return Route<std::vector<Entry>>(
      period,
      [&](Lease& lease) -> std::optional<std::vector<Entry>> {
        Reply r = Eval(lease, kRange, KeysOf(period).Three(),
                       {std::to_string(first - 1), std::to_string(first - 1 + limit - 1)});
        if (NotHeld(r)) return std::nullopt;
        return EntriesOf(r.get());
      },
      [&] { return fallback_.FromRank(period, first, limit); });
}
