#pragma once

#include <hiredis/hiredis.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "ChildProcess.h"

namespace servertest {

/// A private Redis for a test run, on a unix socket in a folder of the build's test folder and
/// keeping nothing on disk; gone when the object is.
class RedisServer {
 public:
  static constexpr const char* kBinary = "/usr/bin/redis-server";
  static bool Available() { return std::filesystem::exists(kBinary); }
  static constexpr const char* kMissing =
      "Redis is not installed (scripts/setup.sh installs it): the Redis run is skipped";

  explicit RedisServer(const std::filesystem::path& root) : root_(root) {
    std::filesystem::create_directories(root_);
    Start();
  }
  ~RedisServer() { process_.Stop(SIGTERM); }

  void Start() {
    process_ = ChildProcess({kBinary, "--port", "0", "--unixsocket", Socket(), "--unixsocketperm",
                             "700", "--save", "", "--appendonly", "no", "--dir", root_.string()},
                            (root_ / "redis.log").string());
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!Ping()) {
      if (!process_.Running() || std::chrono::steady_clock::now() > deadline) {
        throw std::runtime_error("Redis did not start; see " + (root_ / "redis.log").string());
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  /// As a crash would: at once, keeping nothing.
  void Kill() { process_.Stop(SIGKILL); }

  std::string Socket() const { return (root_ / "redis.sock").string(); }
  std::string Url() const { return "unix://" + Socket(); }
  /// Runs one command (words split on spaces); the reply as text, an integer as its digits.
  std::string Command(const std::string& command) const {
    redisContext* c = redisConnectUnix(Socket().c_str());
    if (!c || c->err) {
      if (c) redisFree(c);
      throw std::runtime_error("cannot reach the test's Redis");
    }
    auto* reply = static_cast<redisReply*>(redisCommand(c, command.c_str()));
    std::string out;
    if (reply && reply->type == REDIS_REPLY_INTEGER) out = std::to_string(reply->integer);
    if (reply && (reply->type == REDIS_REPLY_STRING || reply->type == REDIS_REPLY_STATUS)) {
      out.assign(reply->str, reply->len);
    }
    if (reply) freeReplyObject(reply);
    redisFree(c);
    return out;
  }

 private:
  bool Ping() const {
    redisContext* c = redisConnectUnix(Socket().c_str());
    bool ok = c && !c->err;
    if (ok) {
      auto* reply = static_cast<redisReply*>(redisCommand(c, "PING"));
      ok = reply && reply->type == REDIS_REPLY_STATUS;
      if (reply) freeReplyObject(reply);
    }
    if (c) redisFree(c);
    return ok;
  }

  std::filesystem::path root_;
  ChildProcess process_;
};

}  // namespace servertest
