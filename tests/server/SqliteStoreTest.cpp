#include <gtest/gtest.h>
#include <sqlite3.h>

#include "Migrations.h"
#include "ServerTestSupport.h"
#include "SqliteStore.h"

namespace {

using servertest::TestDir;

TEST(SqliteStoreTest, MigratesOnceAndRefusesAFileFromANewerServer) {
  auto file = TestDir() / "games.db";
  int latest = AllMigrations().back().Version;
  {
    SqliteStore store(file);
    EXPECT_EQ(store.SchemaVersion(), latest);
    store.CreateAccount("device-one", "hash", 1);
  }
  {
    SqliteStore again(file);  // nothing applied twice, nothing lost
    EXPECT_EQ(again.SchemaVersion(), latest);
    EXPECT_TRUE(again.FindDevice("device-one"));
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  sqlite3_exec(db, "INSERT INTO schema_migrations VALUES (9999, 'future', 0)", nullptr, nullptr,
               nullptr);
  sqlite3_close(db);
  try {
    SqliteStore newer(file);
    FAIL() << "a newer schema was opened";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("newer than this server"), std::string::npos) << e.what();
  }
}

}  // namespace
