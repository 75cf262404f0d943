// What only the PostgreSQL store has: its schema steps and role, its pool, its deadlines, and
// how it rides out a lost server.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include "Api.h"
#include "Migrations.h"
#include "PostgresStore.h"
#include "ServerTestSupport.h"
#include "StoreUnavailable.h"

namespace {

using servertest::ApiHarness;
using servertest::PostgresServer;
using servertest::SharedPostgres;

// Each test runs on a new database in the shared server, so the schema and rows of one test are
// not seen by the next. Without PostgreSQL the skip in SetUp keeps the test body from running, so
// bodies may count on a server.
class PostgresStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!PostgresServer::Available()) GTEST_SKIP() << PostgresServer::kMissing;
    database_ = SharedPostgres().NewDatabase();
  }
  PostgresStore::Settings Settings(const std::string& user = "postgres") {
    PostgresStore::Settings s;
    s.Url = SharedPostgres().Url(database_, user);
    return s;
  }
  std::string database_;
};

std::string AppRoleSql() {
  std::ifstream in(ROADGUNNER_APP_ROLE_SQL);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_F(PostgresStoreTest, MigratesOnceAndRefusesADatabaseFromANewerServer) {
  int latest = PostgresMigrations().back().Version;
  EXPECT_EQ(latest, AllMigrations().back().Version);  // the two stores' schemas step together
  {
    // The braces close the first store before the second opens, so the account found there has to
    // come from the database and not from anything the first held in memory.
    PostgresStore store(Settings());
    EXPECT_EQ(store.SchemaVersion(), latest);
    store.CreateAccount("device-one", "hash", 1);
  }
  {
    PostgresStore again(Settings());
    EXPECT_EQ(again.SchemaVersion(), latest);
    EXPECT_TRUE(again.FindDevice("device-one"));
  }
  // Version 9999 lies above `latest`, so the next open must throw instead of serving a schema it
  // does not know.
  SharedPostgres().Sql(database_, "INSERT INTO schema_migrations VALUES (9999, 'future', 0)");
  try {
    PostgresStore newer(Settings());
    FAIL() << "a newer schema was opened";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("newer than this server"), std::string::npos) << e.what();
  }
}

TEST_F(PostgresStoreTest, TheAppRoleServesButCannotMigrateNorRewriteTheAudit) {
  auto& pg = SharedPostgres();
  pg.Sql("postgres",
         "DO $$ BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'roadgunner_app') THEN "
         "CREATE ROLE roadgunner_app LOGIN; END IF; END $$");
  // Behind and unable to migrate: refused, saying what to run.
  try {
    // The database has no schema yet, so opening it means migrating, which this role has no rights
    // for.
    PostgresStore early(Settings("roadgunner_app"));
    FAIL() << "a role without rights migrated";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("--migrate"), std::string::npos) << e.what();
  }
  { PostgresStore owner(Settings()); }
  // The owner's store above has brought the schema up to date, so the app role's store, opened
  // next, has no step left to run.
  pg.Sql(database_, AppRoleSql());
  PostgresStore store(Settings("roadgunner_app"));
  int64_t a = store.CreateAccount("device-app", "h", 1).Id;
  EXPECT_TRUE(store.ReportScore({a, "board", "r1", 40, 10, {{Span::AllTime, 0}}}));
  ASSERT_TRUE(store.PutSlot(a, "CWSave", 0, {{'x'}, 1, "", 2}, 3));
  EXPECT_EQ(pg.Sql(database_, "SELECT count(*) FROM score_reports"), "1");
  // Sends the statement on a plain connection as the app role, so it is PostgreSQL that refuses
  // and not the store. SQLSTATE 42501 is insufficient privilege; a syntax error or a missing table
  // has another code and would not pass for a refusal.
  auto refused = [&](const std::string& sql) {
    PGconn* c = PQconnectdb(pg.Url(database_, "roadgunner_app").c_str());
    PGresult* r = PQexec(c, sql.c_str());
    bool denied = PQresultStatus(r) == PGRES_FATAL_ERROR &&
                  std::string(PQresultErrorField(r, PG_DIAG_SQLSTATE)) == "42501";
    PQclear(r);
    PQfinish(c);
    return denied;
  };
  EXPECT_TRUE(refused("DELETE FROM score_reports"));
  EXPECT_TRUE(refused("UPDATE score_reports SET score = 0"));
  EXPECT_TRUE(refused("DROP TABLE accounts"));
  EXPECT_TRUE(refused("CREATE TABLE mine (x int)"));
}

