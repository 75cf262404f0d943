#include "RedisRanks.h"

#include <hiredis/hiredis.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <regex>
#include <stdexcept>

namespace {
/// Redis went away or refused: the caller falls back to memory.
struct Lost : std::runtime_error {
  using std::runtime_error::runtime_error;
};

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

/// Many entries at once, as score, member, account triples; no held check (it fills).
constexpr const char* kMerge = R"lua(
for i = 1, #ARGV, 3 do
  local old = redis.call('HGET', KEYS[2], ARGV[i + 2])
  local better = true
  if old then
    local held = redis.call('ZSCORE', KEYS[1], old)
    if held and tonumber(ARGV[i]) <= tonumber(held) then better = false
    else redis.call('ZREM', KEYS[1], old) end
  end
  if better then
    redis.call('ZADD', KEYS[1], ARGV[i], ARGV[i + 1])
    redis.call('HSET', KEYS[2], ARGV[i + 2], ARGV[i + 1])
  end
end
return 1
)lua";

constexpr const char* kMark = R"lua(
redis.call('SET', KEYS[3], '1')
local at = tonumber(ARGV[1])
if at > 0 then
  for i = 1, 3 do redis.call('PEXPIREAT', KEYS[i], at) end
end
return 1
)lua";

/// The account's member, score and 0-based rank; an empty answer when it has none.
constexpr const char* kFind = R"lua(
if redis.call('EXISTS', KEYS[3]) == 0 then return -1 end
local m = redis.call('HGET', KEYS[2], ARGV[1])
if not m then return {} end
return {m, redis.call('ZSCORE', KEYS[1], m), redis.call('ZREVRANK', KEYS[1], m)}
)lua";

/// The entries after a cursor: its place is found by putting it in for a moment (atomically,
/// inside the script), which costs O(log n) whatever the ties.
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
return redis.call('ZREVRANGE', KEYS[1], start, start + tonumber(ARGV[3]) - 1, 'WITHSCORES')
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

std::string Text(const redisReply* r) {
  return r && (r->type == REDIS_REPLY_STRING || r->type == REDIS_REPLY_STATUS)
             ? std::string(r->str, r->len)
             : std::string();
}

struct Address {
  std::string Host, Socket, Password;
  int Port = 6379;
  int Database = 0;
};

std::optional<Address> ParseUrl(const std::string& url) {
  static const std::regex tcp(
      R"(^redis://(?::([^@]*)@)?([A-Za-z0-9.\-]+|\[[0-9a-fA-F:]+\])(?::([0-9]{1,5}))?(?:/([0-9]{1,2}))?$)");
  static const std::regex unix(R"(^unix://(/[^?]+)$)");
  std::smatch m;
  Address a;
  if (std::regex_match(url, m, tcp)) {
    a.Password = m[1];
    a.Host = m[2];
    if (a.Host.front() == '[') a.Host = a.Host.substr(1, a.Host.size() - 2);
    if (m[3].matched) a.Port = std::stoi(m[3]);
    if (m[4].matched) a.Database = std::stoi(m[4]);
    if (a.Port < 1 || a.Port > 65535) return std::nullopt;
    return a;
  }
  if (std::regex_match(url, m, unix)) {
    a.Socket = m[1];
    return a;
  }
  return std::nullopt;
}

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
  std::string Set, Hash, Held;
};

/// A reply, freed when it goes.
class RedisRanks::Reply {
 public:
  explicit Reply(redisReply* r) : r_(r, &freeReplyObject) {}
  /// The script said the period is not held.
  bool NotHeld() const { return r_->type == REDIS_REPLY_INTEGER && r_->integer == -1; }
  const redisReply* operator->() const { return r_.get(); }
  /// Entries from a WITHSCORES answer.
  std::vector<Entry> Entries() const {
    std::vector<Entry> out;
    if (r_->type != REDIS_REPLY_ARRAY) return out;
    for (size_t i = 0; i + 1 < r_->elements; i += 2) {
      Entry e;
      if (!ParseMember(Text(r_->element[i]), e.SubmittedAt, e.AccountId)) continue;
      e.Score = ScoreOf(Text(r_->element[i + 1]));
      out.push_back(e);
    }
    return out;
  }

 private:
  std::unique_ptr<redisReply, void (*)(void*)> r_;
};

