#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "Api.h"
#include "Catalog.h"
#include "HttpExchange.h"
#include "PostgresServer.h"
#include "PostgresStore.h"
#include "RedisRanks.h"
#include "RedisServer.h"
#include "Secrets.h"
#include "SqliteStore.h"
#include "StoreUrl.h"

namespace servertest {

namespace fs = std::filesystem;

/// A fresh folder for one test, under TEST_TMPDIR when ctest gives one.
inline fs::path TestDir() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  fs::path dir =
      fs::path(::testing::TempDir()) / ("server-" + std::string(info->test_suite_name()) + "-" +
                                        info->name() + "-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

/// A short folder for this test process's services (a unix socket's path must be short).
inline fs::path ServiceDir(const std::string& what) {
  const char* base = std::getenv("TEST_TMPDIR");
  return fs::path(base && *base ? base : "/tmp") / (what + std::to_string(getpid()));
}

/// The PostgreSQL of this test process, started at its first use and stopped at exit.
inline PostgresServer& SharedPostgres() {
  static PostgresServer server(ServiceDir("pg"));
  return server;
}

/// The Redis of this test process, started at its first use and stopped at exit.
inline RedisServer& SharedRedis() {
  static RedisServer server(ServiceDir("rd"));
  return server;
}

/// A key prefix of its own for each user of the shared Redis.
inline std::string NewRankPrefix() {
  static int count = 0;
  return "t" + std::to_string(getpid()) + "-" + std::to_string(++count);
}

/// Where a test's server keeps its data: a store, and the ranks' Redis (none: in memory).
struct ServerBackend {
  std::string Store;
  std::string RankUrl;
  std::string RankPrefix;
};

/// The stores a test runs against.
enum class Backend { Sqlite, Postgres };

inline std::string BackendName(const ::testing::TestParamInfo<Backend>& info) {
  return info.param == Backend::Sqlite ? "Sqlite" : "Postgres";
}

/// A test run once on each store; the PostgreSQL run is skipped, saying so, where PostgreSQL is
/// not installed.
class BackendTest : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    if (GetParam() == Backend::Postgres && !PostgresServer::Available()) {
      GTEST_SKIP() << PostgresServer::kMissing;
    }
  }
  bool OnPostgres() const { return GetParam() == Backend::Postgres; }
  /// A store of the test's own: a new file, or a new database.
  std::string NewStoreUrl() {
    if (!OnPostgres()) return "sqlite:" + (TestDir() / "games.db").string();
    return SharedPostgres().Url(SharedPostgres().NewDatabase());
  }
  /// A new store, and on PostgreSQL the ranks in Redis (where Redis is installed).
  ServerBackend NewBackend() {
    ServerBackend backend{NewStoreUrl(), "", ""};
    if (OnPostgres() && RedisServer::Available()) {
      backend.RankUrl = SharedRedis().Url();
      backend.RankPrefix = NewRankPrefix();
    }
    return backend;
  }
  /// The same as a server's command line.
  std::vector<std::string> NewServerArgs() {
    ServerBackend backend = NewBackend();
    std::vector<std::string> args{"--store", backend.Store};
    if (!backend.RankUrl.empty()) {
      args.insert(args.end(), {"--rank", backend.RankUrl, "--rank-prefix", backend.RankPrefix});
    }
    return args;
  }
};

#define SERVER_BACKENDS(suite)                                                       \
  INSTANTIATE_TEST_SUITE_P(                                                          \
      Stores, suite,                                                                 \
      ::testing::Values(servertest::Backend::Sqlite, servertest::Backend::Postgres), \
      servertest::BackendName)

constexpr const char* kBoard = "Rg7aQm2XvL9tKp4WL1";
constexpr const char* kAchievement = "Rg7aQm2XvL9tKp4WA1";
/// Wednesday 2027-01-06 12:00 UTC.
constexpr int64_t kWednesdayNoon = 1799236800000;

/// An Api over a store with a clock the test moves; requests go straight to Handle.
class ApiHarness {
 public:
  explicit ApiHarness(ServerBackend backend, Api::Settings settings = Lenient())
      : backend_(std::move(backend)), settings_(settings) {
    Secrets::Init();
    Open();
  }
  /// Over a store and ranks the test holds (Restart is not for this one).
  ApiHarness(Store& store, Ranks& ranks, Api::Settings settings = Lenient()) : settings_(settings) {
    Secrets::Init();
    api_ =
        std::make_unique<Api>(store, ranks, Catalog::Default(), settings_, [this] { return now; });
  }

  static Api::Settings Lenient() {
    Api::Settings s;
    s.PerAddressPerMinute = 0;
    s.PerAccountPerMinute = 0;
    s.SignInPerAddressPerMinute = 0;
    return s;
  }

  /// Drops the Api and the store and opens both again, as a restarted server would.
  void Restart() {
    api_.reset();
    ranks_.reset();
    store_.reset();
    Open();
  }

  HttpResponse Call(const std::string& method, const std::string& target,
                    const std::string& token = "", const std::string& body = "",
                    std::map<std::string, std::string> headers = {},
                    const std::string& address = "127.0.0.1") {
    HttpRequest r;
    r.Method = method;
    size_t q = target.find('?');
    r.Path = target.substr(0, q);
    if (q != std::string::npos) {
      std::string query = target.substr(q + 1);
      size_t start = 0;
      while (start < query.size()) {
        size_t amp = query.find('&', start);
        std::string pair = query.substr(start, amp - start);
        size_t eq = pair.find('=');
        r.Query[pair.substr(0, eq)] = eq == std::string::npos ? "" : pair.substr(eq + 1);
        if (amp == std::string::npos) break;
        start = amp + 1;
      }
    }
    r.Headers = std::move(headers);
    if (!token.empty()) r.Headers["authorization"] = "Bearer " + token;
    r.Body = body;
    r.RemoteAddress = address;
    return api_->Handle(r);
  }

  nlohmann::json Json(const HttpResponse& r) { return nlohmann::json::parse(r.Body); }

  /// Signs a new device in; the answer's JSON.
  nlohmann::json SignIn(const std::string& device, const std::string& linkCode = "") {
    nlohmann::json body{{"device_id", device}, {"device_secret", SecretOf(device)}};
    if (!linkCode.empty()) body["link_code"] = linkCode;
    HttpResponse r = Call("POST", "/v1/auth/device", "", body.dump());
    EXPECT_EQ(r.Status, 200) << r.Body;
    return Json(r);
  }
  static std::string SecretOf(const std::string& device) { return std::string(43, 's') + device; }

  int64_t now = kWednesdayNoon;
  Store& GetStore() { return *store_; }

 private:
  void Open() {
    store_ = StoreUrl::Open(backend_.Store, PostgresStore::Settings{});
    if (backend_.RankUrl.empty()) {
      api_ = std::make_unique<Api>(*store_, Catalog::Default(), settings_, [this] { return now; });
      return;
    }
    ranks_ = std::make_unique<RedisRanks>(
        *store_, RedisRanks::Settings{backend_.RankUrl, backend_.RankPrefix, 500, 5});
    api_ = std::make_unique<Api>(*store_, *ranks_, Catalog::Default(), settings_,
                                 [this] { return now; });
  }

  ServerBackend backend_;
  Api::Settings settings_;
  std::unique_ptr<Store> store_;
  std::unique_ptr<RedisRanks> ranks_;
  std::unique_ptr<Api> api_;
};

}  // namespace servertest