TEST_F(PostgresStoreTest, ASlowStatementIsCutOffAtItsDeadline) {
  PostgresStore::Settings s = Settings();
  s.StatementTimeoutMs = 100;
  PostgresStore store(s);
  // Another session holds the table, as a long migration or a stuck transaction would.
  PGconn* holder = PQconnectdb(SharedPostgres().Url(database_).c_str());
  PQclear(PQexec(holder, "BEGIN"));
  // ACCESS EXCLUSIVE conflicts with every lock mode, even the one a plain SELECT takes, so
  // FindToken can only wait. The lock lasts as long as its transaction, hence the BEGIN before it
  // and the ROLLBACK before the second lookup.
  PQclear(PQexec(holder, "LOCK TABLE tokens IN ACCESS EXCLUSIVE MODE"));
  auto start = std::chrono::steady_clock::now();
  EXPECT_THROW(store.FindToken("x"), StoreUnavailable);
  // Twenty times the 100 ms deadline leaves room for a slow machine, and still shows that the
  // deadline ended the wait, as the lock is held until the ROLLBACK below.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  PQclear(PQexec(holder, "ROLLBACK"));
  PQfinish(holder);
  EXPECT_FALSE(store.FindToken("x"));  // the same connection serves on
}

TEST_F(PostgresStoreTest, OfWritersRacingForOneSlotVersionExactlyOneWins) {
  PostgresStore::Settings s = Settings();
  // As many connections as writers, so that they need not take turns on one.
  s.PoolSize = 8;
  PostgresStore store(s);
  int64_t a = store.CreateAccount("device-race", "h", 1).Id;
  // Written against version 0, the slot starts at version 1, which is the version all eight
  // writers then name.
  ASSERT_TRUE(store.PutSlot(a, "CWSave", 0, {{'0'}, 1, "", 1}, 3));
  std::atomic<int> won{0}, failed{0};
  std::vector<std::thread> writers;
  for (int i = 0; i < 8; ++i) {
    writers.emplace_back([&, i] {
      try {
        uint8_t b = static_cast<uint8_t>('a' + i);
        if (store.PutSlot(a, "CWSave", 1, {{b}, 100 + i, "", 2}, 3)) ++won;
      } catch (const std::exception&) {
        // Losing the race is a false result and is not counted here. An exception is caught
        // because one that left the thread's function would end the whole process.
        ++failed;
      }
    });
  }
  for (auto& t : writers) t.join();
  EXPECT_EQ(won, 1);
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(store.FindSlot(a, "CWSave")->Version, 2);
}

TEST_F(PostgresStoreTest, ALostServerAnswers503AndTheStoreReconnectsWhenItIsBack) {
  // A server of this test's own, since it is stopped and started.
  PostgresServer pg(servertest::ServiceDir("pgr"));
  std::string db = pg.NewDatabase();
  ApiHarness api(servertest::ServerBackend{pg.Url(db), "", ""});
  nlohmann::json signIn = api.SignIn("device-lost");
  std::string token = signIn["access_token"];
  std::string scores = std::string("/v1/leaderboards/") + servertest::kBoard + "/scores";
  ASSERT_EQ(api.Call("POST", scores, token, R"({"score":40,"request_id":"before"})").Status, 200);

  pg.Stop();
  HttpResponse down = api.Call("POST", scores, token, R"({"score":80,"request_id":"gap"})");
  EXPECT_EQ(down.Status, 503) << down.Body;
  // Stops the test if there are no headers, since back() on an empty list is undefined.
  ASSERT_FALSE(down.Headers.empty());
  EXPECT_EQ(down.Headers.back().first, "Retry-After");
  EXPECT_EQ(nlohmann::json::parse(down.Body)["error"]["code"], "failed");

  pg.Start();
  // The retry with the same request id lands once.
  HttpResponse back = api.Call("POST", scores, token, R"({"score":80,"request_id":"gap"})");
  ASSERT_EQ(back.Status, 200) << back.Body;
  // Not a duplicate, so the attempt answered 503 had stored nothing under "gap"; the next call
  // repeats the id and is told so.
  EXPECT_FALSE(api.Json(back)["duplicate"]);
  EXPECT_TRUE(
      api.Json(api.Call("POST", scores, token, R"({"score":80,"request_id":"gap"})"))["duplicate"]);
  EXPECT_EQ(api.Json(api.Call("GET", scores + "/me", token))["score"], 80);
  // Four reports were posted, but only "before" and one "gap" are stored.
  EXPECT_EQ(pg.Sql(db, "SELECT count(*) FROM score_reports"), "2");
}

}  // namespace
