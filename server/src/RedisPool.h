#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

struct redisContext;
struct redisReply;

/// Connections to one Redis for the threads of an instance: a call takes one of its own and gives
/// it back, so that calls run side by side; a connection that failed is dropped and made again at
/// a later call. Thread-safe.
class RedisPool {
 public:
  struct Settings {
    /// "redis://[:PASSWORD@]HOST:PORT[/DB]" or "unix:///PATH".
    std::string Url;
    int TimeoutMs = 500;
    /// Connections at most, made as calls need them.
    int Connections = 8;
  };
  /// Redis went away, or refused a command.
  struct Lost : std::runtime_error {
    using std::runtime_error::runtime_error;
  };

  /// A reply, freed when it goes.
  class Reply {
   public:
    explicit Reply(redisReply* r);
    const redisReply* operator->() const { return r_.get(); }
    const redisReply* get() const { return r_.get(); }

   private:
    std::unique_ptr<redisReply, void (*)(void*)> r_;
  };

  using Context = std::unique_ptr<redisContext, void (*)(redisContext*)>;

  /// A connection borrowed for one call; back to the pool when the lease ends, unless it failed.
  class Lease {
   public:
    Lease(RedisPool& pool, Context context) : pool_(pool), context_(std::move(context)) {}
    Lease(Lease&&) noexcept = default;
    ~Lease();
    /// Sends `words` as one command and reads its reply; throws Lost when Redis fails or
    /// answers with an error.
    Reply Command(const std::vector<std::string>& words);
    /// Queues a command of a pipeline; Read takes the replies in order.
    void Append(const std::vector<std::string>& words);
    Reply Read();

   private:
    [[noreturn]] void Fail();

    RedisPool& pool_;
    Context context_;
  };

  /// Throws std::runtime_error when the URL is malformed (not when Redis is down).
  explicit RedisPool(Settings settings);
  RedisPool(const RedisPool&) = delete;
  RedisPool& operator=(const RedisPool&) = delete;

  /// Empty when `url` is one this class takes; otherwise what is wrong.
  static std::string CheckUrl(const std::string& url);
  /// The text of a string or status reply; empty for any other.
  static std::string Text(const redisReply* r);

  /// A connection; throws Lost when none can be made.
  Lease Take();
  /// Forgets the idle connections (after a failure): each is made again at its next use.
  void Forget();

 private:
  Context Connect() const;
  void Give(Context context);

  Settings settings_;
  std::mutex mutex_;
  std::condition_variable freed_;
  std::vector<Context> idle_;
  int open_ = 0;
};
