/*
 * Lends out Redis connections, opening them on demand up to a limit. Take hands over an idle
 * connection or makes one, the Lease runs commands on it, and its destructor returns it through
 * Give. open_ counts lent and idle connections together under mutex_, so each slot Take reserves
 * has to come back through exactly one Give, with a null context when the connection is lost.
 */
#include "RedisPool.h"

#include <hiredis/hiredis.h>

#include <csignal>
#include <optional>
#include <regex>

namespace {
struct Address {
  std::string Host, Socket, Password;
  int Port = 6379;
  int Database = 0;
};

std::optional<Address> ParseUrl(const std::string& url) {
  // Groups are password, host, port and database: "[::1]:6380/2" after the scheme gives host ::1
  // without its brackets, port 6380 and database 2.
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
}  // namespace

RedisPool::Reply::Reply(redisReply* r) : r_(r, &freeReplyObject) {}

RedisPool::Lease::~Lease() {
  // A lease that was moved from or has failed holds null and must not give its slot back a second
  // time.
  if (context_) pool_.Give(std::move(context_));
}

RedisPool::Reply RedisPool::Lease::Command(const std::vector<std::string>& words) {
  Append(words);
  return Read();
}

// Only queues the command in the context's buffer; Read sends it. Explicit lengths let words hold
// spaces or zero bytes.
void RedisPool::Lease::Append(const std::vector<std::string>& words) {
  std::vector<const char*> argv;
  std::vector<size_t> lengths;
  for (const auto& w : words) {
    argv.push_back(w.data());
    lengths.push_back(w.size());
  }
  if (redisAppendCommandArgv(context_.get(), static_cast<int>(argv.size()), argv.data(),
                             lengths.data()) != REDIS_OK) {
    Fail();
  }
}

RedisPool::Reply RedisPool::Lease::Read() {
  void* raw = nullptr;
  if (redisGetReply(context_.get(), &raw) != REDIS_OK || !raw) Fail();
  Reply reply(static_cast<redisReply*>(raw));
  if (reply->type == REDIS_REPLY_ERROR) throw Lost(Text(reply.get()));
  return reply;
}

void RedisPool::Lease::Fail() {
  // Copied first, because the reset frees the context that holds the text.
  std::string why = context_->errstr[0] ? context_->errstr : "no answer";
  context_.reset();  // not given back: made again at a later use
  // A null context returns just the slot, so a waiting Take can open a new connection.
  pool_.Give(Context(nullptr, &redisFree));
  throw Lost(why);
}

RedisPool::RedisPool(Settings settings) : settings_(std::move(settings)) {
  if (std::string why = CheckUrl(settings_.Url); !why.empty()) throw std::runtime_error(why);
  // With a limit below 1, Take would wait forever.
  if (settings_.Connections < 1) settings_.Connections = 1;
  // hiredis writes with write(2): a Redis that went away must be an error, not the end.
  std::signal(SIGPIPE, SIG_IGN);
}

std::string RedisPool::CheckUrl(const std::string& url) {
  if (ParseUrl(url)) return "";
  return "--rank needs redis://HOST:PORT[/DB] or unix:///PATH, got \"" +
         std::regex_replace(url, std::regex(":[^@/]*@"), ":***@") + "\"";
}

std::string RedisPool::Text(const redisReply* r) {
  return r && (r->type == REDIS_REPLY_STRING || r->type == REDIS_REPLY_STATUS)
             ? std::string(r->str, r->len)
             : std::string();
}

RedisPool::Context RedisPool::Connect() const {
  // Cannot be empty: the constructor has already checked this URL.
  Address a = *ParseUrl(settings_.Url);
  // 1500 ms becomes 1 s and 500000 µs.
  timeval timeout{settings_.TimeoutMs / 1000, (settings_.TimeoutMs % 1000) * 1000};
  Context c(a.Socket.empty() ? redisConnectWithTimeout(a.Host.c_str(), a.Port, timeout)
                             : redisConnectUnixWithTimeout(a.Socket.c_str(), timeout),
            &redisFree);
  if (!c || c->err) return Context(nullptr, &redisFree);
  // The timeout given above covers connecting only; this one bounds later reads and writes.
  redisSetTimeout(c.get(), timeout);
  auto command = [&](const std::string& what, const std::string& value) {
    Reply r(static_cast<redisReply*>(redisCommand(c.get(), (what + " %s").c_str(), value.c_str())));
    return r.get() && r->type != REDIS_REPLY_ERROR;
  };
  // AUTH goes first, since a server that wants a password refuses SELECT before it.
  if ((!a.Password.empty() && !command("AUTH", a.Password)) ||
      (a.Database != 0 && !command("SELECT", std::to_string(a.Database)))) {
    return Context(nullptr, &redisFree);
  }
  return c;
}

RedisPool::Lease RedisPool::Take() {
  {
    std::unique_lock lock(mutex_);
    freed_.wait(lock, [&] { return !idle_.empty() || open_ < settings_.Connections; });
    if (!idle_.empty()) {
      Context c = std::move(idle_.back());
      idle_.pop_back();
      return Lease(*this, std::move(c));
    }
    // The slot is reserved under the lock but the connection is made outside it, so the limit
    // holds while a slow connect blocks no other thread.
    ++open_;
  }
  Context c = Connect();
  if (!c) {
    Give(std::move(c));
    throw Lost("cannot connect");
  }
  return Lease(*this, std::move(c));
}

void RedisPool::Give(Context context) {
  std::lock_guard lock(mutex_);
  if (context && !context->err) {
    idle_.push_back(std::move(context));
  } else {
    --open_;
  }
  freed_.notify_one();
}

void RedisPool::Forget() {
  std::lock_guard lock(mutex_);
  // Lent connections stay counted until their own Give: with 8 open and 5 idle, open_ drops to 3.
  open_ -= static_cast<int>(idle_.size());
  idle_.clear();
  freed_.notify_all();
}
