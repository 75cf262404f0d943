/*
 * Keeps accounts, devices, tokens, scores, runs, achievements and save slots in one SQLite file. A
 * method asks Read() or Write() for a connection guard, prepares cached statements on it, binds
 * and steps them, and takes the values out before the guards go. Locals are declared in the order
 * guard, transaction, statement, and this matters: destruction runs backwards, so a statement is
 * reset before an unfinished transaction rolls back and before the connection is handed on. Calls
 * that check a row and then change it, such as PutSlot and TakeLinkCode, do both in one
 * transaction under the write lock.
 */
#include "SqliteStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>

#include "Migrations.h"

namespace {
// The number is stored in the span column and matched by later queries, so the enum's values are
// part of the file format: renumbering them would make old rows answer for another span.
int SpanNumber(Span span) { return static_cast<int>(span); }
// Id 7 gives "Player 7". NewAccount stores this text and CreateAccount returns it without reading
// the row back, so both must go on using this one function.
std::string DisplayNameFor(int64_t id) { return "Player " + std::to_string(id); }
}  // namespace

/// One SQLite handle and the statements prepared on it, kept for its life. Used by one thread at
/// a time (the store hands it out), so SQLite's own per-connection mutex is left off.
class SqliteStore::Connection {
 public:
  Connection(const std::string& label, bool readOnly) : label_(label) {
    int flags = SQLITE_OPEN_NOMUTEX |
                (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    int rc = sqlite3_open_v2(label_.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
      // The message belongs to the handle, so it is copied before the close. The handle can be
      // null when SQLite could not even allocate it; then only the result code has a text.
      std::string why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
      // The destructor does not run for an object whose constructor throws, so the handle is
      // closed by hand. SQLite hands one out even for a failed open, and closing null does
      // nothing.
      sqlite3_close(db_);
      throw std::runtime_error(label_ + ": cannot open: " + why);
    }
    // Another process on the same file (a second instance, a backup) holds the write lock only
    // for a commit.
    sqlite3_busy_timeout(db_, 5000);
  }
  ~Connection() {
    // Statements go before the handle: sqlite3_close refuses to close a connection that still has
    // unfinalized statements and would leave it open.
    for (auto& [sql, s] : statements_) sqlite3_finalize(s);
    sqlite3_close(db_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  /// A prepared statement kept for the connection's life, reset and ready for binding.
  Statement Prepare(const char* sql);
  // Runs every statement in the text, unlike Prepare, which compiles just the first; a migration's
  // SQL may therefore hold several.
  void Exec(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      std::string why = error ? error : sqlite3_errmsg(db_);
      sqlite3_free(error);
      Fail(why);
    }
  }
  /// The first column of the first row `sql` gives, as text.
  std::string Pragma(const char* sql);
  // Rows touched by the last finished INSERT, UPDATE or DELETE on this connection. Read it
  // straight after the statement it is meant for, while the Writer is still held.
  int64_t Changes() const { return sqlite3_changes(db_); }
  int64_t LastInsertId() const { return sqlite3_last_insert_rowid(db_); }
  [[noreturn]] void Fail(const std::string& what) const {
    throw std::runtime_error(label_ + ": " + what);
  }
  sqlite3* Handle() const { return db_; }

 private:
  // A reference, not a copy: the string must outlive the connection. For the pool and the writer
  // it is the store's own label_; for the scratch database in Migrate it is a local declared
  // before it.
  const std::string& label_;
  sqlite3* db_ = nullptr;
  // Keyed by the address of the SQL text, not by its content. Pass string literals only: a buffer
  // that is freed and reused at the same address would find the statement of the earlier text.
  std::map<const char*, sqlite3_stmt*> statements_;
};

/// A cached statement in use: bound by position from 1, reset when it goes out of scope (which
/// also ends the read it was part of).
class SqliteStore::Statement {
 public:
  Statement(const Connection& db, sqlite3_stmt* s) : db_(db), s_(s) {}
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  // A reset alone keeps the bound values, so they are cleared too; otherwise the next user of the
  // cached statement could inherit them, and SQLite would hold on to its copies of large blobs.
  ~Statement() {
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
  }

  // Parameters are filled in call order: index_ starts at 0 and is raised first, so the first Bind
  // goes to parameter 1. Nothing sets it back, so binding anew takes a new Statement from Prepare.
  Statement& Bind(int64_t value) {
    Check(sqlite3_bind_int64(s_, ++index_, value));
    return *this;
  }
  // SQLITE_TRANSIENT has SQLite copy the bytes during the call, so temporaries such as
  // DisplayNameFor(id) may be bound. The size is passed along, so the text needs no terminator.
  Statement& Bind(const std::string& value) {
    Check(sqlite3_bind_text(s_, ++index_, value.data(), static_cast<int>(value.size()),
                            SQLITE_TRANSIENT));
    return *this;
  }
  Statement& Bind(const std::vector<uint8_t>& value) {
    // A zero-length blob must still be a blob, not NULL.
    Check(sqlite3_bind_blob(s_, ++index_,
                            value.empty() ? "" : static_cast<const void*>(value.data()),
                            static_cast<int>(value.size()), SQLITE_TRANSIENT));
    return *this;
  }
  /// True while there is a row.
  bool Step() {
    // Anything but a row or the end throws, including a broken constraint and a lock still held by
    // another process after the busy timeout. False therefore means only that there are no more
    // rows.
    int rc = sqlite3_step(s_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    db_.Fail(sqlite3_errmsg(db_.Handle()));
  }
  void Run() {
    while (Step()) {
    }
  }
  int64_t Int(int column) const { return sqlite3_column_int64(s_, column); }
  // Needed where NULL has a meaning of its own, since Int reads it as 0 and Text as "". Ask before
  // reading the column, because a type conversion may change what SQLite reports as its type.
  bool IsNull(int column) const { return sqlite3_column_type(s_, column) == SQLITE_NULL; }
  std::string Text(int column) const {
    // The text is fetched before its length is asked for: the fetch may convert the value, and
    // sqlite3_column_bytes then counts the bytes of the converted text.
    const auto* p = sqlite3_column_text(s_, column);
    return p ? std::string(reinterpret_cast<const char*>(p),
                           static_cast<size_t>(sqlite3_column_bytes(s_, column)))
             : std::string();
  }
  std::vector<uint8_t> Blob(int column) const {
    const auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(s_, column));
    // SQLite gives a null pointer for a zero-length blob as well as for NULL, so both come out as
    // an empty vector.
    return p ? std::vector<uint8_t>(p, p + sqlite3_column_bytes(s_, column))
             : std::vector<uint8_t>();
  }

 private:
  void Check(int rc) {
    if (rc != SQLITE_OK) db_.Fail(sqlite3_errmsg(db_.Handle()));
  }
  const Connection& db_;
  sqlite3_stmt* s_;
  int index_ = 0;
};

// Compiles the text at its first use on this connection and finds it again afterwards. One text
// has one sqlite3_stmt here, so two live Statements of the same literal would share rows and
// bindings; let the first go before preparing it again.
SqliteStore::Statement SqliteStore::Connection::Prepare(const char* sql) {
  auto it = statements_.find(sql);
  if (it == statements_.end()) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) {
      // Thrown before anything is put in the map, so a text that fails to compile is tried afresh
      // next time.
      Fail(std::string(sqlite3_errmsg(db_)) + " in: " + sql);
    }
    it = statements_.emplace(sql, s).first;
  }
  return Statement(*this, it->second);
}