RedisRanks::RedisRanks(Store& store, Settings settings)
    : store_(store),
      settings_(std::move(settings)),
      fallback_(store),
      context_(nullptr, &redisFree) {
  if (std::string why = CheckUrl(settings_.Url); !why.empty()) throw std::runtime_error(why);
  // hiredis writes with write(2): a Redis that went away must be an error, not the end.
  std::signal(SIGPIPE, SIG_IGN);
  if (!Connect()) Fall("cannot connect");
}

RedisRanks::~RedisRanks() = default;

std::string RedisRanks::CheckUrl(const std::string& url) {
  if (ParseUrl(url)) return "";
  return "--rank needs redis://HOST:PORT[/DB] or unix:///PATH, got \"" +
         std::regex_replace(url, std::regex(":[^@/]*@"), ":***@") + "\"";
}

bool RedisRanks::Connect() {
  Address a = *ParseUrl(settings_.Url);
  timeval timeout{settings_.TimeoutMs / 1000, (settings_.TimeoutMs % 1000) * 1000};
  redisContext* c = a.Socket.empty() ? redisConnectWithTimeout(a.Host.c_str(), a.Port, timeout)
                                     : redisConnectUnixWithTimeout(a.Socket.c_str(), timeout);
  context_.reset(c);
  if (!c || c->err) {
    context_.reset();
    return false;
  }
  redisSetTimeout(c, timeout);
  auto command = [&](const std::string& what, const std::string& value) {
    Reply r(static_cast<redisReply*>(redisCommand(c, (what + " %s").c_str(), value.c_str())));
    return r.operator->() && r->type != REDIS_REPLY_ERROR;
  };
  if ((!a.Password.empty() && !command("AUTH", a.Password)) ||
      (a.Database != 0 && !command("SELECT", std::to_string(a.Database)))) {
    context_.reset();
    return false;
  }
  return true;
}

void RedisRanks::Fall(const std::string& why) {
  if (!down_) {
    std::fprintf(stderr, "roadgunner-server: Redis: %s; ranks come from memory until it is back\n",
                 why.c_str());
  }
  down_ = true;
  context_.reset();
  fallback_.Clear();
  retryAt_ = std::chrono::steady_clock::now() + std::chrono::seconds(settings_.RetrySeconds);
}

RedisRanks::Keys RedisRanks::KeysOf(const Period& p) const {
  // One hash tag for the three, so that a cluster keeps them on one node for the scripts.
  std::string tag = "{" + settings_.Prefix + ":" + p.Board + ":" +
                    std::to_string(static_cast<int>(p.Which)) + ":" + std::to_string(p.Start) + "}";
  return {tag + ":z", tag + ":h", tag + ":r"};
}

RedisRanks::Reply RedisRanks::Eval(const char* script, const Keys& keys,
                                   const std::vector<std::string>& args) {
  if (!context_) throw Lost("not connected");
  std::vector<std::string> words{"EVAL", script, "3", keys.Set, keys.Hash, keys.Held};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<const char*> argv;
  std::vector<size_t> lengths;
  for (const auto& w : words) {
    argv.push_back(w.data());
    lengths.push_back(w.size());
  }
  auto* raw = static_cast<redisReply*>(
      redisCommandArgv(context_.get(), static_cast<int>(argv.size()), argv.data(), lengths.data()));
  if (!raw) throw Lost(context_->errstr[0] ? context_->errstr : "no answer");
  Reply reply(raw);
  if (reply->type == REDIS_REPLY_ERROR) throw Lost(Text(raw));
  return reply;
}

template <class T, class R, class M>
T RedisRanks::Route(const Period& period, R viaRedis, M viaMemory) {
  if (down_ && std::chrono::steady_clock::now() >= retryAt_) {
    if (Connect()) {
      down_ = false;
      try {
        // What was submitted while Redis was out is only in the store.
        for (const auto& [key, p] : used_) Fill(p);
        std::fprintf(stderr, "roadgunner-server: Redis is back; ranks refilled from the store\n");
      } catch (const Lost& e) {
        Fall(e.what());
      }
    } else {
      retryAt_ = std::chrono::steady_clock::now() + std::chrono::seconds(settings_.RetrySeconds);
    }
  }
  if (!down_) {
    Period& latest = used_.try_emplace({period.Board, period.Which}, period).first->second;
    if (period.Start > latest.Start) latest = period;
    try {
      std::optional<T> answer = viaRedis();
      if (answer) return *answer;
      Fill(period);
      answer = viaRedis();
      if (answer) return *answer;
      throw Lost("the period is not held after it was filled");
    } catch (const Lost& e) {
      Fall(e.what());
    }
  }
  return viaMemory();
}

