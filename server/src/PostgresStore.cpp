/*
 * Keeps the server's data in PostgreSQL through libpq. A method borrows a connection with Take and
 * runs statements on it; the Lease gives it back at the end of its scope, rolling back a
 * transaction still open. Failed statements go through Connection::Check, which throws
 * StoreUnavailable where a retry may help and runtime_error otherwise. Writes that belong together
 * are mostly one SQL statement with several WITH parts, so they commit as one without an explicit
 * transaction. The constructor checks or upgrades the schema before the store can be used.
 */
#include "PostgresStore.h"

#include <libpq-fe.h>

#include <chrono>
#include <stdexcept>
#include <unordered_map>

#include "Migrations.h"
#include "StoreUnavailable.h"

namespace {
int64_t SpanNumber(Span span) { return static_cast<int64_t>(span); }

/// One bound value: text, or bytes sent as they are.
struct Param {
  // The constructors are implicit so that a parameter list can mix numbers, strings and bytes.
  // Numbers travel as decimal text, which the server converts.
  Param(int64_t v) : Text(std::to_string(v)) {}
  Param(const std::string& v) : Text(v) {}
  Param(const std::vector<uint8_t>& v) : Text(v.begin(), v.end()), Binary(true) {}
  std::string Text;
  bool Binary = false;
};

/// SQLSTATEs after which the same request may well succeed: the connection or the server went
/// away, the server is starting or stopping, the statement ran out of time, too many clients, or
/// the transaction lost a race.
bool Transient(const std::string& state) {
  return state.rfind("08", 0) == 0 || state == "57P01" || state == "57P02" || state == "57P03" ||
         state == "57014" || state == "53300" || state == "40001" || state == "40P01";
}

/// A query's answer, freed when it goes.
class Rows {
 public:
  explicit Rows(PGresult* r) : r_(r, &PQclear) {}
  int Count() const { return PQntuples(r_.get()); }
  int64_t Affected() const {
    // PQcmdTuples gives an empty string for commands that count no rows; that reads as 0.
    const char* n = PQcmdTuples(r_.get());
    return n && *n ? std::stoll(n) : 0;
  }
  bool IsNull(int row, int col) const { return PQgetisnull(r_.get(), row, col) != 0; }
  // Parses the text format, so it is not for results fetched as binary. NULL reads as an empty
  // string, on which stoll throws: check IsNull first or coalesce in the query.
  int64_t Int(int row, int col) const { return std::stoll(PQgetvalue(r_.get(), row, col)); }
  bool Bool(int row, int col) const { return PQgetvalue(r_.get(), row, col)[0] == 't'; }
  std::string Text(int row, int col) const {
    return std::string(PQgetvalue(r_.get(), row, col),
                       static_cast<size_t>(PQgetlength(r_.get(), row, col)));
  }
  // Gives the raw bytes only for a result asked for in binary; in text format a bytea comes
  // escaped.
  std::vector<uint8_t> Bytes(int row, int col) const {
    const auto* p = reinterpret_cast<const uint8_t*>(PQgetvalue(r_.get(), row, col));
    return std::vector<uint8_t>(p, p + PQgetlength(r_.get(), row, col));
  }

 private:
  std::unique_ptr<PGresult, decltype(&PQclear)> r_;
};

// Reads by position, so it depends on the column order in SLOT_COLUMNS.
Store::SlotMeta SlotAt(const Rows& rows, int row) {
  return {rows.Text(row, 0), rows.Int(row, 1), rows.Int(row, 2),
          rows.Text(row, 3), rows.Int(row, 4), rows.Int(row, 5)};
}
}  // namespace