std::string SqliteStore::Connection::Pragma(const char* sql) {
  Statement s = Prepare(sql);
  return s.Step() ? s.Text(0) : std::string();
}

/// Rolls back unless committed.
class SqliteStore::Transaction {
 public:
  // IMMEDIATE takes SQLite's write lock at the start, waiting up to the busy timeout. A plain
  // BEGIN would take it at the first write, which can fail if another process has committed since
  // this transaction's first read.
  explicit Transaction(Connection& db) : db_(db) { db_.Exec("BEGIN IMMEDIATE"); }
  ~Transaction() {
    // Goes round Exec because that throws, which a destructor must not do, least of all while
    // another exception is already unwinding.
    if (!done_) sqlite3_exec(db_.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
  }
  void Commit() {
    db_.Exec("COMMIT");
    // Set only after COMMIT has succeeded: if it throws, done_ stays false and the destructor
    // rolls back.
    done_ = true;
  }

 private:
  Connection& db_;
  bool done_ = false;
};

/// A read connection lent from the pool.
class SqliteStore::Reader {
 public:
  Reader(SqliteStore& store, std::unique_ptr<Connection> db) : store_(store), db_(std::move(db)) {}
  ~Reader() { store_.GiveBack(std::move(db_)); }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;
  // Use it only while the Reader lives; a Statement made through it must be gone first, or the
  // next borrower would get a connection with a read still open.
  Connection* operator->() const { return db_.get(); }

 private:
  SqliteStore& store_;
  std::unique_ptr<Connection> db_;
};

/// The writing connection, under the store's write lock. When it goes, the lock is let go first
/// and then the log is synced past whatever was committed through it, so that the next write
/// commits while this one waits for the disk and one sync serves every write waiting for it.
class SqliteStore::Writer {
 public:
  explicit Writer(SqliteStore& store) : store_(store), lock_(store.writeMutex_) {}
  ~Writer() {
    // Counted while the write lock is still held, so the numbers follow the order of the commits.
    // A call that changed nothing is counted too: one that finds its request already recorded
    // still returns only after the earlier commit is on disk.
    const uint64_t commit = store_.Committed();
    lock_.unlock();
    store_.SyncPast(commit);
  }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;
  Connection* operator->() const { return store_.writer_.get(); }
  Connection& operator*() const { return *store_.writer_; }