void RedisRanks::Fill(const Period& period) {
  Keys keys = KeysOf(period);
  std::vector<std::string> batch;
  auto flush = [&] {
    if (!batch.empty()) Eval(kMerge, keys, batch);
    batch.clear();
  };
  store_.EachScore(period.Board, period.Which, period.Start, [&](const Store::Score& s) {
    batch.push_back(std::to_string(s.Value));
    batch.push_back(MemberOf(s.SubmittedAt, s.AccountId));
    batch.push_back(std::to_string(s.AccountId));
    if (batch.size() >= 3000) flush();
  });
  flush();
  Eval(kMark, keys, {std::to_string(ExpiryOf(period.Which, period.Start))});
}

void RedisRanks::Rebuild(const Period& period) {
  Route<bool>(
      period,
      [&]() -> std::optional<bool> {
        Keys k = KeysOf(period);
        Reply r(static_cast<redisReply*>(redisCommand(context_.get(), "DEL %s %s %s", k.Set.c_str(),
                                                      k.Hash.c_str(), k.Held.c_str())));
        if (!r.operator->() || r->type == REDIS_REPLY_ERROR) throw Lost("DEL failed");
        Fill(period);
        return true;
      },
      [&] {
        fallback_.Prepare(period);
        return true;
      });
}

void RedisRanks::Prepare(const Period& period) {
  auto now = std::chrono::steady_clock::now();
  Keys keys = KeysOf(period);
  if (auto it = heldAt_.find(keys.Held);
      !down_ && it != heldAt_.end() && now - it->second < std::chrono::seconds(1)) {
    return;
  }
  Route<bool>(
      period,
      [&]() -> std::optional<bool> {
        // An empty range: asks only whether the period is held.
        Reply r = Eval(kRange, keys, {"1", "0"});
        if (r.NotHeld()) return std::nullopt;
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
      [&]() -> std::optional<bool> {
        Reply r = Eval(kOffer, KeysOf(period),
                       {std::to_string(entry.Score), MemberOf(entry.SubmittedAt, entry.AccountId),
                        std::to_string(entry.AccountId)});
        if (r.NotHeld()) return std::nullopt;
        return r->integer == 1;
      },
      [&] { return fallback_.Offer(period, entry); });
}

std::optional<std::pair<RedisRanks::Entry, int64_t>> RedisRanks::Find(const Period& period,
                                                                      int64_t accountId) {
  using Found = std::optional<std::pair<Entry, int64_t>>;
  return Route<Found>(
      period,
      [&]() -> std::optional<Found> {
        Reply r = Eval(kFind, KeysOf(period), {std::to_string(accountId)});
        if (r.NotHeld()) return std::nullopt;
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
  return Route<std::vector<Entry>>(
      period,
      [&]() -> std::optional<std::vector<Entry>> {
        std::vector<std::string> args{after ? std::to_string(after->Score) : "0",
                                      after ? MemberOf(after->SubmittedAt, after->AccountId) : "",
                                      std::to_string(limit)};
        Reply r = Eval(kPage, KeysOf(period), args);
        if (r.NotHeld()) return std::nullopt;
        return r.Entries();
      },
      [&] { return fallback_.Page(period, after, limit); });
}

std::vector<RedisRanks::Entry> RedisRanks::FromRank(const Period& period, int64_t first,
                                                    int limit) {
  if (first < 1) first = 1;
  return Route<std::vector<Entry>>(
      period,
      [&]() -> std::optional<std::vector<Entry>> {
        Reply r = Eval(kRange, KeysOf(period),
                       {std::to_string(first - 1), std::to_string(first - 1 + limit - 1)});
        if (r.NotHeld()) return std::nullopt;
        return r.Entries();
      },
      [&] { return fallback_.FromRank(period, first, limit); });
}
