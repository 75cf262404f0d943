/*
 * Checks how SqliteStore treats the database file under it when it is reopened, altered or locked
 * by something else. The tests let the store create the file, then change it through a raw sqlite3
 * connection or plain file output, and look at what the store does next. A refusal is expected as
 * a std::runtime_error from the constructor, so tests that need a fresh look at the file close one
 * store before building another.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>

#include "Migrations.h"
#include "ServerTestSupport.h"
#include "SqliteStore.h"

namespace {

using servertest::TestDir;

TEST(SqliteStoreTest, MigratesOnceAndRefusesAFileFromANewerServer) {
  auto file = TestDir() / "games.db";
  // Takes the expected version from the end of the migration list, so a new migration needs no
  // edit here. The list must be non-empty with its highest version last.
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
  // Only the recorded version changes and the tables stay as they were, so the refusal must come
  // from comparing 9999 with the latest known version.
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

// A file of this server's version that lacks a table or column of it is refused at the start,
// named, instead of failing at each request; what an operator adds beside them stays.
TEST(SqliteStoreTest, AFileMissingATableOrColumnIsRefusedAtTheStartAndAdditionsAreKept) {
  // A null Sql means the store never makes the file and plain text is written instead.
  struct Case {
    const char* Name;
    const char* Sql;
    std::string Refusal;  // empty: opened
  };
  const Case cases[] = {
      {"a dropped table", "DROP TABLE devices", "no table devices; not a store of this server"},
      {"a renamed column", "ALTER TABLE accounts RENAME COLUMN display_name TO name",
       "table accounts has no column display_name"},
      {"an index, a trigger, a column and a table of the operator's own",
       "CREATE INDEX mine ON accounts(created_at); CREATE TABLE notes(text); "
       "ALTER TABLE accounts ADD COLUMN note TEXT; "
       "CREATE TRIGGER seen AFTER INSERT ON accounts BEGIN INSERT INTO notes VALUES ('x'); END",
       ""},
      {"not a database", nullptr, "file is not a database"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto file = TestDir() / "games.db";
    // Each case starts without a file, so a schema altered by the case before cannot carry over.
    std::filesystem::remove(file);
    if (c.Sql) {
      { SqliteStore made(file); }
      sqlite3* db = nullptr;
      ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
      EXPECT_EQ(sqlite3_exec(db, c.Sql, nullptr, nullptr, nullptr), SQLITE_OK)
          << sqlite3_errmsg(db);
      sqlite3_close(db);
    } else {
      std::ofstream(file) << "someone's notes";
    }
    try {
      SqliteStore store(file);
      // Reached only if the constructor did not throw, so a case that names a refusal fails here.
      EXPECT_EQ(c.Refusal, "") << "opened";
      store.CreateAccount("device-one", "hash", 1);
      EXPECT_TRUE(store.FindDevice("device-one"));
    } catch (const std::runtime_error& e) {
      // Needed beside the next check: find("") returns 0, so an empty Refusal would match whatever
      // message was thrown.
      EXPECT_NE(c.Refusal, "") << e.what();
      EXPECT_NE(std::string(e.what()).find(c.Refusal), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
    }
  }
}

// Another writer on the file (a second instance) holding its transaction open: the store's reads
// go on from the last commit, without waiting for it and without seeing what it has not committed.
TEST(SqliteStoreTest, ReadsGoOnWhileAnotherConnectionHoldsAWriteOpen) {
  auto file = TestDir() / "games.db";
  SqliteStore store(file);
  const int64_t account = store.CreateAccount("device-one", "hash", 1).Id;
  store.PutToken({"committed", Store::TokenKind::Access, account, "f", 100, false});
  // The text has no COMMIT, so the transaction stays open after exec returns. In SQLite's WAL mode
  // an exclusive transaction still lets readers in; with a rollback journal it would shut them out
  // and the next lookup would fail.
  const std::string pending =
      "BEGIN EXCLUSIVE; INSERT INTO tokens (hash, kind, account_id, family, expires_at, spent) "
      "VALUES ('pending', 0, " +
      std::to_string(account) + ", 'f', 100, 0)";
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, pending.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
      << sqlite3_errmsg(other);
  EXPECT_TRUE(store.FindToken("committed"));
  EXPECT_FALSE(store.FindToken("pending"));
  ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  // The same store now finds the row, so its earlier reads left no old snapshot or cached miss
  // behind.
  EXPECT_TRUE(store.FindToken("pending"));
}

}  // namespace