/// One session with the server, with the statements it has prepared.
class PostgresStore::Connection {
 public:
  explicit Connection(const Settings& settings) {
    std::string timeout = std::to_string(settings.ConnectTimeoutSeconds);
    std::string options = "-c statement_timeout=" + std::to_string(settings.StatementTimeoutMs);
    // dbname comes first and is expanded as a connection string, so the keys after it win over the
    // same keys in Url.
    const char* keys[] = {"dbname", "connect_timeout", "options", "application_name", nullptr};
    const char* values[] = {settings.Url.c_str(), timeout.c_str(), options.c_str(),
                            "roadgunner-server", nullptr};
    conn_ = PQconnectdbParams(keys, values, 1);
    if (PQstatus(conn_) != CONNECTION_OK) {
      std::string why = conn_ ? PQerrorMessage(conn_) : "out of memory";
      // The destructor does not run when the constructor throws, so the handle is freed here,
      // after its message has been copied.
      PQfinish(conn_);
      conn_ = nullptr;
      while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
      throw StoreUnavailable("PostgreSQL: cannot connect: " + why);
    }
  }
  ~Connection() { PQfinish(conn_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // PQstatus sends nothing and tells what the last operation found: a connection lost while idle
  // still looks good until its next use.
  bool Broken() const { return PQstatus(conn_) != CONNECTION_OK; }
  bool InTransaction() const { return PQtransactionStatus(conn_) != PQTRANS_IDLE; }

  /// Runs a statement of the code's own (prepared once per connection) with `params` bound.
  Rows Run(const char* sql, const std::vector<Param>& params = {}, bool binaryResult = false) {
    // Looked up by the pointer, not the text, so sql must be a literal or another constant that
    // outlives the connection; a reused buffer could find the wrong statement.
    auto it = prepared_.find(sql);
    if (it == prepared_.end()) {
      std::string name = "s" + std::to_string(prepared_.size());
      // No parameter types are given, so the server infers them, helped by the casts in the
      // queries. If this throws, the map has not grown and the name is used again.
      Check(PQprepare(conn_, name.c_str(), sql, 0, nullptr), sql);
      it = prepared_.emplace(sql, name).first;
    }
    std::vector<const char*> values;
    std::vector<int> lengths, formats;
    // The pointers lead into the strings of params, which outlive the call; std::string supplies
    // the closing zero byte that the text format needs.
    for (const Param& p : params) {
      values.push_back(p.Text.data());
      lengths.push_back(static_cast<int>(p.Text.size()));
      formats.push_back(p.Binary ? 1 : 0);
    }
    return Check(
        PQexecPrepared(conn_, it->second.c_str(), static_cast<int>(params.size()), values.data(),
                       lengths.data(), formats.data(), binaryResult ? 1 : 0),
        sql);
  }
  /// Runs statements that bind nothing (schema steps, transaction control).
  void Exec(const std::string& sql) { Check(PQexec(conn_, sql.c_str()), sql.c_str()); }
  /// Ends an open transaction, failed or not, without throwing.
  void Abandon() {
    // Skipped on a broken connection: the server rolls back by itself when a session ends.
    if (!Broken() && InTransaction()) PQclear(PQexec(conn_, "ROLLBACK"));
  }

 private:
  // Returns a good result and throws for the rest. Taking ownership first frees the result on each
  // way out. A null result counts as a fatal error, with the message taken from the connection.
  Rows Check(PGresult* result, const char* sql) {
    Rows rows(result);
    ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return rows;
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    std::string why = result ? PQresultErrorMessage(result) : PQerrorMessage(conn_);
    if (why.empty()) why = PQerrorMessage(conn_);
    while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
    // The connection is checked as well as the SQLSTATE because errors raised by libpq itself,
    // such as a lost socket, carry no state.
    if (Broken() || Transient(state ? state : "")) {
      throw StoreUnavailable("PostgreSQL: " + why);
    }
    std::string statement(sql);
    if (statement.size() > 80) statement = statement.substr(0, 80) + "...";
    throw std::runtime_error("PostgreSQL: " + why + " in: " + statement);
  }

  PGconn* conn_ = nullptr;
  std::unordered_map<const char*, std::string> prepared_;
};

/// A connection borrowed from the pool for one call; it goes back when the lease ends.
class PostgresStore::Lease {
 public:
  Lease(PostgresStore& store, std::unique_ptr<Connection> c) : store_(&store), c_(std::move(c)) {}
  Lease(Lease&& other) noexcept = default;
  ~Lease() {
    // A moved-from lease has an empty c_, so the connection goes back just once.
    if (c_) store_->Give(std::move(c_));
  }
  Connection* operator->() { return c_.get(); }

 private:
  PostgresStore* store_;
  std::unique_ptr<Connection> c_;
};

namespace {
/// Rolls back unless committed.
template <class LeaseT>
class Transaction {
 public:
  explicit Transaction(LeaseT& lease) : lease_(lease) { lease_->Exec("BEGIN"); }
  ~Transaction() {
    if (!done_) lease_->Abandon();
  }
  void Commit() {
    // Set before COMMIT: if that throws, the cleaning up falls to Give, which abandons whatever is
    // still open when the lease ends.
    done_ = true;
    lease_->Exec("COMMIT");
  }

 private:
  LeaseT& lease_;
  bool done_ = false;
};
}  // namespace

PostgresStore::PostgresStore(Settings settings) : settings_(std::move(settings)) {
  // With no slot at all, Take could only wait out its timeout and throw.
  if (settings_.PoolSize < 1) settings_.PoolSize = 1;
  try {
    Lease lease = Take();
    Migrate(lease);
  } catch (const StoreUnavailable& e) {
    // At start an unreachable database is reported as a plain runtime_error with the same text.
    throw std::runtime_error(e.what());
  }
}

PostgresStore::~PostgresStore() = default;

// Hands out an idle connection, opens one while fewer than PoolSize exist, or waits for Give until
// the deadline. open_ counts idle, lent and just-opening connections: with PoolSize 4 and four
// lent, a fifth caller waits. Do not call it while holding a lease, since with a pool of one the
// second call could only time out.
PostgresStore::Lease PostgresStore::Take() {
  std::unique_lock lock(mutex_);
  auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(settings_.AcquireTimeoutMs);
  while (idle_.empty() && open_ >= settings_.PoolSize) {
    // The state is checked again after a timeout, so a connection freed right at the deadline is
    // still taken; the loop covers spurious wakeups.
    if (freed_.wait_until(lock, deadline) == std::cv_status::timeout && idle_.empty() &&
        open_ >= settings_.PoolSize) {
      throw StoreUnavailable("PostgreSQL: every connection of the pool is busy");
    }
  }
  if (!idle_.empty()) {
    std::unique_ptr<Connection> c = std::move(idle_.back());
    idle_.pop_back();
    if (!c->Broken()) return Lease(*this, std::move(c));
    --open_;  // lost since its last use: make a new one below
  }
  // The slot is claimed under the lock but the slow connecting happens outside it, so others can
  // use the pool meanwhile and PoolSize still holds.
  ++open_;
  lock.unlock();
  try {
    return Lease(*this, std::make_unique<Connection>(settings_));
  } catch (...) {
    // Gives the claimed slot back and wakes a waiter to try in turn; otherwise each failed attempt
    // would shrink the pool for good.
    std::lock_guard again(mutex_);
    --open_;
    freed_.notify_one();
    throw;
  }
}

void PostgresStore::Give(std::unique_ptr<Connection> connection) {
  // Done before locking, since a ROLLBACK is a round trip. It may also reveal a lost connection,
  // which the check below then sees.
  connection->Abandon();
  std::lock_guard lock(mutex_);
  if (connection->Broken()) {
    --open_;
  } else {
    idle_.push_back(std::move(connection));
  }
  // Needed in both cases: the waiter finds either an idle connection or room to open one.
  freed_.notify_one();
}

int PostgresStore::SchemaVersion() {
  Lease c = Take();
  return static_cast<int>(
      c->Run("SELECT coalesce(max(version), 0) FROM schema_migrations").Int(0, 0));
}

void PostgresStore::Migrate(Lease& c) {
  // Instances starting together take turns; the second finds the work done.
  c->Exec("SELECT pg_advisory_lock(72658301)");
  // Releases the lock on each way out. A Transaction in the loop below has ended by then, so the
  // unlock does not run inside a failed one. Errors are swallowed because this may run while
  // another exception is in flight; if the connection is lost, the server frees the session's lock
  // itself.
  struct Unlock {
    Lease& c;
    ~Unlock() {
      try {
        c->Exec("SELECT pg_advisory_unlock(72658301)");
      } catch (...) {
      }
    }
  } unlock{c};
  const auto& all = PostgresMigrations();
  int known = all.empty() ? 0 : all.back().Version;
  // to_regclass gives NULL for a missing table instead of an error, so a fresh database counts as
  // version 0.
  bool exists = !c->Run("SELECT to_regclass('schema_migrations')").IsNull(0, 0);
  int current = 0;
  if (exists) {
    current = static_cast<int>(
        c->Run("SELECT coalesce(max(version), 0) FROM schema_migrations").Int(0, 0));
  }
  // With migrations known up to 7, a database at 8 is refused, one at 7 is left as it is, and one
  // at 5 gets 6 and 7 if settings_.Migrate allows it.
  if (current > known) {
    throw std::runtime_error("PostgreSQL: schema version " + std::to_string(current) +
                             " is newer than this server's (" + std::to_string(known) +
                             "); run a newer server");
  }
  if (current == known) return;
  if (!settings_.Migrate) {
    throw std::runtime_error("PostgreSQL: the schema is at version " + std::to_string(current) +
                             ", this server needs " + std::to_string(known) +
                             "; run roadgunner-server --migrate as the database's owner");
  }
  try {
    if (!exists) {
      c->Exec(
          "CREATE TABLE schema_migrations (version INTEGER PRIMARY KEY, name TEXT NOT NULL, "
          "applied_at BIGINT NOT NULL)");
    }
    for (const Migration& m : all) {
      if (m.Version <= current) continue;
      // A step and its row in schema_migrations commit together: if 7 fails after 6, the next
      // start finds 6 and goes on with 7.
      Transaction t(c);
      c->Exec(m.Sql);
      c->Run(
          "INSERT INTO schema_migrations (version, name, applied_at) VALUES ($1, $2, "
          "(extract(epoch from now()) * 1000)::bigint)",
          {int64_t{m.Version}, m.Name});
      t.Commit();
    }
  } catch (const StoreUnavailable&) {
    // Passed on unchanged, since the advice added below is about the schema and not about a lost
    // server.
    throw;
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(std::string(e.what()) + "; the schema is at version " +
                             std::to_string(current) + " of " + std::to_string(known) +
                             ": run roadgunner-server --migrate as the database's owner");
  }
}

std::optional<Store::Device> PostgresStore::FindDevice(const std::string& deviceId) {
  Lease c = Take();
  Rows r = c->Run("SELECT account_id, secret_hash FROM devices WHERE device_id = $1", {deviceId});
  if (r.Count() == 0) return std::nullopt;
  return Device{r.Int(0, 0), r.Text(0, 1)};
}

// One statement makes the account and its device, so a failed device insert leaves no account
// behind. The id is drawn from the sequence first because the name contains it: id 42 becomes
// "Player 42".
Store::Account PostgresStore::CreateAccount(const std::string& deviceId,
                                            const std::string& secretHash, int64_t now) {
  Lease c = Take();
  Rows r = c->Run(
      "WITH a AS (INSERT INTO accounts (id, display_name, created_at) SELECT n, 'Player ' || n, "
      "$3::bigint FROM nextval('accounts_id_seq') n RETURNING id, display_name), d AS (INSERT "
      "INTO devices (device_id, account_id, secret_hash, created_at) SELECT $1, id, $2, "
      "$3::bigint FROM a) SELECT id, display_name FROM a",
      {deviceId, secretHash, now});
  return Account{r.Int(0, 0), r.Text(0, 1)};
}

void PostgresStore::AddDevice(int64_t accountId, const std::string& deviceId,
                              const std::string& secretHash, int64_t now) {
  Lease c = Take();
  c->Run(
      "INSERT INTO devices (device_id, account_id, secret_hash, created_at) VALUES ($1, $2, $3, "
      "$4)",
      {deviceId, accountId, secretHash, now});
}

// Kind is stored as its number, and Spent goes as a word that PostgreSQL reads as a boolean.
void PostgresStore::PutToken(const Token& token) {
  Lease c = Take();
  c->Run(
      "INSERT INTO tokens (hash, kind, account_id, family, expires_at, spent) VALUES ($1, $2, $3, "
      "$4, $5, $6)",
      {token.Hash, static_cast<int64_t>(token.Kind), token.AccountId, token.Family, token.ExpiresAt,
       std::string(token.Spent ? "true" : "false")});
}

// Spent and expired tokens are returned too while their rows exist, so the caller must look at
// Spent and ExpiresAt.
std::optional<Store::Token> PostgresStore::FindToken(const std::string& hash) {
  Lease c = Take();
  Rows r = c->Run("SELECT kind, account_id, family, expires_at, spent FROM tokens WHERE hash = $1",
                  {hash});
  if (r.Count() == 0) return std::nullopt;
  return Token{hash,        static_cast<TokenKind>(r.Int(0, 0)),
               r.Int(0, 1), r.Text(0, 2),
               r.Int(0, 3), r.Bool(0, 4)};
}

// True for just one caller: a second update of the row waits for the first, then finds NOT spent
// false and affects nothing. An unknown hash gives false as well.
bool PostgresStore::SpendToken(const std::string& hash) {
  Lease c = Take();
  return c->Run("UPDATE tokens SET spent = true WHERE hash = $1 AND NOT spent", {hash})
             .Affected() == 1;
}

void PostgresStore::RevokeFamily(const std::string& family) {
  Lease c = Take();
  c->Run("DELETE FROM tokens WHERE family = $1", {family});
}

// Three separate commits: a failure midway keeps what was deleted, and the next call does the
// rest. A row whose expires_at equals now stays, in line with FindAnswer and TakeLinkCode, which
// still accept it.
void PostgresStore::DropExpiredTokens(int64_t now) {
  Lease c = Take();
  c->Run("DELETE FROM tokens WHERE expires_at < $1", {now});
  c->Run("DELETE FROM link_codes WHERE expires_at < $1", {now});
  c->Run("DELETE FROM kept_answers WHERE expires_at < $1", {now});
}

// Checks the expiry itself, so an answer that has expired but is not yet dropped is not found.
std::optional<Store::KeptAnswer> PostgresStore::FindAnswer(int64_t accountId,
                                                           const std::string& key, int64_t now) {
  Lease c = Take();
  Rows r = c->Run(
      "SELECT fingerprint, status, headers, body, expires_at FROM kept_answers WHERE account_id = "
      "$1 AND request_key = $2 AND expires_at >= $3",
      {accountId, key, now});
  if (r.Count() == 0) return std::nullopt;
  return KeptAnswer{accountId,    key,          r.Text(0, 0), static_cast<int>(r.Int(0, 1)),
                    r.Text(0, 2), r.Text(0, 3), r.Int(0, 4)};
}

// On a conflict the answer already stored stays, and the new one is dropped without an error.
void PostgresStore::KeepAnswer(const KeptAnswer& answer) {
  Lease c = Take();
  c->Run(
      "INSERT INTO kept_answers (account_id, request_key, fingerprint, status, headers, body, "
      "expires_at) VALUES ($1, $2, $3, $4, $5, $6, $7) ON CONFLICT DO NOTHING",
      {answer.AccountId, answer.Key, answer.Fingerprint, int64_t{answer.Status}, answer.Headers,
       answer.Body, answer.ExpiresAt});
}

// Storing the same hash again moves the code to the new account and expiry.
void PostgresStore::PutLinkCode(const std::string& hash, int64_t accountId, int64_t expiresAt) {
  Lease c = Take();
  c->Run(
      "INSERT INTO link_codes (hash, account_id, expires_at) VALUES ($1, $2, $3) ON CONFLICT "
      "(hash) DO UPDATE SET account_id = EXCLUDED.account_id, expires_at = EXCLUDED.expires_at",
      {hash, accountId, expiresAt});
}

std::optional<int64_t> PostgresStore::TakeLinkCode(const std::string& hash, int64_t now) {
  Lease c = Take();
  // One statement: of two devices racing for one code, one gets the row.
  Rows r =
      c->Run("DELETE FROM link_codes WHERE hash = $1 RETURNING account_id, expires_at", {hash});
  // The row is deleted even when the code had expired, so no code works twice. With expires_at
  // 1000 it is accepted at now = 1000 and refused at 1001.
  if (r.Count() == 0 || r.Int(0, 1) < now) return std::nullopt;
  return r.Int(0, 0);
}

// Returns whether the request id was new. Parts a and b select from r, which is empty for a
// repeated id, so a retry writes nothing and gets false. True does not mean a new best: only a
// strictly higher score replaces one, so a tie keeps the earlier time and run.
bool PostgresStore::ReportScore(const ScoreReport& report) {
  std::string spans = "{", starts = "{";
  for (const auto& [span, start] : report.Periods) {
    // Builds two array literals in step: periods (1, 500) and (2, 900) become "{1,2}" and
    // "{500,900}", which unnest pairs up again by position. A size of 1 is the brace alone, so no
    // comma is due.
    if (spans.size() > 1) spans += ",", starts += ",";
    spans += std::to_string(SpanNumber(span));
    starts += std::to_string(start);
  }
  spans += "}", starts += "}";
  Lease c = Take();
  // One statement, so one round trip and all or nothing: the request id, the audit row and the
  // best of each period.
  Rows r = c->Run(
      "WITH r AS (INSERT INTO requests (account_id, request_id, created_at) VALUES ($1, $2, "
      "$3::bigint) ON CONFLICT DO NOTHING RETURNING 1), "
      "a AS (INSERT INTO score_reports (account_id, board, request_id, score, reported_at) "
      "SELECT $1, $4, $2, $5, $3::bigint FROM r), "
      "b AS (INSERT INTO best_scores (board, span, period_start, account_id, score, submitted_at, "
      "run_id) SELECT $4, p.span, p.start, $1, $5, $3::bigint, $8::bigint FROM r, "
      "unnest($6::smallint[], $7::bigint[]) AS p(span, start) ON CONFLICT (board, span, "
      "period_start, account_id) DO UPDATE SET score = EXCLUDED.score, submitted_at = "
      "EXCLUDED.submitted_at, run_id = EXCLUDED.run_id WHERE EXCLUDED.score > best_scores.score) "
      "SELECT count(*) FROM r",
      {report.AccountId, report.RequestId, report.Now, report.Board, report.Value, spans, starts,
       report.RunId});
  return r.Int(0, 0) == 1;
}

// Pages by account id instead of an offset, so a row inserted between pages does not shift the
// others. Starting after 0 takes ids to be positive. 120,000 scores need four queries: 50,000,
// 50,000, 20,000 and the empty page that ends the loop. The pages are read at different moments,
// not from one snapshot.
void PostgresStore::EachScore(const std::string& board, Span span, int64_t periodStart,
                              const std::function<void(const Score&)>& visit) {
  for (int64_t after = 0;;) {
    std::vector<Score> page;
    {
      // The lease ends before visit is called, so a slow callback holds no connection and may use
      // the store itself.
      Lease c = Take();
      Rows r = c->Run(
          "SELECT account_id, score, submitted_at, run_id FROM best_scores WHERE board = $1 AND "
          "span = $2 AND period_start = $3 AND account_id > $4 ORDER BY account_id LIMIT 50000",
          {board, SpanNumber(span), periodStart, after});
      for (int i = 0; i < r.Count(); ++i)
        page.push_back({r.Int(i, 0), r.Int(i, 1), r.Int(i, 2), r.Int(i, 3)});
    }
    if (page.empty()) return;
    after = page.back().AccountId;
    for (const Score& s : page) visit(s);
  }
}

// Adds count new accounts with a score each, one transaction per batch: 1,200,000 are made as
// 500,000, 500,000 and 200,000. Scores are multiples of 4 up to 999,996; i = 1 gives 104729 * 4 =
// 418,916, submitted 7,919 ms before now. Ids come from the sequence, so seeding again adds
// further accounts.
void PostgresStore::SeedScores(const std::string& board, int64_t count, int64_t now) {
  constexpr int64_t kBatch = 500000;
  Lease c = Take();
  for (int64_t done = 0; done < count; done += kBatch) {
    int64_t end = std::min(count, done + kBatch);
    Transaction t(c);
    // LOCAL ends with the transaction, so the connection returns to the pool with its usual
    // timeout.
    c->Exec("SET LOCAL statement_timeout = 0");
    // The same spread as the embedded store's seeding: over the last year, few in any period.
    c->Run(
        "WITH s AS (SELECT i, nextval('accounts_id_seq') AS id FROM generate_series($1::bigint, "
        "$2::bigint - 1) i), a AS (INSERT INTO accounts (id, display_name, created_at) SELECT id, "
        "'Player ' || id, $3::bigint FROM s) INSERT INTO best_scores (board, span, period_start, "
        "account_id, score, submitted_at) SELECT $4, 0, 0, id, ((i * 104729) % 250000) * 4, "
        "$3::bigint - (i * 7919) % (365::bigint * 86400 * 1000) FROM s",
        {done, end, now, board});
    t.Commit();
  }
  // Refreshes the planner's statistics, which the mass insert has left out of date.
  c->Exec("ANALYZE");
}

namespace {
// Prepared statements are kept by their text's address: each is one literal.
#define RUN_COLUMNS "id, account_id, board, request_id, score, state, reason, submitted_at, done_at"
// Takes the lowest id first, so queued runs are worked through in id order.
constexpr const char* kNextRun =
    "SELECT " RUN_COLUMNS " FROM runs WHERE state = 0 ORDER BY id LIMIT 1";
constexpr const char* kFindRun = "SELECT " RUN_COLUMNS " FROM runs WHERE id = $1";
constexpr const char* kLatestRun = "SELECT " RUN_COLUMNS
                                   " FROM runs WHERE account_id = $1 AND board = $2 ORDER BY id "
                                   "DESC LIMIT 1";
#undef RUN_COLUMNS
// Kept apart from the other columns because a binary result applies to all of them, and RunAt
// parses text.
constexpr const char* kRunRecord = "SELECT record FROM runs WHERE id = $1";

// Reads row 0 in the order of RUN_COLUMNS, so the caller must check Count first. The record is
// left empty; FindRun fills it when asked.
Store::Run RunAt(const Rows& r) {
  return {r.Int(0, 0),
          r.Int(0, 1),
          r.Text(0, 2),
          r.Text(0, 3),
          r.Int(0, 4),
          {},
          static_cast<Store::RunState>(r.Int(0, 5)),
          r.Text(0, 6),
          r.Int(0, 7),
          r.Int(0, 8)};
}
}  // namespace

// Returns the stored run's id and sets fresh to whether this call stored it. The halves of the
// UNION exclude each other: a new row gives (id, 1) from ins, while a known request id leaves ins
// empty and gives (id, 0) from the existing row, which stays unchanged.
int64_t PostgresStore::AddRun(const Run& run, bool& fresh) {
  Lease c = Take();
  // One statement: of two sends of one request id, the second meets the first's row.
  Rows r = c->Run(
      "WITH ins AS (INSERT INTO runs (account_id, board, request_id, score, record, submitted_at) "
      "VALUES ($1, $2, $3, $4::bigint, $5, $6::bigint) ON CONFLICT (account_id, request_id) DO "
      "NOTHING RETURNING id) "
      "SELECT id, 1 FROM ins UNION ALL SELECT id, 0 FROM runs WHERE account_id = $1 AND "
      "request_id = $3 AND NOT EXISTS (SELECT 1 FROM ins)",
      {run.AccountId, run.Board, run.RequestId, run.Score,
       std::vector<uint8_t>(run.Record.begin(), run.Record.end()), run.SubmittedAt});
  fresh = r.Int(0, 1) == 1;
  return r.Int(0, 0);
}

// Does not change the run's state, so the same run comes back until FinishRun is called for it.
// The block ends its lease before FindRun takes another; holding both would need two connections,
// which a pool of one cannot give.
std::optional<Store::Run> PostgresStore::NextQueuedRun() {
  std::optional<Run> run;
  {
    Lease c = Take();
    Rows r = c->Run(kNextRun);
    if (r.Count() == 0) return std::nullopt;
    run = RunAt(r);
  }
  // Only the worker takes queued runs, so the one found stays queued meanwhile.
  return FindRun(run->Id, true);
}

// Overwrites the state whatever it was; an unknown id changes nothing and raises no error.
void PostgresStore::FinishRun(int64_t id, RunState state, const std::string& reason, int64_t now) {
  Lease c = Take();
  c->Run("UPDATE runs SET state = $1::smallint, reason = $2, done_at = $3::bigint WHERE id = $4",
         {static_cast<int64_t>(state), reason, now, id});
}

std::optional<Store::Run> PostgresStore::FindRun(int64_t id, bool withRecord) {
  Lease c = Take();
  Rows r = c->Run(kFindRun, {id});
  if (r.Count() == 0) return std::nullopt;
  Run run = RunAt(r);
  if (withRecord) {
    Rows bytes = c->Run(kRunRecord, {id}, true);
    // The two queries are separate statements, so the row may have gone in between.
    if (bytes.Count() == 0) return std::nullopt;
    std::vector<uint8_t> record = bytes.Bytes(0, 0);
    run.Record.assign(record.begin(), record.end());
  }
  return run;
}

// The highest id counts as the latest. The record is not fetched.
std::optional<Store::Run> PostgresStore::LatestRun(int64_t accountId, const std::string& board) {
  Lease c = Take();
  Rows r = c->Run(kLatestRun, {accountId, board});
  if (r.Count() == 0) return std::nullopt;
  return RunAt(r);
}

// Accounts without a score in the period, or whose best has run_id 0, are missing from the map, so
// callers must expect gaps. No accounts at all gives "{}", which matches nothing.
std::unordered_map<int64_t, int64_t> PostgresStore::RunsOf(const std::string& board, Span span,
                                                           int64_t periodStart,
                                                           const std::vector<int64_t>& accounts) {
  std::string list = "{";
  for (int64_t a : accounts) {
    if (list.size() > 1) list += ',';
    list += std::to_string(a);
  }
  list += "}";
  Lease c = Take();
  Rows r = c->Run(
      "SELECT account_id, run_id FROM best_scores WHERE board = $1 AND span = $2 AND period_start "
      "= $3 AND run_id <> 0 AND account_id = ANY($4::bigint[])",
      {board, SpanNumber(span), periodStart, list});
  std::unordered_map<int64_t, int64_t> out;
  for (int i = 0; i < r.Count(); ++i) out[r.Int(i, 0)] = r.Int(i, 1);
  return out;
}

std::vector<Store::Achievement> PostgresStore::Achievements(int64_t accountId) {
  Lease c = Take();
  Rows r =
      c->Run("SELECT achievement_id, progress, unlocked_at FROM achievements WHERE account_id = $1",
             {accountId});
  std::vector<Achievement> out;
  for (int i = 0; i < r.Count(); ++i) {
    Achievement a{r.Text(i, 0), static_cast<int>(r.Int(i, 1)), std::nullopt};
    // NULL means not unlocked and stays nullopt; Int would throw on it.
    if (!r.IsNull(i, 2)) a.UnlockedAt = r.Int(i, 2);
    out.push_back(std::move(a));
  }
  return out;
}

// Progress only rises and the first unlock time stays. With 60 stored, a report of 40 leaves 60;
// 100 at now = 5000 stores 100 and unlocks at 5000; a later 100 keeps 5000. Request ids share a
// table with ReportScore, so an id used there counts as known here.
Store::Achievement PostgresStore::ReportProgress(int64_t accountId, const std::string& id,
                                                 int progress, const std::string& requestId,
                                                 int64_t now) {
  Lease c = Take();
  // The final SELECT sees the table as it was before this statement: the stored row answers only
  // when the request id was already known and nothing changed.
  Rows r = c->Run(
      "WITH r AS (INSERT INTO requests (account_id, request_id, created_at) VALUES ($1, $4, "
      "$5::bigint) ON CONFLICT DO NOTHING RETURNING 1), "
      "u AS (INSERT INTO achievements (account_id, achievement_id, progress, unlocked_at) SELECT "
      "$1, $2, $3::int, CASE WHEN $3::int >= 100 THEN $5::bigint END FROM r ON CONFLICT "
      "(account_id, achievement_id) DO UPDATE SET progress = greatest(achievements.progress, "
      "EXCLUDED.progress), unlocked_at = coalesce(achievements.unlocked_at, "
      "EXCLUDED.unlocked_at) RETURNING progress, unlocked_at) "
      "SELECT progress, unlocked_at FROM u UNION ALL SELECT progress, unlocked_at FROM "
      "achievements WHERE account_id = $1 AND achievement_id = $2 AND NOT EXISTS (SELECT 1 FROM "
      "u)",
      {accountId, id, int64_t{progress}, requestId, now});
  // Stands when no row comes back: the request id was known, but the account has nothing stored
  // for this achievement.
  Achievement a{id, 0, std::nullopt};
  if (r.Count() > 0) {
    a.Progress = static_cast<int>(r.Int(0, 0));
    if (!r.IsNull(0, 1)) a.UnlockedAt = r.Int(0, 1);
  }
  return a;
}

// length(data) gives the size without sending the data itself.
#define SLOT_COLUMNS "name, version, played_time_ms, description, length(data), updated_at"

// Lists the newest version of each slot. COLLATE "C" orders names by their bytes, whatever the
// database's locale.
std::vector<Store::SlotMeta> PostgresStore::Slots(int64_t accountId) {
  Lease c = Take();
  Rows r = c->Run("SELECT " SLOT_COLUMNS
                  " FROM slot_versions v WHERE account_id = $1 AND version = (SELECT max(version) "
                  "FROM slot_versions w WHERE w.account_id = v.account_id AND w.name = v.name) "
                  "ORDER BY name COLLATE \"C\"",
                  {accountId});
  std::vector<SlotMeta> out;
  for (int i = 0; i < r.Count(); ++i) out.push_back(SlotAt(r, i));
  return out;
}

std::vector<Store::SlotMeta> PostgresStore::SlotVersions(int64_t accountId,
                                                         const std::string& name) {
  Lease c = Take();
  Rows r = c->Run("SELECT " SLOT_COLUMNS
                  " FROM slot_versions WHERE account_id = $1 AND name = $2 ORDER BY version DESC",
                  {accountId, name});
  std::vector<SlotMeta> out;
  for (int i = 0; i < r.Count(); ++i) out.push_back(SlotAt(r, i));
  return out;
}

std::optional<Store::SlotMeta> PostgresStore::FindSlot(int64_t accountId, const std::string& name) {
  Lease c = Take();
  Rows r = c->Run("SELECT " SLOT_COLUMNS
                  " FROM slot_versions WHERE account_id = $1 AND name = $2 ORDER BY version DESC "
                  "LIMIT 1",
                  {accountId, name});
  if (r.Count() == 0) return std::nullopt;
  return SlotAt(r, 0);
}

// No version is sent as 0, which the query takes to mean the newest. Stored versions start at 1,
// since PutSlot counts up from 0.
std::optional<std::vector<uint8_t>> PostgresStore::SlotData(int64_t accountId,
                                                            const std::string& name,
                                                            std::optional<int64_t> version) {
  Lease c = Take();
  Rows r = c->Run(
      "SELECT data FROM slot_versions WHERE account_id = $1 AND name = $2 AND ($3::bigint = 0 OR "
      "version = $3::bigint) ORDER BY version DESC LIMIT 1",
      {accountId, name, version.value_or(0)}, true);
  if (r.Count() == 0) return std::nullopt;
  return r.Bytes(0, 0);
}

// Writes only if expected is the current version, 0 for a slot that does not exist yet; otherwise
// it returns nullopt and changes nothing. With 4 to 8 stored, expected 8 and keep 5, it adds 9 and
// deletes 4 (4 <= 9 - 5), leaving 5 to 9. When ins is empty the DELETE compares with NULL and
// removes nothing.
std::optional<Store::SlotMeta> PostgresStore::PutSlot(int64_t accountId, const std::string& name,
                                                      int64_t expected, const SlotWrite& write,
                                                      int keep) {
  Lease c = Take();
  // One statement: the new version, the pruning of old ones and the answer kept for a retry
  // commit together or not at all. Of two writers of one version, the second meets the first's
  // row and writes nothing.
  std::vector<Param> params{
      accountId,         name,      expected,     write.Data, write.PlayedTimeMs,
      write.Description, write.Now, int64_t{keep}};
  const char* sql =
      "WITH cur AS (SELECT coalesce(max(version), 0) AS v FROM slot_versions WHERE account_id = "
      "$1 AND name = $2), "
      "ins AS (INSERT INTO slot_versions (account_id, name, version, data, played_time_ms, "
      "description, updated_at) SELECT $1, $2, v + 1, $4, $5, $6, $7 FROM cur WHERE v = "
      "$3::bigint ON CONFLICT DO NOTHING RETURNING version), "
      "del AS (DELETE FROM slot_versions WHERE account_id = $1 AND name = $2 AND version <= "
      "(SELECT version FROM ins) - $8::bigint) "
      "SELECT version FROM ins";
  // A second literal, not a string put together, because Run keeps statements by address. The
  // added values become $9 to $14, so their order must match. The answer is selected from ins and
  // is therefore kept only when the version was written.
  if (const auto& a = write.Answer) {
    params.insert(params.end(),
                  {a->Key, a->Fingerprint, int64_t{a->Status}, a->Headers, a->Body, a->ExpiresAt});
    sql =
        "WITH cur AS (SELECT coalesce(max(version), 0) AS v FROM slot_versions WHERE account_id = "
        "$1 AND name = $2), "
        "ins AS (INSERT INTO slot_versions (account_id, name, version, data, played_time_ms, "
        "description, updated_at) SELECT $1, $2, v + 1, $4, $5, $6, $7 FROM cur WHERE v = "
        "$3::bigint ON CONFLICT DO NOTHING RETURNING version), "
        "del AS (DELETE FROM slot_versions WHERE account_id = $1 AND name = $2 AND version <= "
        "(SELECT version FROM ins) - $8::bigint), "
        "kept AS (INSERT INTO kept_answers (account_id, request_key, fingerprint, status, "
        "headers, body, expires_at) SELECT $1, $9, $10, $11, $12, $13, $14 FROM ins ON CONFLICT "
        "DO NOTHING) "
        "SELECT version FROM ins";
  }
  Rows r = c->Run(sql, params);
  if (r.Count() == 0) return std::nullopt;
  // Built from the values just written, so only the version has to come back from the database.
  return SlotMeta{name,
                  r.Int(0, 0),
                  write.PlayedTimeMs,
                  write.Description,
                  static_cast<int64_t>(write.Data.size()),
                  write.Now};
}
