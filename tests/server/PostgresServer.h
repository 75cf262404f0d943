#pragma once

#include <libpq-fe.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "ChildProcess.h"

namespace servertest {

/// A private PostgreSQL for a test run: initdb into a folder under the build's test folder,
/// listening only on a unix socket there, and gone when the object is. Each test takes a fresh
/// database of its own.
class PostgresServer {
 public:
  /// The folder of initdb and postgres, or empty when PostgreSQL is not installed.
  static std::filesystem::path BinDir() {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (const char* v : {"17", "16", "15", "14", "13"}) {
      fs::path dir = fs::path("/usr/lib/postgresql") / v / "bin";
      if (fs::exists(dir / "initdb", ec) && fs::exists(dir / "postgres", ec)) return dir;
    }
    return {};
  }
  static bool Available() { return !BinDir().empty(); }
  static constexpr const char* kMissing =
      "PostgreSQL is not installed (scripts/setup.sh installs it): the PostgreSQL run is skipped";

  /// `root` should be short: the socket's path must fit in 107 bytes.
  explicit PostgresServer(const std::filesystem::path& root) : root_(root) {
    namespace fs = std::filesystem;
    fs::remove_all(root_);
    fs::create_directories(root_);
    Own(root_);
    std::string as = geteuid() == 0 ? "runuser -u postgres -- " : "";
    std::string init = as + (BinDir() / "initdb").string() + " -D " + Data().string() +
                       " -A trust -U postgres --no-sync -E UTF8 --locale=C >" +
                       (root_ / "initdb.log").string() + " 2>&1";
    if (std::system(init.c_str()) != 0) {
      throw std::runtime_error("initdb failed; see " + (root_ / "initdb.log").string());
    }
    Start();
  }
  ~PostgresServer() {
    process_.Stop(SIGINT);
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  void Start() {
    process_ = ChildProcess({(BinDir() / "postgres").string(), "-D", Data().string(), "-k",
                             root_.string(), "-c", "listen_addresses=", "-c", "fsync=off", "-c",
                             "max_connections=60", "-c", "shared_buffers=16MB"},
                            (root_ / "postgres.log").string(), "postgres");
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::string info = "host=" + root_.string() + " user=postgres dbname=postgres";
    while (PQping(info.c_str()) != PQPING_OK) {
      if (!process_.Running() || std::chrono::steady_clock::now() > deadline) {
        throw std::runtime_error("PostgreSQL did not start; see " +
                                 (root_ / "postgres.log").string());
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  /// A fast shutdown: sessions are ended, what was committed stays.
  void Stop() { process_.Stop(SIGINT); }

  /// A connection URI for `database` as the superuser, or as `user`.
  std::string Url(const std::string& database, const std::string& user = "postgres") const {
    return "postgresql:///" + database + "?host=" + root_.string() + "&user=" + user;
  }
  /// A new empty database.
  std::string NewDatabase() {
    std::string name = "t" + std::to_string(++databases_);
    Sql("postgres", "CREATE DATABASE " + name);
    return name;
  }
  /// Runs `sql` in `database` as the superuser; the first value of the answer, if any.
  std::string Sql(const std::string& database, const std::string& sql) const {
    PGconn* c = PQconnectdb(Url(database).c_str());
    PGresult* r = PQexec(c, sql.c_str());
    ExecStatusType status = PQresultStatus(r);
    std::string value = status == PGRES_TUPLES_OK && PQntuples(r) > 0 ? PQgetvalue(r, 0, 0) : "";
    std::string error = PQresultErrorMessage(r);
    PQclear(r);
    PQfinish(c);
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
      throw std::runtime_error("SQL failed: " + error + " in: " + sql);
    }
    return value;
  }

 private:
  std::filesystem::path Data() const { return root_ / "data"; }
  static void Own(const std::filesystem::path& dir) {
    if (geteuid() != 0) return;
    if (passwd* pw = getpwnam("postgres")) {
      if (chown(dir.c_str(), pw->pw_uid, pw->pw_gid) != 0) {
        throw std::runtime_error("cannot give " + dir.string() + " to postgres");
      }
    }
  }

  std::filesystem::path root_;
  ChildProcess process_;
  int databases_ = 0;
};

}  // namespace servertest
