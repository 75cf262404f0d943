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
#include "Secrets.h"
#include "SqliteStore.h"
#include "StoreUrl.h"

namespace servertest {

namespace fs = std::filesystem;

/// A fresh folder for one test, under TEST_TMPDIR when ctest gives one.
inline fs::path TestDir() {
  const char* base = std::getenv("TEST_TMPDIR");
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  fs::path dir = fs::path(base && *base ? base : fs::temp_directory_path().string()) /
                 ("server-" + std::string(info->test_suite_name()) + "-" + info->name() + "-" +
                  std::to_string(getpid()));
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
  explicit ApiHarness(std::string storeUrl, Api::Settings settings = Lenient())
      : url_(std::move(storeUrl)), settings_(settings) {
    Secrets::Init();
    Open();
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
    store_ = StoreUrl::Open(url_, PostgresStore::Settings{});
    api_ = std::make_unique<Api>(*store_, Catalog::Default(), settings_, [this] { return now; });
  }

  std::string url_;
  Api::Settings settings_;
  std::unique_ptr<Store> store_;
  std::unique_ptr<Api> api_;
};

}  // namespace servertest
