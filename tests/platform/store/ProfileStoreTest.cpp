/*
 * Exercises ProfileStore through real files in a temporary folder and checks what it wrote with a
 * separate plain SQLite connection. The fixture gives each test its own path and gathers the
 * messages the store reports, so tests can assert both the data and what was said about it. The
 * helpers bridge the Value variant to the typed setters and getters, so one table of values can
 * drive many checks. Later tests craft damaged or altered databases first, then open the store on
 * them and compare the copies moved aside byte for byte. Time-dependent flushing runs on a
 * simulated clock passed in as an argument.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <regex>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "ProfileStore.h"

namespace fs = std::filesystem;

namespace {

using Value = ProfileStore::Value;
using ValueType = ProfileStore::ValueType;

// One test compares this text with the SQL that SQLite recorded for the table, so spacing and
// quoting must match the store's own statement exactly. MakeProfile also builds its files from it.
constexpr const char* kSchema =
    "CREATE TABLE profile(key TEXT PRIMARY KEY, type TEXT NOT NULL CHECK (type IN "
    "('int','float','string')), value)";

// Binary mode keeps the bytes as they are on disk, which the before-and-after comparisons depend
// on. A file that cannot be opened reads as an empty string.
std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole file. It does not create the folder, so a caller must have made the parent
// directory first.
void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A plain SQLite connection, as another tool or an older build would use.
class RawDatabase {
 public:
  // With keepWal set, closing this connection leaves the "-wal" file on disk, where it can stand
  // in for what an interrupted program leaves behind.
  explicit RawDatabase(const fs::path& file, bool keepWal = false) {
    if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK)
      throw std::runtime_error(sqlite3_errmsg(db_));
    // Statements here wait up to 2000 ms for a lock held by another connection before they fail as
    // busy.
    sqlite3_busy_timeout(db_, 2000);
    // SQLite normally copies the WAL into the main file and deletes it when the last connection
    // closes. This switches that off for this connection.
    if (keepWal) sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  }
  ~RawDatabase() { sqlite3_close(db_); }
  // The object owns its handle. A copy would close the same connection a second time.
  RawDatabase(const RawDatabase&) = delete;
  RawDatabase& operator=(const RawDatabase&) = delete;

  // Runs all the statements in the string, separated by semicolons, and throws on the first that
  // fails with the SQL in front of SQLite's message.
  void Exec(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      // The message belongs to SQLite, so it is copied before being released with sqlite3_free.
      const std::string message = error ? error : "?";
      sqlite3_free(error);
      throw std::runtime_error(sql + ": " + message);
    }
  }
  /// The first column of each row, as text.
  std::vector<std::string> Column(const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
      throw std::runtime_error(sql + ": " + sqlite3_errmsg(db_));
    }
    std::vector<std::string> values;
    while (sqlite3_step(statement) == SQLITE_ROW) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
      // The length is asked for after the text, so it counts the bytes of the converted text, and
      // a NUL inside a value does not cut it short. An SQL null becomes the word NULL, which the
      // schema test expects for the key's automatic index.
      values.emplace_back(text ? std::string(text, sqlite3_column_bytes(statement, 0)) : "NULL");
    }
    sqlite3_finalize(statement);
    return values;
  }
  // No row gives an empty string, while a row holding an SQL null gives NULL, so the two can be
  // told apart.
  std::string Scalar(const std::string& sql) {
    const auto values = Column(sql);
    return values.empty() ? "" : values.front();
  }

 private:
  sqlite3* db_ = nullptr;
};

// Exposes differences that == hides: 0.0f gives 0 and -0.0f gives 2147483648, although the two
// compare equal. memcpy is the defined way to reinterpret the bytes.
uint32_t FloatBits(float f) {
  uint32_t bits = 0;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

// Stricter than == for floats, which are compared by their bits, so -0.0f differs from 0.0f. The
// alternatives must match first, which is also what lets std::get read b without throwing.
bool SameValue(const Value& a, const Value& b) {
  if (a.index() != b.index()) return false;
  if (const auto* f = std::get_if<float>(&a)) {
    return FloatBits(*f) == FloatBits(std::get<float>(b));
  }
  return a == b;
}

// Floats are shown by their bits because SameValue compares those; 0.75f prints as 1061158912. Two
// floats that look alike in decimal can then still be told apart in a failure.
std::string Describe(const Value& value) {
  if (const auto* i = std::get_if<int32_t>(&value)) return "int " + std::to_string(*i);
  if (const auto* f = std::get_if<float>(&value)) {
    return "float bits " + std::to_string(FloatBits(*f));
  }
  return "string '" + std::get<std::string>(value) + "'";
}

// A variant holds one alternative at a time, so only the matching setter runs.
void Set(ProfileStore& store, const std::string& key, const Value& value) {
  if (const auto* i = std::get_if<int32_t>(&value)) store.SetInt(key, *i);
  if (const auto* f = std::get_if<float>(&value)) store.SetFloat(key, *f);
  if (const auto* s = std::get_if<std::string>(&value)) store.SetString(key, *s);
}

// The fallbacks are values these tests never store, so a missing key or one of another type shows
// up as a mismatch instead of passing as a plausible zero or empty string. Callers cast
// value.index() to ValueType, so the enum must keep the order of the variant: int, float, string.
Value Get(const ProfileStore& store, const std::string& key, ValueType type) {
  switch (type) {
    case ValueType::Int:
      return store.GetInt(key, -77);
    case ValueType::Float:
      return store.GetFloat(key, -77.5f);
    default:
      return store.GetString(key, "default");
  }
}

// Local time as eight digits, a hyphen and six digits, the form expected in the names of files
// moved aside. Fields run from year to second at fixed width, so comparing two stamps as text
// compares them in time.
std::string LocalStamp() {
  const std::time_t now = std::time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  return stamp;
}

class ProfileStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id and the test name keep test processes running side by side out of each
    // other's folders.
    dir_ = fs::path(::testing::TempDir()) /
           ("roadgunner-profile-" + std::to_string(getpid()) + "-" + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // The "saves" folder is deliberately absent at this point: opening the store has to create it.
    // Tests that write the file themselves must create the folder first.
    file_ = dir_ / "saves" / "profile.db";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Every store opened here reports into the same list, so a test that opens several sees the
  // messages of all of them. The callback holds a pointer to the fixture, which therefore has to
  // outlive the store.
  std::unique_ptr<ProfileStore> OpenStore() {
    return ProfileStore::Open(file_, [this](const std::string& m) { reports_.push_back(m); });
  }
  // Lists the main files only; a "-wal" or "-shm" file belongs to its database and would otherwise
  // be counted as another copy. The "saves" folder must exist, or the iteration throws.
  std::vector<fs::path> MovedAside() const {
    std::vector<fs::path> moved;
    for (const auto& entry : fs::directory_iterator(file_.parent_path())) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("profile.db.corrupt-", 0) == 0 && !name.ends_with("-wal") &&
          !name.ends_with("-shm")) {
        moved.push_back(entry.path());
      }
    }
    // Directory iteration has no defined order, so sorting makes the result repeatable.
    std::sort(moved.begin(), moved.end());
    return moved;
  }

  fs::path dir_;
  fs::path file_;
  // Nothing empties this during a test, so loops that count messages per case clear it themselves.
  std::vector<std::string> reports_;
};

// Values at the edges of each type, where a conversion through text, a narrower number or a C
// string would lose something. NaN is left out because its test asks only for some NaN, not for
// particular bits.
const std::vector<std::pair<std::string, Value>>& SampleValues() {
  static const std::vector<std::pair<std::string, Value>> values = {
      {"int.min", std::numeric_limits<int32_t>::min()},
      {"int.max", std::numeric_limits<int32_t>::max()},
      {"int.zero", 0},
      {"float.threeQuarters", 0.75f},
      {"float.tenth", 0.1f},
      {"float.negativeZero", -0.0f},
      {"float.smallestSubnormal", std::numeric_limits<float>::denorm_min()},
      {"float.max", std::numeric_limits<float>::max()},
      {"float.lowest", std::numeric_limits<float>::lowest()},
      {"float.infinity", std::numeric_limits<float>::infinity()},
      {"string.empty", std::string()},
      {"string.unicode", std::string("Zürich \xF0\x9F\x9A\x97")},
      {"string.embeddedNul", std::string("a\0b", 3)},
      {"string.long", std::string(100'000, 'x')},
      {"key with spaces / and 'quotes'", std::string("'); DROP TABLE profile; --")},
  };
  return values;
}

// Runs once with an explicit flush and once relying on the store's destruction to save, since both
// must leave the same data behind.
TEST_F(ProfileStoreTest, ValuesSurviveReopenBitExact) {
  for (const bool explicitFlush : {true, false}) {
    SCOPED_TRACE(explicitFlush ? "Flush then close" : "close only");
    // Without this the second pass could read the first pass's file and succeed even if closing
    // saved nothing.
    fs::remove_all(file_.parent_path());
    {
      auto store = OpenStore();
      for (const auto& [key, value] : SampleValues()) Set(*store, key, value);
      store->SetFloat("float.nan", std::numeric_limits<float>::quiet_NaN());
      if (explicitFlush) store->Flush();
    }
    auto store = OpenStore();
    std::vector<std::string> expectedKeys{"float.nan"};
    for (const auto& [key, value] : SampleValues()) {
      EXPECT_TRUE(SameValue(Get(*store, key, static_cast<ValueType>(value.index())), value))
          << key << ": " << Describe(Get(*store, key, static_cast<ValueType>(value.index())));
      expectedKeys.push_back(key);
    }
    EXPECT_TRUE(std::isnan(store->GetFloat("float.nan")));
    // Keys() is expected in sorted order, while the samples are listed by theme.
    std::sort(expectedKeys.begin(), expectedKeys.end());
    EXPECT_EQ(store->Keys(), expectedKeys);
    EXPECT_TRUE(reports_.empty());
  }
}

TEST_F(ProfileStoreTest, FileHoldsTheProfileTableWithNativeStorageTypes) {
  {
    auto store = OpenStore();
    store->SetInt("coins", 120);
    store->SetFloat("volume", 0.75f);
    store->SetString("name", "Rook");
    store->Flush();
    // Opened while the store is still open, so this also shows that a second connection can read
    // the file during play.
    RawDatabase raw(file_);
    EXPECT_EQ(raw.Scalar("PRAGMA journal_mode"), "wal");
  }
  RawDatabase raw(file_);
  EXPECT_EQ(raw.Column("SELECT sql FROM sqlite_master"),
            (std::vector<std::string>{kSchema, "NULL"}));  // the table and its key index
  EXPECT_EQ(raw.Scalar("PRAGMA user_version"), "1");
  // typeof shows how SQLite stored the value, not just how it prints: 120 must be an integer and
  // 0.75 a real, not digits kept as text.
  EXPECT_EQ(raw.Column("SELECT key || ' ' || type || ' ' || typeof(value) || ' ' || value "
                       "FROM profile ORDER BY key"),
            (std::vector<std::string>{"coins int integer 120", "name string text Rook",
                                      "volume float real 0.75"}));
}

// The second store opens while the first is still alive, so it must find the flushed rows without
// the first having closed its connection.
TEST_F(ProfileStoreTest, SecondStoreOnTheSameFileSeesWhatTheFirstFlushed) {
  auto first = OpenStore();
  first->SetInt("coins", 40);
  first->SetString("car", "interceptor");
  first->Flush();
  first->SetInt("coins", 41);  // not flushed: a crash now loses only this

  auto second = OpenStore();
  EXPECT_EQ(second->GetInt("coins"), 40);
  EXPECT_EQ(second->GetString("car"), "interceptor");
  EXPECT_TRUE(reports_.empty());
}

TEST_F(ProfileStoreTest, GettersOfAnotherTypeGiveTheirDefault) {
  const Value stored[] = {int32_t{5}, 2.5f, std::string("five")};
  for (const Value& value : stored) {
    SCOPED_TRACE(Describe(value));
    auto store = ProfileStore::InMemory();
    Set(*store, "k", value);
    EXPECT_TRUE(store->HasKey("k"));
    for (const ValueType type : {ValueType::Int, ValueType::Float, ValueType::String}) {
      // Only the getter of the stored type returns the value. For the others, the expected result
      // is what an empty store gives: with int 5 stored, asking for a float must yield -77.5f and
      // not 5.0f.
      const Value expected = static_cast<size_t>(type) == value.index()
                                 ? value
                                 : Get(*ProfileStore::InMemory(), "missing", type);
      EXPECT_TRUE(SameValue(Get(*store, "k", type), expected)) << static_cast<int>(type);
    }
  }
  // With no fallback passed, the getters return zero or an empty string.
  auto empty = ProfileStore::InMemory();
  EXPECT_FALSE(empty->HasKey("k"));
  EXPECT_EQ(empty->GetInt("k"), 0);
  EXPECT_EQ(empty->GetFloat("k"), 0.0f);
  EXPECT_EQ(empty->GetString("k"), "");
}

// The file is kept between rounds, so each value replaces the previous one under the same key.
// That covers the same number under another type, from 3 to "3" to 3.0f, as well as the change of
// sign alone.
TEST_F(ProfileStoreTest, SetChangesTheTypeInMemoryAndOnDisk) {
  // 0.0f == -0.0f, yet the second set must still be written.
  const Value sequence[] = {int32_t{3}, std::string("3"), 3.0f, 0.0f, -0.0f, int32_t{4}};
  for (const Value& value : sequence) {
    SCOPED_TRACE(Describe(value));
    {
      auto store = OpenStore();
      Set(*store, "level", value);
      EXPECT_TRUE(SameValue(Get(*store, "level", static_cast<ValueType>(value.index())), value));
    }
    auto reopened = OpenStore();
    EXPECT_TRUE(SameValue(Get(*reopened, "level", static_cast<ValueType>(value.index())), value));
    // Changing the type must replace the row, not add a second one.
    EXPECT_EQ(reopened->Keys(), std::vector<std::string>{"level"});
  }
  EXPECT_TRUE(reports_.empty());
}

TEST_F(ProfileStoreTest, FlushIsOneTransactionAndNothingWhenClean) {
  auto store = OpenStore();
  RawDatabase raw(file_);
  const auto rowsOnDisk = [&] { return raw.Scalar("SELECT count(*) FROM profile"); };
  // A flush with nothing changed must not open a transaction, so the count stays at 0.
  store->Flush();
  EXPECT_EQ(store->TransactionCount(), 0);

  for (int i = 0; i < 10; ++i) store->SetInt("slot" + std::to_string(i), i);
  store->SetInt("slot0", 100);  // set twice, written once with the last value
  store->Flush();
  EXPECT_EQ(store->TransactionCount(), 1);
  EXPECT_EQ(rowsOnDisk(), "10");
  EXPECT_EQ(raw.Scalar("SELECT value FROM profile WHERE key = 'slot0'"), "100");

  store->Flush();
  store->SetInt("slot3", 3);  // the value it already holds
  store->Flush();
  EXPECT_EQ(store->TransactionCount(), 1);

  // The number is equal but the type is not, so unlike the set before it this counts as a change
  // and costs the second transaction.
  store->SetFloat("slot3", 3.0f);
  store->Flush();
  EXPECT_EQ(store->TransactionCount(), 2);
  EXPECT_EQ(raw.Scalar("SELECT type FROM profile WHERE key = 'slot3'"), "float");

  // A store without a file has nothing to commit; flushing it must leave its values in place.
  auto memory = ProfileStore::InMemory();
  memory->SetInt("a", 1);
  memory->Flush();
  EXPECT_EQ(memory->TransactionCount(), 0);
  EXPECT_EQ(memory->GetInt("a"), 1);
}

TEST_F(ProfileStoreTest, FailedFlushKeepsTheChangesReportsOnceAndRetries) {
  auto store = OpenStore();
  RawDatabase other(file_);
  // BEGIN IMMEDIATE takes the write lock at once, without waiting for a first write.
  other.Exec("BEGIN IMMEDIATE");  // another writer holds the lock: every write fails as busy

  store->SetInt("coins", 5);
  store->Flush();
  store->SetInt("coins", 6);
  store->SetString("name", "Rook");
  store->Flush();
  store->Flush();
  // Three flushes failed in a row, but only the first is reported. The later sets are still
  // accepted while saving fails.
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_NE(reports_[0].find(file_.string()), std::string::npos) << reports_[0];
  EXPECT_NE(reports_[0].find("locked"), std::string::npos) << reports_[0];
  EXPECT_EQ(store->TransactionCount(), 0);

  // Ends the other writer's empty transaction and releases the lock. The next flush must then
  // write both pending keys in one transaction, coins with its latest value 6.
  other.Exec("COMMIT");
  store->Flush();
  EXPECT_EQ(store->TransactionCount(), 1);
  EXPECT_EQ(other.Column("SELECT key || '=' || value FROM profile ORDER BY key"),
            (std::vector<std::string>{"coins=6", "name=Rook"}));

  // Failing again after a success is news again.
  other.Exec("BEGIN IMMEDIATE");
  store->SetInt("coins", 7);
  store->Flush();
  EXPECT_EQ(reports_.size(), 2u);
  other.Exec("COMMIT");
  // The failed value 7 is still pending here, and destroying the store is its last chance to reach
  // the disk.
  store.reset();
  EXPECT_EQ(OpenStore()->GetInt("coins"), 7);
}

// A counter that ticks every second costs a commit every kCommitInterval, not every tick; what
// must not wait goes at the next frame's end and takes the waiting changes with it.
TEST_F(ProfileStoreTest, DeferredKeysCommitAtABoundedRateAndTheRestAtOnce) {
  auto store = OpenStore();
  RawDatabase raw(file_);
  store->DeferKey("played");
  const auto onDisk = [&](const char* key) {
    return raw.Scalar(std::string("SELECT value FROM profile WHERE key = '") + key + "'");
  };
  double now = 0.0;
  int played = 0;
  // Simulates n seconds at ten frames a second: the counter goes up on every tenth frame, while
  // FlushDue runs on each. The clock is just a number handed to the store, so 600 seconds pass
  // without waiting.
  const auto seconds = [&](int n) {
    for (int i = 0; i < n * 10; ++i, now += 0.1) {
      if (i % 10 == 0) store->SetInt("played", ++played);
      store->FlushDue(now);
    }
  };
  seconds(600);
  const int64_t ticks = store->TransactionCount();
  // The counter changes once a second, so a commit may come up to a second after the interval has
  // run out. The lower bound allows for that, and the 1 on either side for the ends of the run.
  EXPECT_GE(ticks, 600 / (ProfileStore::kCommitInterval + 1) - 1);
  EXPECT_LE(ticks, 600 / ProfileStore::kCommitInterval + 1);
  // The disk may trail the counter by at most one interval's worth of ticks, which is the most a
  // crash could lose.
  EXPECT_GE(std::stoi(onDisk("played")), played - ProfileStore::kCommitInterval);

  // A purchase: on disk at the end of its frame, with the counter as it then was.
  store->SetInt("coins", 80);
  store->FlushDue(now);
  // A single transaction carries both keys: the urgent one takes the waiting counter with it.
  EXPECT_EQ(store->TransactionCount(), ticks + 1);
  EXPECT_EQ(onDisk("coins"), "80");
  EXPECT_EQ(onDisk("played"), std::to_string(played));

  // A flush that fails is tried again once a second, not every frame, and then goes through.
  raw.Exec("BEGIN IMMEDIATE");
  store->SetInt("coins", 60);
  // Five frames cover half a second. The first attempt fails, and the rest fall within the retry
  // interval.
  for (int i = 0; i < 5; ++i, now += 0.1) store->FlushDue(now);
  EXPECT_FALSE(store->LastFlushError().empty());
  raw.Exec("COMMIT");
  // The lock is free now, so an attempt would succeed. That the error remains shows that none was
  // made.
  store->FlushDue(now);
  EXPECT_FALSE(store->LastFlushError().empty()) << "retried before a second had passed";
  now += ProfileStore::kRetryInterval;
  store->FlushDue(now);
  EXPECT_TRUE(store->LastFlushError().empty());
  EXPECT_EQ(onDisk("coins"), "60");
}

// Going to the background: the deferred counter goes along at once, and a failing disk is not
// tried again every call.
TEST_F(ProfileStoreTest, FlushNowTakesTheDeferredChangesAndIsPacedAfterAFailure) {
  auto store = OpenStore();
  RawDatabase raw(file_);
  store->DeferKey("played");
  store->SetInt("played", 3);
  store->FlushDue(0.0);
  EXPECT_EQ(store->TransactionCount(), 0) << "a deferred change waits for FlushDue";
  // FlushNow does not wait for the deferral, though only a tenth of a second has passed since
  // FlushDue left the change alone.
  store->FlushNow(0.1);
  EXPECT_EQ(store->TransactionCount(), 1);
  EXPECT_EQ(raw.Scalar("SELECT value FROM profile WHERE key = 'played'"), "3");
  store->FlushNow(0.2);
  EXPECT_EQ(store->TransactionCount(), 1) << "nothing to write";

  raw.Exec("BEGIN IMMEDIATE");
  store->SetInt("played", 4);
  store->FlushNow(1.0);
  EXPECT_FALSE(store->LastFlushError().empty());
  raw.Exec("COMMIT");
  store->FlushNow(1.0 + ProfileStore::kRetryInterval / 2);
  EXPECT_FALSE(store->LastFlushError().empty()) << "retried before the interval had passed";
  // A full interval after the failure at 1.0 is enough; it need not be exceeded.
  store->FlushNow(1.0 + ProfileStore::kRetryInterval);
  EXPECT_TRUE(store->LastFlushError().empty());
  EXPECT_EQ(raw.Scalar("SELECT value FROM profile WHERE key = 'played'"), "4");
}

// The observer is told at each set, including the repeated one that changes nothing, so two equal
// coins entries are expected. The flush must add none, and a store in memory must behave the same
// as one with a file.
TEST_F(ProfileStoreTest, ObserverSeesEverySetWithItsTypeAndValue) {
  for (const bool onDisk : {false, true}) {
    SCOPED_TRACE(onDisk ? "file" : "memory");
    fs::remove_all(file_.parent_path());
    auto store = onDisk ? OpenStore() : ProfileStore::InMemory();
    std::vector<std::tuple<std::string, ValueType, Value>> seen;
    store->SetWriteObserver([&](const std::string& key, ValueType type, const Value& value) {
      seen.emplace_back(key, type, value);
    });
    store->SetInt("coins", 1);
    store->SetInt("coins", 1);
    store->SetFloat("coins", 0.5f);
    store->SetString("name", "Rook");
    store->Flush();
    const std::vector<std::tuple<std::string, ValueType, Value>> expected = {
        {"coins", ValueType::Int, int32_t{1}},
        {"coins", ValueType::Int, int32_t{1}},
        {"coins", ValueType::Float, 0.5f},
        {"name", ValueType::String, std::string("Rook")}};
    EXPECT_EQ(seen, expected);

    // A null observer turns the notifications off, so the next set leaves the list at its earlier
    // length.
    store->SetWriteObserver(nullptr);
    store->SetInt("coins", 2);
    EXPECT_EQ(seen.size(), expected.size());
  }
}

// One way of making a file the store cannot use. LeavesWal says whether Make leaves a "-wal" file
// behind, which must then travel with the database.
struct DamageCase {
  const char* Name;
  std::function<void(const fs::path&)> Make;
  bool LeavesWal;
};

// Builds a valid profile file, then runs extraSql on it. Version 1 is what the store itself
// writes; another number makes the file look like one from a different schema. The parent folder
// must exist.
void MakeProfile(const fs::path& file, const std::string& extraSql, int version = 1) {
  RawDatabase raw(file);
  raw.Exec(std::string(kSchema) + "; PRAGMA user_version=" + std::to_string(version) + ";" +
           extraSql);
}

std::vector<DamageCase> DamageCases() {
  return {
      {"text file", [](const fs::path& f) { WriteBytes(f, "coins=120\nname=Rook\n"); }, false},
      {"foreign database",
       [](const fs::path& f) {
         // The temporary connection closes at the end of the statement, so the file is complete
         // before the test reads its bytes.
         RawDatabase(f).Exec("CREATE TABLE scores(name, points); INSERT INTO scores VALUES('a',1)");
       },
       false},
      {"foreign database with a WAL",
       [](const fs::path& f) {
         // Keeping the WAL leaves the table outside the main file, so moving the main file alone
         // would lose its content.
         RawDatabase raw(f, true);
         raw.Exec(
             "PRAGMA journal_mode=WAL; CREATE TABLE scores(name, points);"
             "INSERT INTO scores VALUES('a',1)");
       },
       true},
      {"profile table with other columns",
       [](const fs::path& f) {
         RawDatabase(f).Exec(
             "CREATE TABLE profile(key TEXT PRIMARY KEY, value);"
             "PRAGMA user_version=1");
       },
       false},
      {"newer schema version", [](const fs::path& f) { MakeProfile(f, "", 2); }, false},
      {"damaged page",
       [](const fs::path& f) {
         // 300 rows of 200 digits take about 60,000 bytes, enough to spread the table over many
         // pages of 4096 bytes.
         MakeProfile(f,
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300)"
                     "INSERT INTO profile SELECT 'key' || i, 'string', printf('%0200d', i) FROM n");
         std::string bytes = ReadBytes(f);
         ASSERT_GT(bytes.size(), 3 * 4096u);
         // Overwrites bytes 8292 to 12287, the third page after its first 100 bytes. The file
         // header and the schema on the first page stay intact, so the damage only shows when the
         // pages behind them are examined.
         for (size_t i = 2 * 4096 + 100; i < 3 * 4096; ++i) bytes[i] = static_cast<char>(0xA5);
         WriteBytes(f, bytes);
       },
       false},
  };
}

TEST_F(ProfileStoreTest, DamagedFileIsMovedAsideUnchangedAndTheStoreStartsEmpty) {
  const std::regex movedName(R"(profile\.db\.corrupt-\d{8}-\d{6})");
  for (const DamageCase& c : DamageCases()) {
    SCOPED_TRACE(c.Name);
    fs::remove_all(file_.parent_path());
    fs::create_directories(file_.parent_path());
    reports_.clear();
    c.Make(file_);
    const fs::path wal = file_.string() + "-wal";
    // Checks the setup itself: a WAL left by accident, or missing where one is wanted, would make
    // the case test something else.
    ASSERT_EQ(fs::exists(wal), c.LeavesWal);
    const std::string original = ReadBytes(file_);
    const std::string originalWal = c.LeavesWal ? ReadBytes(wal) : "";
    // This stamp and the one taken after opening bracket the moment of the move, so the name can
    // be checked without knowing the exact second.
    const std::string before = LocalStamp();
    {
      auto store = OpenStore();
      const std::string after = LocalStamp();
      EXPECT_TRUE(store->Keys().empty());
      ASSERT_EQ(reports_.size(), 1u);
      const std::vector<fs::path> moved = MovedAside();
      ASSERT_EQ(moved.size(), 1u);
      const std::string name = moved[0].filename().string();
      EXPECT_TRUE(std::regex_match(name, movedName)) << name;
      // The stamp is the last 15 characters: 8 for the date, the hyphen and 6 for the time.
      const std::string stamp = name.substr(name.size() - 15);
      EXPECT_TRUE(before <= stamp && stamp <= after) << stamp;
      EXPECT_NE(reports_[0].find(file_.string()), std::string::npos) << reports_[0];
      EXPECT_NE(reports_[0].find(moved[0].string()), std::string::npos) << reports_[0];
      EXPECT_EQ(reports_[0].find('\n'), std::string::npos) << reports_[0];
      EXPECT_TRUE(ReadBytes(moved[0]) == original);
      // SQLite finds a WAL by the database's name plus "-wal", so the copy keeps its content only
      // if both are renamed alike.
      EXPECT_EQ(fs::exists(moved[0].string() + "-wal"), c.LeavesWal);
      if (c.LeavesWal) {
        EXPECT_TRUE(ReadBytes(moved[0].string() + "-wal") == originalWal);
      }
      store->SetInt("fresh", 7);
    }
    auto reopened = OpenStore();
    EXPECT_EQ(reopened->GetInt("fresh"), 7);
    EXPECT_EQ(reopened->Keys(), std::vector<std::string>{"fresh"});
    // The replacement file is sound, so reopening it must add no message and move nothing.
    EXPECT_EQ(reports_.size(), 1u);
    EXPECT_EQ(MovedAside().size(), 1u);
  }
}

// The three rounds can fall within the same second, when the time stamp alone would give the same
// name. Each copy must still survive under a name of its own.
TEST_F(ProfileStoreTest, RepeatedDamageNeverOverwritesAnEarlierCopy) {
  fs::create_directories(file_.parent_path());
  const std::string contents[] = {"first garbage", "second garbage", "third garbage"};
  for (const std::string& garbage : contents) {
    WriteBytes(file_, garbage);
    // The returned store is destroyed at once, which closes the new file before the next round
    // overwrites it.
    OpenStore();
  }
  ASSERT_EQ(reports_.size(), 3u);
  std::vector<std::string> kept;
  for (const fs::path& moved : MovedAside()) kept.push_back(ReadBytes(moved));
  // Compared by content, since the order of the file names is not what matters here.
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, (std::vector<std::string>{"first garbage", "second garbage", "third garbage"}));
}

// SQLite takes a file of zero bytes for an empty database, so this is a fresh start and not
// damage: no message and no copy.
TEST_F(ProfileStoreTest, EmptyFileIsInitialisedInPlace) {
  fs::create_directories(file_.parent_path());
  WriteBytes(file_, "");
  // The temporary store is destroyed at the end of the statement, and that is what saves the name.
  OpenStore()->SetString("name", "Rook");
  EXPECT_EQ(OpenStore()->GetString("name"), "Rook");
  EXPECT_TRUE(reports_.empty());
  EXPECT_TRUE(MovedAside().empty());
}

// Covers two obstacles: a parent that is a file, so the folder cannot be made, and a folder
// sitting where the file should go. Both must surface as an exception, not as a report, and leave
// the obstacle as it was.
TEST_F(ProfileStoreTest, OpenThrowsNamingThePathWhenNoFileCanBeMade) {
  const fs::path blocker = dir_ / "blocker";
  WriteBytes(blocker, "a file where a folder should be");
  fs::create_directories(dir_ / "folder" / "profile.db");
  const fs::path unusable[] = {blocker / "profile.db", dir_ / "folder" / "profile.db"};
  for (const fs::path& path : unusable) {
    SCOPED_TRACE(path.string());
    try {
      ProfileStore::Open(path, [this](const std::string& m) { reports_.push_back(m); });
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
    }
  }
  EXPECT_TRUE(reports_.empty());
  EXPECT_EQ(ReadBytes(blocker), "a file where a folder should be");
  EXPECT_TRUE(fs::is_directory(dir_ / "folder" / "profile.db"));
}

}  // namespace

// A key's bytes reach the message whole: a NUL in it would cut the line short wherever it is
// printed.
TEST_F(ProfileStoreTest, AKeyWithUnprintableBytesIsNamedWholeInItsNote) {
  // Lets the store create the file and its table, so that a raw row can be added next.
  OpenStore()->SetInt("ok", 1);
  // The key's bytes are a, NUL, b, newline, c. The type int satisfies the table's check, but the
  // value is text without digits, so the row cannot be read. The message shows the NUL as \x00 and
  // the newline as a space, keeping it on one line.
  RawDatabase(file_).Exec("INSERT INTO profile VALUES (CAST(x'6100620a63' AS TEXT), 'int', 'x')");
  reports_.clear();
  OpenStore();
  ASSERT_FALSE(reports_.empty());
  EXPECT_EQ(reports_[0],
            "Profile row 'a\\x00b c' cannot be read (type 'int' but a text value); "
            "dropped it");
}

TEST_F(ProfileStoreTest, SingleBadRowsAreSalvagedAndTheOriginalIsKept) {
  struct Case {
    const char* Name;
    std::string Rows;                                     // inserted beside ('ok', 'int', 1)
    std::vector<std::pair<std::string, Value>> Expected;  // besides ok = 1
    std::vector<std::string> Dropped;
    // Such rows need no repair and so cause no message. In the mix, Expected has 2 rows, 1 of them
    // native, and 1 row is dropped: 2 - 1 + 1, plus 1 for the copy, makes 3 messages.
    size_t Native = 0;  // of Expected, rows that were fine as they were
  };
  // The value column has no declared type, so SQLite stores what is inserted unconverted: 1 stays
  // an integer and '12' stays text. A conversion is expected only where nothing is lost, so 5.0
  // becomes 5 but 5.5 is dropped, as is 4294967296, which does not fit in 32 bits.
  const Case cases[] = {
      {"float holding an integer", "('MusicVolume', 'float', 1)", {{"MusicVolume", 1.0f}}, {}},
      {"int holding a whole real", "('Currency', 'int', 5.0)", {{"Currency", 5}}, {}},
      {"int holding its digits", "('Gems', 'int', '12')", {{"Gems", 12}}, {}},
      {"string holding an integer", "('name', 'string', 42)", {{"name", std::string("42")}}, {}},
      {"float holding its digits",
       "('EffectsVolume', 'float', '0.5')",
       {{"EffectsVolume", 0.5f}},
       {}},
      {"int holding a fraction", "('Currency', 'int', 5.5)", {}, {"Currency"}},
      {"int holding words", "('coins', 'int', 'lots')", {}, {"coins"}},
      {"int out of range", "('coins', 'int', 4294967296)", {}, {"coins"}},
      {"int holding digits out of range", "('coins', 'int', '99999999999')", {}, {"coins"}},
      {"string holding a blob", "('name', 'string', x'00ff')", {}, {"name"}},
      {"unknown type", "('flag', 'bool', 1)", {}, {"flag"}},
      {"key that is not a text", "(x'41', 'int', 1)", {}, {"A"}},
      {"a mix",
       "('Gems', 'int', '12'), ('name', 'string', x'00'), ('Speed', 'int', 3)",
       {{"Gems", 12}, {"Speed", 3}},
       {"name"},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    fs::remove_all(file_.parent_path());
    fs::create_directories(file_.parent_path());
    reports_.clear();
    // A hand edit need not heed the table's check.
    MakeProfile(file_,
                "PRAGMA ignore_check_constraints=ON;"
                "INSERT INTO profile VALUES ('ok', 'int', 1), " +
                    c.Rows);
    std::vector<std::string> keys{"ok"};
    {
      auto store = OpenStore();
      EXPECT_EQ(store->GetInt("ok"), 1);
      for (const auto& [key, value] : c.Expected) {
        EXPECT_TRUE(SameValue(Get(*store, key, static_cast<ValueType>(value.index())), value))
            << key << ": " << Describe(Get(*store, key, static_cast<ValueType>(value.index())));
        keys.push_back(key);
      }
      // Keys() is sorted, and "ok" was put in first, so the list has to be sorted before
      // comparing.
      std::sort(keys.begin(), keys.end());
      EXPECT_EQ(store->Keys(), keys);
      // A line a row, and one for the copy of the file as it was.
      ASSERT_EQ(reports_.size(), c.Expected.size() - c.Native + c.Dropped.size() + 1)
          << reports_[0];
      for (const std::string& key : c.Dropped) {
        // Dropped rows are looked for anywhere in the list, by quoted key, so the order of the
        // messages is left open.
        EXPECT_TRUE(std::any_of(reports_.begin(), reports_.end(), [&](const std::string& r) {
          return r.find("'" + key + "'") != std::string::npos &&
                 r.find("dropped") != std::string::npos;
        })) << key;
      }
      const std::vector<fs::path> kept = MovedAside();
      ASSERT_EQ(kept.size(), 1u);
      EXPECT_NE(reports_.back().find(kept[0].string()), std::string::npos) << reports_.back();
      // The copy holds every row as it was.
      RawDatabase copy(kept[0]);
      // The copy must still hold the dropped rows and the unconverted ones. For the mix that is 1
      // + 2 + 1 = 4 rows.
      EXPECT_EQ(copy.Scalar("SELECT count(*) FROM profile"),
                std::to_string(1 + c.Expected.size() + c.Dropped.size()));
      EXPECT_TRUE(fs::exists(file_));
    }
    // The file was put right: nothing more to say on the next start.
    reports_.clear();
    auto reopened = OpenStore();
    EXPECT_EQ(reopened->Keys(), keys);
    EXPECT_TRUE(reports_.empty()) << reports_[0];
    EXPECT_EQ(MovedAside().size(), 1u);
  }
}

// A second table and an index that is not unique cannot make a write to the profile fail, so they
// give no reason to rebuild the file.
TEST_F(ProfileStoreTest, TablesAndIndexesOfItsOwnBesideTheProfileAreLeftAlone) {
  fs::create_directories(file_.parent_path());
  MakeProfile(file_,
              "CREATE TABLE extra(x); CREATE INDEX by_value ON profile(value);"
              "INSERT INTO profile VALUES ('coins', 'int', 120)");
  auto store = OpenStore();
  EXPECT_EQ(store->GetInt("coins"), 120);
  EXPECT_TRUE(reports_.empty());
  EXPECT_TRUE(MovedAside().empty());
  store->SetInt("coins", 130);
  store->Flush();
  EXPECT_EQ(OpenStore()->GetInt("coins"), 130);
}

// A table that reads but that the game's writes would fail on, or that would merge two keys: the
// file is moved aside and its values carried into a new one, so that nothing is lost and every
// later save succeeds.
TEST_F(ProfileStoreTest, AProfileTableOthersChangedIsRebuiltWithItsValues) {
  // The first %s adds a constraint to the value column, the second an option after the closing
  // parenthesis.
  const std::string kTable =
      "CREATE TABLE profile(key TEXT PRIMARY KEY, type TEXT NOT NULL, value%s)%s;"
      "PRAGMA user_version=1;";
  const auto table = [&](const std::string& value, const std::string& after) {
    std::string sql = kTable;
    // Each replace consumes the first marker left, so the value part must be filled in before the
    // table option.
    sql.replace(sql.find("%s"), 2, value);
    sql.replace(sql.find("%s"), 2, after);
    return sql;
  };
  struct Case {
    const char* Name;
    std::string Sql;  // makes the table; the rows follow
    // The start of the reason expected in the report; it is matched directly after the opening
    // parenthesis, so a different reason given first would fail the case.
    std::string Why;
  };
  // Each table accepts the three starting rows but could refuse or merge a later write. In the
  // unique value case the key's own automatic index is number 1, which makes the one on the value
  // number 2.
  const Case cases[] = {
      {"a unique index on the type", table("", "") + "CREATE UNIQUE INDEX t ON profile(type)",
       "an index 't' that may refuse a write"},
      {"a unique value", table(" UNIQUE", ""), "an index 'sqlite_autoindex_profile_2'"},
      {"an index on an expression", table("", "") + "CREATE INDEX j ON profile(json(value))",
       "an index 'j' that may refuse a write"},
      {"an index with a condition",
       table("", "") + "CREATE INDEX p ON profile(key) WHERE value > 0",
       "an index 'p' that may refuse a write"},
      {"values that may not be null", table(" NOT NULL", ""), "its value column refuses a null"},
      {"no row ids", table("", " WITHOUT ROWID"), "a table without row ids"},
      {"a generated column",
       "CREATE TABLE profile(key TEXT PRIMARY KEY, type TEXT NOT NULL, value, "
       "twice AS (value * 2) STORED); PRAGMA user_version=1;",
       "columns of its own beyond (key, type, value)"},
      {"keys in any case",
       "CREATE TABLE profile(key TEXT COLLATE NOCASE PRIMARY KEY, type TEXT NOT NULL, value);"
       "PRAGMA user_version=1;",
       "keys compared by another collation"},
      {"a trigger",
       table("", "") + "CREATE TRIGGER no BEFORE INSERT ON profile WHEN NEW.key = 'Energy' BEGIN "
                       "SELECT RAISE(ABORT, 'no'); END",
       "a trigger 'no'"},
      {"a view", table("", "") + "CREATE VIEW everything AS SELECT * FROM profile",
       "a view 'everything'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    fs::remove_all(file_.parent_path());
    fs::create_directories(file_.parent_path());
    reports_.clear();
    // The rows are chosen to pass all the cases: their types and values differ from each other,
    // and '7' is valid JSON where a plain word would not be.
    RawDatabase(file_).Exec(c.Sql + ";" +
                            "INSERT INTO profile VALUES ('Currency', 'int', 120), "
                            "('MusicVolume', 'float', 0.5), ('Name', 'string', '7')");
    const std::string original = ReadBytes(file_);
    {
      auto store = OpenStore();
      EXPECT_EQ(store->GetInt("Currency"), 120);
      EXPECT_EQ(store->GetFloat("MusicVolume"), 0.5f);
      EXPECT_EQ(store->GetString("Name"), "7");
      const std::vector<fs::path> moved = MovedAside();
      ASSERT_EQ(moved.size(), 1u);
      EXPECT_TRUE(ReadBytes(moved[0]) == original);
      ASSERT_EQ(reports_.size(), 1u);
      EXPECT_NE(reports_[0].find("has a table the game cannot write as it is (" + c.Why),
                std::string::npos)
          << reports_[0];
      EXPECT_NE(
          reports_[0].find(moved[0].string() + " and started a new profile with its 3 values"),
          std::string::npos)
          << reports_[0];
      // Writes that one of those would refuse or merge.
      store->SetInt("Gems", 120);
      // Refused by the trigger case. The Gems write before it repeats both a type and the value
      // 120, which the two unique cases would refuse.
      store->SetInt("Energy", 120);
      // SQLite turns a bound NaN into a null, which a NOT NULL value column would refuse.
      store->SetFloat("MusicVolume", std::numeric_limits<float>::quiet_NaN());
      // Differs from "Name" only in case, so the NOCASE table would merge the two; "rook" is also
      // not valid JSON, which the expression index would refuse.
      store->SetString("name", "rook");
      store->Flush();
      EXPECT_EQ(store->LastFlushError(), "");
    }
    reports_.clear();
    auto reopened = OpenStore();
    EXPECT_TRUE(reports_.empty()) << reports_[0];
    // Keys sort by byte value, capitals first, so "Name" and "name" are separate entries with the
    // lower-case one last.
    EXPECT_EQ(reopened->Keys(), (std::vector<std::string>{"Currency", "Energy", "Gems",
                                                          "MusicVolume", "Name", "name"}));
    EXPECT_EQ(reopened->GetString("Name"), "7");
    EXPECT_TRUE(std::isnan(reopened->GetFloat("MusicVolume")));
  }
}
