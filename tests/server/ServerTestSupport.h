#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "Api.h"
#include "Catalog.h"
#include "HttpExchange.h"
#include "Secrets.h"
#include "SqliteStore.h"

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

constexpr const char* kBoard = "Rg7aQm2XvL9tKp4WL1";
constexpr const char* kAchievement = "Rg7aQm2XvL9tKp4WA1";
/// Wednesday 2027-01-06 12:00 UTC.
constexpr int64_t kWednesdayNoon = 1799236800000;

/// An Api over an SQLite file with a clock the test moves; requests go straight to Handle.
class ApiHarness {
 public:
  explicit ApiHarness(fs::path file, Api::Settings settings = Lenient())
      : file_(std::move(file)), settings_(settings) {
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
    store_ = std::make_unique<SqliteStore>(file_);
    api_ = std::make_unique<Api>(*store_, Catalog::Default(), settings_, [this] { return now; });
  }

  fs::path file_;
  Api::Settings settings_;
  std::unique_ptr<SqliteStore> store_;
  std::unique_ptr<Api> api_;
};

}  // namespace servertest