 private:
  SqliteStore& store_;
  std::unique_lock<std::mutex> lock_;
};

// The writing connection comes first because the read-only ones can neither create the file nor
// switch its journal mode. A reader count of 0 or less becomes 1, as Read() would otherwise wait
// for ever once no connection is idle.
SqliteStore::SqliteStore(const std::filesystem::path& file, int readers)
    : label_(file.string()), readers_(std::max(1, readers)) {
  writer_ = std::make_unique<Connection>(label_, false);
  // Reads beside the writer need the write-ahead log; without it (a file system without shared
  // memory) every read would wait for each commit, so the store is not opened at all.
  std::string mode = writer_->Pragma("PRAGMA journal_mode=WAL");
  if (mode != "wal") {
    throw std::runtime_error(label_ + ": cannot use a write-ahead log (journal mode \"" + mode +
                             "\")");
  }
  // NORMAL: SQLite syncs the log only around checkpoints; each write is synced by SyncPast
  // before its call returns, one sync for all the writes that wait at once.
  writer_->Exec("PRAGMA synchronous=NORMAL");
  writer_->Exec("PRAGMA foreign_keys=ON");
  Migrate(*writer_);
  // The first reader now, so that a file readers cannot open fails here, not at a request.
  GiveBack(std::make_unique<Connection>(label_, true));
  // The reader above did not come through Read(), which does the counting, so it is entered by
  // hand.
  open_ = 1;
}

SqliteStore::~SqliteStore() {
  // The members go after this body, in reverse order of declaration: the idle readers close before
  // the writing connection, and label_, which they all refer to, goes last.
  if (logFd_ >= 0) close(logFd_);
}

uint64_t SqliteStore::Committed() {
  std::lock_guard lock(syncMutex_);
  return ++commits_;
}

void SqliteStore::SyncPast(uint64_t commit) {
  std::unique_lock lock(syncMutex_);
  // Say commits 5, 6 and 7 are waiting. The writer of 5 starts a sync with upTo = 5 before the
  // other two are counted; they wait, and when synced_ becomes 5 one of them syncs with upTo = 7,
  // so the other finds synced_ >= commit and returns. The loop also covers a wake-up that brings
  // too little.
  while (synced_ < commit) {
    if (syncing_) {
      syncDone_.wait(lock);
      continue;
    }
    // Every commit counted so far has reached the log file: this sync covers them all.
    syncing_ = true;
    // Taken before the sync starts: a commit counted while the disk is working may not be covered
    // and must wait for the next one.
    const uint64_t upTo = commits_;
    // The mutex is free during the sync so that later writers can count their commits and join the
    // wait; syncing_ keeps them from starting a second sync.
    lock.unlock();
    const std::string failure = SyncLog();
    lock.lock();
    syncing_ = false;
    if (!failure.empty()) {
      // After a failed sync what the disk holds is unknown, and a retry may report success over
      // lost pages: stop rather than acknowledge writes that may not be kept. Opening the file
      // again recovers every commit the log holds.
      std::fprintf(stderr, "roadgunner-server: %s: cannot sync the write-ahead log: %s\n",
                   label_.c_str(), failure.c_str());
      std::abort();
    }
    synced_ = std::max(synced_, upTo);
    syncDone_.notify_all();
  }
}

std::string SqliteStore::SyncLog() {
  // Opened at the first sync and kept. logFd_ needs no mutex because SyncPast lets one thread at a
  // time in here. The writing connection stays open as long as the store, so SQLite does not
  // delete the log and the descriptor stays on the file in use.
  if (logFd_ < 0) {
    const std::string log = label_ + "-wal";
    logFd_ = open(log.c_str(), O_RDWR | O_CLOEXEC);
    if (logFd_ < 0) return log + ": " + std::strerror(errno);
    // The log's name in its folder must be on disk too.
    const std::string folder = std::filesystem::path(label_).parent_path().string();
    // A bare file name such as "game.db" has an empty parent path, which stands for the current
    // directory.
    const int dir = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = dir >= 0 && fsync(dir) == 0;
    // Saved now, since the close below may overwrite errno.
    const int error = errno;
    if (dir >= 0) close(dir);
    if (!synced) return folder + ": " + std::strerror(error);
  }
  if (fdatasync(logFd_) != 0) return std::strerror(errno);
  return "";
}

SqliteStore::Reader SqliteStore::Read() {
  std::unique_lock lock(poolMutex_);
  // open_ counts connections lent and idle alike. With readers_ = 8, the ninth read at once waits
  // here until GiveBack, or a failed opening that gives up its place, wakes it.
  freed_.wait(lock, [&] { return !idle_.empty() || open_ < readers_; });
  if (!idle_.empty()) {
    std::unique_ptr<Connection> db = std::move(idle_.back());
    idle_.pop_back();
    return Reader(*this, std::move(db));
  }
  // The place is claimed before the lock is let go, so that other callers cannot pass the limit
  // while this one opens the file without holding them up.
  ++open_;
  lock.unlock();
  try {
    return Reader(*this, std::make_unique<Connection>(label_, true));
  } catch (...) {
    lock.lock();
    // The claimed place is given back and one waiter woken; otherwise each failed opening would
    // shrink the pool for good.
    --open_;
    freed_.notify_one();
    throw;
  }
}

void SqliteStore::GiveBack(std::unique_ptr<Connection> db) {
  {
    std::lock_guard lock(poolMutex_);
    idle_.push_back(std::move(db));
  }
  freed_.notify_one();
}

SqliteStore::Writer SqliteStore::Write() { return Writer(*this); }

int SqliteStore::SchemaVersion() {
  Reader db = Read();
  Statement s = db->Prepare("SELECT coalesce(max(version), 0) FROM schema_migrations");
  // An aggregate without GROUP BY gives exactly one row, so the result of Step needs no check;
  // coalesce turns the NULL of an empty table into 0.
  s.Step();
  return static_cast<int>(s.Int(0));
}

// Brings the file up to the last entry of AllMigrations, which must be in ascending order. With
// the file at 2 and the list ending at 4, it runs 3 and 4. A file at 5 is refused, since this code
// cannot know what 5 changed.
void SqliteStore::Migrate(Connection& db) {
  db.Exec(
      "CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, name TEXT NOT "
      "NULL, applied_at INTEGER NOT NULL)");
  int current = 0;
  {
    // The block ends this read before the migrations start changing the schema.
    Statement s = db.Prepare("SELECT coalesce(max(version), 0) FROM schema_migrations");
    s.Step();
    current = static_cast<int>(s.Int(0));
  }
  const auto& all = AllMigrations();
  int known = all.empty() ? 0 : all.back().Version;
  if (current > known) {
    db.Fail("schema version " + std::to_string(current) + " is newer than this server's (" +
            std::to_string(known) + "); run a newer server");
  }
  for (const Migration& m : all) {
    if (m.Version <= current) continue;
    // The change and its row in schema_migrations commit together, so a failure leaves the file at
    // the last finished version and the next opening carries on from there.
    Transaction t(db);
    db.Exec(m.Sql);
    db.Prepare(
          "INSERT INTO schema_migrations (version, name, applied_at) VALUES (?, ?, "
          "strftime('%s','now') * 1000)")
        .Bind(m.Version)
        .Bind(m.Name)
        .Run();
    t.Commit();
  }
  // A file of this version with a table or column gone (dropped by hand, another tool's file)
  // would fail request after request: refused here instead, by name. Tables, columns, indexes
  // and triggers of the operator's own are left alone.
  const std::string memory = ":memory:";
  // A scratch database built by the same migrations shows what the file should hold, so no
  // separate list of columns has to be kept up to date.
  Connection made(memory, false);
  for (const Migration& m : all) made.Exec(m.Sql);
  const auto columns = [](Connection& of) {
    std::map<std::string, std::set<std::string>> out;
    Statement s = of.Prepare(
        "SELECT m.name, c.name FROM sqlite_master AS m, pragma_table_info(m.name) AS c "
        "WHERE m.type = 'table'");
    while (s.Step()) out[s.Text(0)].insert(s.Text(1));
    return out;
  };
  const auto have = columns(db);
  // Only the names of tables and columns are compared, not types or indexes, and what the file has
  // beyond them is not looked at.
  for (const auto& [table, wanted] : columns(made)) {
    const auto found = have.find(table);
    if (found == have.end()) db.Fail("no table " + table + "; not a store of this server");
    for (const std::string& column : wanted)
      if (!found->second.count(column))
        db.Fail("table " + table + " has no column " + column + "; not a store of this server");
  }
}

std::optional<Store::Device> SqliteStore::FindDevice(const std::string& deviceId) {
  Reader db = Read();
  Statement s = db->Prepare("SELECT account_id, secret_hash FROM devices WHERE device_id = ?");
  s.Bind(deviceId);
  if (!s.Step()) return std::nullopt;
  return Device{s.Int(0), s.Text(1)};
}

// The name contains the id, which exists only after the insert, so the row starts with an empty
// name and is updated. Call it inside a transaction, as CreateAccount and SeedScores do, so that
// no nameless account is ever committed.
int64_t SqliteStore::NewAccount(Connection& db, int64_t now) {
  Statement s = db.Prepare("INSERT INTO accounts (display_name, created_at) VALUES ('', ?)");
  s.Bind(now).Run();
  int64_t id = db.LastInsertId();
  db.Prepare("UPDATE accounts SET display_name = ? WHERE id = ?")
      .Bind(DisplayNameFor(id))
      .Bind(id)
      .Run();
  return id;
}

Store::Account SqliteStore::CreateAccount(const std::string& deviceId,
                                          const std::string& secretHash, int64_t now) {
  Writer db = Write();
  // If the device cannot be inserted, the rollback takes the new account with it, so no account is
  // left without a device.
  Transaction t(*db);
  int64_t id = NewAccount(*db, now);
  db->Prepare(
        "INSERT INTO devices (device_id, account_id, secret_hash, created_at) VALUES (?, ?, ?, ?)")
      .Bind(deviceId)
      .Bind(id)
      .Bind(secretHash)
      .Bind(now)
      .Run();
  t.Commit();
  return Account{id, DisplayNameFor(id)};
}

void SqliteStore::AddDevice(int64_t accountId, const std::string& deviceId,
                            const std::string& secretHash, int64_t now) {
  // A single statement is a transaction of its own in SQLite, so none is opened here; the Writer's
  // end still waits for the sync.
  Writer db = Write();
  db->Prepare(
        "INSERT INTO devices (device_id, account_id, secret_hash, created_at) VALUES (?, ?, ?, ?)")
      .Bind(deviceId)
      .Bind(accountId)
      .Bind(secretHash)
      .Bind(now)
      .Run();
}

void SqliteStore::PutToken(const Token& token) {
  Writer db = Write();
  db->Prepare(
        "INSERT INTO tokens (hash, kind, account_id, family, expires_at, spent) VALUES (?, ?, ?, "
        "?, ?, ?)")
      .Bind(token.Hash)
      .Bind(static_cast<int64_t>(token.Kind))
      .Bind(token.AccountId)
      .Bind(token.Family)
      .Bind(token.ExpiresAt)
      .Bind(token.Spent ? 1 : 0)
      .Run();
}

std::optional<Store::Token> SqliteStore::FindToken(const std::string& hash) {
  Reader db = Read();
  Statement s =
      db->Prepare("SELECT kind, account_id, family, expires_at, spent FROM tokens WHERE hash = ?");
  s.Bind(hash);
  if (!s.Step()) return std::nullopt;
  return Token{hash,         static_cast<TokenKind>(s.Int(0)), s.Int(1), s.Text(2), s.Int(3),
               s.Int(4) != 0};
}

// The test and the change are one UPDATE, so of two callers with the same token one gets true and
// the other false. An unknown hash gives false as well.
bool SqliteStore::SpendToken(const std::string& hash) {
  Writer db = Write();
  db->Prepare("UPDATE tokens SET spent = 1 WHERE hash = ? AND spent = 0").Bind(hash).Run();
  return db->Changes() == 1;
}

void SqliteStore::RevokeFamily(const std::string& family) {
  Writer db = Write();
  db->Prepare("DELETE FROM tokens WHERE family = ?").Bind(family).Run();
}

// An entry still counts in the very millisecond it expires: with expires_at 1000 it stays at now =
// 1000 and goes at 1001. FindAnswer and TakeLinkCode draw the line at the same point.
void SqliteStore::DropExpiredTokens(int64_t now) {
  Writer db = Write();
  db->Prepare("DELETE FROM tokens WHERE expires_at < ?").Bind(now).Run();
  db->Prepare("DELETE FROM link_codes WHERE expires_at < ?").Bind(now).Run();
  db->Prepare("DELETE FROM kept_answers WHERE expires_at < ?").Bind(now).Run();
}

std::optional<Store::KeptAnswer> SqliteStore::FindAnswer(int64_t accountId, const std::string& key,
                                                         int64_t now) {
  Reader db = Read();
  Statement s = db->Prepare(
      "SELECT fingerprint, status, headers, body, expires_at FROM kept_answers WHERE account_id = "
      "? AND request_key = ? AND expires_at >= ?");
  s.Bind(accountId).Bind(key).Bind(now);
  if (!s.Step()) return std::nullopt;
  return KeptAnswer{accountId, key,       s.Text(0), static_cast<int>(s.Int(1)),
                    s.Text(2), s.Text(3), s.Int(4)};
}

void SqliteStore::KeepAnswer(const KeptAnswer& answer) {
  Writer db = Write();
  Keep(*db, answer);
}

// Takes the connection instead of a Writer so that PutSlot can call it within its own transaction;
// KeepAnswer there would lock writeMutex_ a second time. On a conflict the answer already kept
// stands.
void SqliteStore::Keep(Connection& db, const KeptAnswer& answer) {
  db.Prepare(
        "INSERT INTO kept_answers (account_id, request_key, fingerprint, status, headers, body, "
        "expires_at) VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT DO NOTHING")
      .Bind(answer.AccountId)
      .Bind(answer.Key)
      .Bind(answer.Fingerprint)
      .Bind(int64_t{answer.Status})
      .Bind(answer.Headers)
      .Bind(answer.Body)
      .Bind(answer.ExpiresAt)
      .Run();
}

void SqliteStore::PutLinkCode(const std::string& hash, int64_t accountId, int64_t expiresAt) {
  Writer db = Write();
  db->Prepare("INSERT OR REPLACE INTO link_codes (hash, account_id, expires_at) VALUES (?, ?, ?)")
      .Bind(hash)
      .Bind(accountId)
      .Bind(expiresAt)
      .Run();
}

// The code is deleted even when it has expired, so it can be tried once. An unknown and an expired
// code both give nullopt.
std::optional<int64_t> SqliteStore::TakeLinkCode(const std::string& hash, int64_t now) {
  Writer db = Write();
  Transaction t(*db);
  std::optional<int64_t> account;
  {
    Statement s = db->Prepare("SELECT account_id, expires_at FROM link_codes WHERE hash = ?");
    s.Bind(hash);
    if (s.Step() && s.Int(1) >= now) account = s.Int(0);
  }
  db->Prepare("DELETE FROM link_codes WHERE hash = ?").Bind(hash).Run();
  t.Commit();
  return account;
}

// True the first time an account uses this request id: an ignored insert changes 0 rows. It must
// share the transaction of the work it guards, so that an id is remembered only if that work is
// kept. Score reports and achievement progress share the table, so an id used for one counts as
// used for the other.
bool SqliteStore::RememberRequest(Connection& db, int64_t accountId, const std::string& requestId,
                                  int64_t now) {
  db.Prepare("INSERT OR IGNORE INTO requests (account_id, request_id, created_at) VALUES (?, ?, ?)")
      .Bind(accountId)
      .Bind(requestId)
      .Bind(now)
      .Run();
  return db.Changes() == 1;
}

// False means the request was seen before and nothing was changed. True means the report was
// recorded, even if it beat no best score.
bool SqliteStore::ReportScore(const ScoreReport& report) {
  Writer db = Write();
  Transaction t(*db);
  if (!RememberRequest(*db, report.AccountId, report.RequestId, report.Now)) return false;
  db->Prepare(
        "INSERT INTO score_reports (account_id, board, request_id, score, reported_at) VALUES (?, "
        "?, "
        "?, ?, ?)")
      .Bind(report.AccountId)
      .Bind(report.Board)
      .Bind(report.RequestId)
      .Bind(report.Value)
      .Bind(report.Now)
      .Run();
  for (const auto& [span, start] : report.Periods) {
    // Only a strictly higher score replaces a best, and its time and run id move with it. Against
    // a best of 900, reports of 850 and 900 change nothing, so a tie keeps the earlier time; 950
    // replaces all three values.
    db->Prepare(
          "INSERT INTO best_scores (board, span, period_start, account_id, score, submitted_at, "
          "run_id) VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT (board, span, period_start, "
          "account_id) "
          "DO UPDATE SET score = excluded.score, submitted_at = excluded.submitted_at, run_id = "
          "excluded.run_id WHERE excluded.score > best_scores.score")
        .Bind(report.Board)
        .Bind(SpanNumber(span))
        .Bind(start)
        .Bind(report.AccountId)
        .Bind(report.Value)
        .Bind(report.Now)
        .Bind(report.RunId)
        .Run();
  }
  t.Commit();
  return true;
}

// Rows are handed over one by one as SQLite finds them, in no promised order. The connection stays
// lent while visit runs, so a visit that reads from this store needs a second one and would wait
// for ever if readers_ is 1.
void SqliteStore::EachScore(const std::string& board, Span span, int64_t periodStart,
                            const std::function<void(const Score&)>& visit) {
  Reader db = Read();
  Statement s = db->Prepare(
      "SELECT account_id, score, submitted_at, run_id FROM best_scores WHERE board = ? AND span = "
      "? AND period_start = ?");
  s.Bind(board).Bind(SpanNumber(span)).Bind(periodStart);
  while (s.Step()) visit(Score{s.Int(0), s.Int(1), s.Int(2), s.Int(3)});
}

void SqliteStore::SeedScores(const std::string& board, int64_t count, int64_t now) {
  Writer db = Write();
  constexpr int64_t kBatch = 50000;
  // A count of 120000 commits 50000, 50000 and 20000 rows; done is advanced by the inner loop. The
  // write lock is held throughout, so other writes wait until the seeding ends.
  for (int64_t done = 0; done < count;) {
    Transaction t(*db);
    for (int64_t end = std::min(count, done + kBatch); done < end; ++done) {
      int64_t id = NewAccount(*db, now);
      // Spread over the last year, so that the periods hold few of them.
      int64_t at = now - (done * 7919) % (365LL * 86400 * 1000);
      // Scores are multiples of 4 from 0 to 999996: done = 3 gives 314187 % 250000 = 64187, times
      // 4 = 256748. 104729 shares no factor with 250000, so the first 250000 scores all differ and
      // then repeat.
      db->Prepare(
            "INSERT INTO best_scores (board, span, period_start, account_id, score, "
            "submitted_at) VALUES (?, 0, 0, ?, ?, ?)")
          .Bind(board)
          .Bind(id)
          .Bind(((done * 104729) % 250000) * 4)
          .Bind(at)
          .Run();
    }
    t.Commit();
  }
}

int64_t SqliteStore::AddRun(const Run& run, bool& fresh) {
  Writer db = Write();
  Transaction t(*db);
  Statement known = db->Prepare("SELECT id FROM runs WHERE account_id = ? AND request_id = ?");
  known.Bind(run.AccountId).Bind(run.RequestId);
  // A repeated request gets the id of the run stored the first time; the new record is dropped and
  // the transaction rolls back with nothing in it.
  if (known.Step()) {
    fresh = false;
    return known.Int(0);
  }
  // No state is given, so the row starts with the schema's default. The record is copied into a
  // byte vector so that the blob form of Bind is chosen.
  db->Prepare(
        "INSERT INTO runs (account_id, board, request_id, score, record, submitted_at) VALUES (?, "
        "?, "
        "?, ?, ?, ?)")
      .Bind(run.AccountId)
      .Bind(run.Board)
      .Bind(run.RequestId)
      .Bind(run.Score)
      .Bind(std::vector<uint8_t>(run.Record.begin(), run.Record.end()))
      .Bind(run.SubmittedAt)
      .Run();
  const int64_t id = db->LastInsertId();
  t.Commit();
  fresh = true;
  return id;
}

namespace {
// Statements are kept by their text's address: each is one literal.
#define RUN_COLUMNS "id, account_id, board, request_id, score, state, reason, submitted_at, done_at"
// The lowest id in state 0 comes first, so runs are taken in the order they were stored.
constexpr const char* kNextRun =
    "SELECT " RUN_COLUMNS ", record FROM runs WHERE state = 0 ORDER BY id LIMIT 1";
constexpr const char* kFindRun = "SELECT " RUN_COLUMNS ", record FROM runs WHERE id = ?";
// Leaves the record out, so that asking for a run's state does not load its bytes.
constexpr const char* kFindRunMeta = "SELECT " RUN_COLUMNS " FROM runs WHERE id = ?";
constexpr const char* kLatestRun = "SELECT " RUN_COLUMNS
                                   " FROM runs WHERE account_id = ? AND board = ? ORDER BY id "
                                   "DESC LIMIT 1";
#undef RUN_COLUMNS
}  // namespace

// Reads by position: the order must match RUN_COLUMNS, from id at 0 to done_at at 8, with the
// record at 9. Pass withRecord only for a statement that selects the record.
Store::Run SqliteStore::RunAt(const Statement& s, bool withRecord) {
  Run run{s.Int(0),  s.Int(1), s.Text(2), s.Text(3), s.Int(4), {}, static_cast<RunState>(s.Int(5)),
          s.Text(6), s.Int(7), s.Int(8)};
  if (withRecord) {
    std::vector<uint8_t> bytes = s.Blob(9);
    run.Record.assign(bytes.begin(), bytes.end());
  }
  return run;
}

// Only looks and claims nothing: the same run comes back until FinishRun moves it out of state 0.
// A run left unfinished by a restart is thus found again, while two callers at once would get the
// same one.
std::optional<Store::Run> SqliteStore::NextQueuedRun() {
  Reader db = Read();
  Statement s = db->Prepare(kNextRun);
  if (!s.Step()) return std::nullopt;
  return RunAt(s, true);
}

// Overwrites whatever state the run had, and an unknown id changes nothing without an error.
void SqliteStore::FinishRun(int64_t id, RunState state, const std::string& reason, int64_t now) {
  Writer db = Write();
  db->Prepare("UPDATE runs SET state = ?, reason = ?, done_at = ? WHERE id = ?")
      .Bind(static_cast<int64_t>(state))
      .Bind(reason)
      .Bind(now)
      .Bind(id)
      .Run();
}

std::optional<Store::Run> SqliteStore::FindRun(int64_t id, bool withRecord) {
  Reader db = Read();
  Statement s = db->Prepare(withRecord ? kFindRun : kFindRunMeta);
  s.Bind(id);
  if (!s.Step()) return std::nullopt;
  return RunAt(s, withRecord);
}

std::optional<Store::Run> SqliteStore::LatestRun(int64_t accountId, const std::string& board) {
  Reader db = Read();
  Statement s = db->Prepare(kLatestRun);
  s.Bind(accountId).Bind(board);
  if (!s.Step()) return std::nullopt;
  return RunAt(s, false);
}

std::unordered_map<int64_t, int64_t> SqliteStore::RunsOf(const std::string& board, Span span,
                                                         int64_t periodStart,
                                                         const std::vector<int64_t>& accounts) {
  Reader db = Read();
  // Accounts 3 and 8 become "[3,8]"; no accounts become "[]", which matches no row. Accounts
  // without a score, or whose score has run id 0, are absent from the result.
  std::string list = "[";
  for (int64_t a : accounts) {
    if (list.size() > 1) list += ',';
    list += std::to_string(a);
  }
  list += "]";
  // One statement for any number of accounts: they come as a JSON array.
  Statement s = db->Prepare(
      "SELECT account_id, run_id FROM best_scores WHERE board = ? AND span = ? AND period_start = "
      "? AND run_id != 0 AND account_id IN (SELECT value FROM json_each(?))");
  s.Bind(board).Bind(SpanNumber(span)).Bind(periodStart).Bind(list);
  std::unordered_map<int64_t, int64_t> out;
  while (s.Step()) out[s.Int(0)] = s.Int(1);
  return out;
}

std::vector<Store::Achievement> SqliteStore::Achievements(int64_t accountId) {
  Reader db = Read();
  Statement s = db->Prepare(
      "SELECT achievement_id, progress, unlocked_at FROM achievements WHERE account_id = ?");
  s.Bind(accountId);
  std::vector<Achievement> out;
  while (s.Step()) {
    Achievement a{s.Text(0), static_cast<int>(s.Int(1)), std::nullopt};
    // NULL marks an achievement not yet unlocked; read as a number it would look like an unlock at
    // time 0.
    if (!s.IsNull(2)) a.UnlockedAt = s.Int(2);
    out.push_back(std::move(a));
  }
  return out;
}

Store::Achievement SqliteStore::ReportProgress(int64_t accountId, const std::string& id,
                                               int progress, const std::string& requestId,
                                               int64_t now) {
  Writer db = Write();
  Transaction t(*db);
  if (RememberRequest(*db, accountId, requestId, now)) {
    // Progress never falls and the first unlock time stays. Reports of 60, then 100 at time 5000,
    // then 40 leave 100 and 5000: the CASE gives NULL below 100, and coalesce prefers the time
    // already stored. Progress is bound twice, once as the value and once for the CASE.
    db->Prepare(
          "INSERT INTO achievements (account_id, achievement_id, progress, unlocked_at) VALUES (?, "
          "?, ?, CASE WHEN ? >= 100 THEN ? END) ON CONFLICT (account_id, achievement_id) DO UPDATE "
          "SET progress = max(progress, excluded.progress), unlocked_at = coalesce(unlocked_at, "
          "excluded.unlocked_at)")
        .Bind(accountId)
        .Bind(id)
        .Bind(static_cast<int64_t>(progress))
        .Bind(static_cast<int64_t>(progress))
        .Bind(now)
        .Run();
  }
  // A repeated request skips the update but still gets the stored state. The read is in the same
  // transaction, so it shows the merged row and not just what was reported.
  Achievement a{id, 0, std::nullopt};
  {
    Statement s = db->Prepare(
        "SELECT progress, unlocked_at FROM achievements WHERE account_id = ? AND achievement_id = "
        "?");
    s.Bind(accountId).Bind(id);
    if (s.Step()) {
      a.Progress = static_cast<int>(s.Int(0));
      if (!s.IsNull(1)) a.UnlockedAt = s.Int(1);
    }
  }
  t.Commit();
  return a;
}

// The order SlotMeta is filled in, shared by three queries. A macro lets the compiler join it into
// one literal, whose fixed address Prepare needs; length(data) gives the size without returning
// the data.
#define SLOT_COLUMNS "name, version, played_time_ms, description, length(data), updated_at"

// Gives each slot name once, at its highest version: with versions 3 to 5 of a slot stored, only 5
// passes the subquery.
std::vector<Store::SlotMeta> SqliteStore::Slots(int64_t accountId) {
  Reader db = Read();
  Statement s =
      db->Prepare("SELECT " SLOT_COLUMNS
                  " FROM slot_versions v WHERE account_id = ? AND version = (SELECT "
                  "max(version) FROM slot_versions w WHERE w.account_id = v.account_id AND "
                  "w.name = v.name) ORDER BY name");
  s.Bind(accountId);
  std::vector<SlotMeta> out;
  while (s.Step()) out.push_back({s.Text(0), s.Int(1), s.Int(2), s.Text(3), s.Int(4), s.Int(5)});
  return out;
}

std::vector<Store::SlotMeta> SqliteStore::SlotVersions(int64_t accountId, const std::string& name) {
  Reader db = Read();
  Statement s =
      db->Prepare("SELECT " SLOT_COLUMNS
                  " FROM slot_versions WHERE account_id = ? AND name = ? ORDER BY version "
                  "DESC");
  s.Bind(accountId).Bind(name);
  std::vector<SlotMeta> out;
  while (s.Step()) out.push_back({s.Text(0), s.Int(1), s.Int(2), s.Text(3), s.Int(4), s.Int(5)});
  return out;
}

std::optional<Store::SlotMeta> SqliteStore::FindSlot(int64_t accountId, const std::string& name) {
  Reader db = Read();
  Statement s =
      db->Prepare("SELECT " SLOT_COLUMNS
                  " FROM slot_versions WHERE account_id = ? AND name = ? ORDER BY version "
                  "DESC LIMIT 1");
  s.Bind(accountId).Bind(name);
  if (!s.Step()) return std::nullopt;
  return SlotMeta{s.Text(0), s.Int(1), s.Int(2), s.Text(3), s.Int(4), s.Int(5)};
}

std::optional<std::vector<uint8_t>> SqliteStore::SlotData(int64_t accountId,
                                                          const std::string& name,
                                                          std::optional<int64_t> version) {
  Reader db = Read();
  Statement s = db->Prepare(
      "SELECT data FROM slot_versions WHERE account_id = ? AND name = ? AND (? = 0 OR version = ?) "
      "ORDER BY version DESC LIMIT 1");
  // No version becomes 0, which switches the version test off so that the newest row wins. PutSlot
  // numbers from 1, so 0 cannot be a real version. It is bound twice, once for each question mark
  // in the test.
  int64_t v = version.value_or(0);
  s.Bind(accountId).Bind(name).Bind(v).Bind(v);
  if (!s.Step()) return std::nullopt;
  return s.Blob(0);
}

// Writes only if the caller has seen the newest version: expected must equal it, or be 0 for a
// slot that does not exist yet. Otherwise it returns nullopt, and neither the data nor the answer
// is stored.
std::optional<Store::SlotMeta> SqliteStore::PutSlot(int64_t accountId, const std::string& name,
                                                    int64_t expected, const SlotWrite& write,
                                                    int keep) {
  Writer db = Write();
  Transaction t(*db);
  int64_t current = 0;
  {
    Statement s = db->Prepare(
        "SELECT coalesce(max(version), 0) FROM slot_versions WHERE account_id = ? AND name = ?");
    s.Bind(accountId).Bind(name);
    s.Step();
    current = s.Int(0);
  }
  if (current != expected) return std::nullopt;
  int64_t version = current + 1;
  db->Prepare(
        "INSERT INTO slot_versions (account_id, name, version, data, played_time_ms, "
        "description, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?)")
      .Bind(accountId)
      .Bind(name)
      .Bind(version)
      .Bind(write.Data)
      .Bind(write.PlayedTimeMs)
      .Bind(write.Description)
      .Bind(write.Now)
      .Run();
  // With keep = 5, writing version 8 deletes versions up to 3 and leaves 4 to 8. keep must be at
  // least 1: with 0 the version just written would go too, and the numbering would start again.
  db->Prepare("DELETE FROM slot_versions WHERE account_id = ? AND name = ? AND version <= ?")
      .Bind(accountId)
      .Bind(name)
      .Bind(version - keep)
      .Run();
  // Stored in the same transaction as the version, so a kept answer never speaks of a write that
  // was rolled back, nor is the write kept without its answer.
  if (write.Answer) Keep(*db, *write.Answer);
  t.Commit();
  return SlotMeta{name,
                  version,
                  write.PlayedTimeMs,
                  write.Description,
                  static_cast<int64_t>(write.Data.size()),
                  write.Now};
}
