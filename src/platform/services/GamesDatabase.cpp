/*
 * Keeps achievements, scores and saved-game slots in an SQLite file and accepts only a file that
 * is new or has exactly the game's schema. Opening runs Validate before Initialise, so the game's
 * own writes wait for that verdict. A damaged or foreign file raises DamagedError with the rows
 * that could still be read; OpenMovingDamagedAside then moves the file away, opens a fresh one and
 * carries those rows over. The data methods share one pattern: Prepare a statement, bind its
 * parameters and step it through Each, where a failed step becomes an exception by way of Fail.
 */
#include "GamesDatabase.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <system_error>
#include <type_traits>

#include "DamagedFile.h"

namespace fs = std::filesystem;

namespace {

// Another device may hold the write lock for a moment; a frame should not wait long for it.
constexpr int kBusyTimeoutMs = 250;
// Opening may wait longer than a later call, since it covers the checks, the switch to WAL and the
// making of the tables.
constexpr int kOpenBusyTimeoutMs = 2000;

// A table as the game makes it. Create builds it in a new file, and its stored form is what
// ForeignSchema compares an existing file with. Columns must follow the order in Create, because
// Carry inserts values by position.
struct TableShape {
  const char* Name;
  const char* Create;
  std::vector<const char*> Columns;
  /// The text SQLite keeps of Create.
  std::string Stored() const {
    // SQLite leaves the guard out of the text it keeps: "CREATE TABLE IF NOT EXISTS scores(" is
    // stored as "CREATE TABLE scores(". Each Create must contain the guard, as a failed find would
    // yield a wrong text here.
    const std::string create = Create;
    const std::string guard = "IF NOT EXISTS ";
    const size_t at = create.find(guard);
    return create.substr(0, at) + create.substr(at + guard.size());
  }
};

// The texts are compared character for character with those in existing files. Changing even a
// space in a Create makes the files already on players' machines count as foreign.
const std::vector<TableShape>& Tables() {
  static const std::vector<TableShape> tables = {
      {"achievements",
       "CREATE TABLE IF NOT EXISTS achievements(id TEXT PRIMARY KEY, progress INTEGER NOT NULL, "
       "unlocked_at TEXT)",
       {"id", "progress", "unlocked_at"}},
      {"scores",
       "CREATE TABLE IF NOT EXISTS scores(leaderboard TEXT NOT NULL, score INTEGER NOT NULL, "
       "reported_at TEXT NOT NULL)",
       {"leaderboard", "score", "reported_at"}},
      {"slots",
       "CREATE TABLE IF NOT EXISTS slots(name TEXT PRIMARY KEY, data BLOB NOT NULL, "
       "description TEXT NOT NULL, played_time_ms INTEGER, modified_at TEXT NOT NULL)",
       {"name", "data", "description", "played_time_ms", "modified_at"}},
  };
  return tables;
}

// The match is exact in case, so a table called "Scores" is not one of the game's.
const TableShape* FindTable(const std::string& name) {
  for (const TableShape& table : Tables())
    if (name == table.Name) return &table;
  return nullptr;
}

// The text is fetched before its size, because fetching may convert the value to UTF-8 and the
// size must be that of the converted text. Passing the size keeps zero bytes inside the text; NULL
// reads as an empty string.
std::string ColumnText(sqlite3_stmt* statement, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  const int size = sqlite3_column_bytes(statement, column);
  return text ? std::string(text, static_cast<size_t>(size)) : std::string();
}

// Keeps NULL apart from an empty text, which ColumnText does not. An achievement's missing unlock
// time relies on this.
std::optional<std::string> ColumnOptionalText(sqlite3_stmt* statement, int column) {
  if (sqlite3_column_type(statement, column) == SQLITE_NULL) return std::nullopt;
  return ColumnText(statement, column);
}

// SQLITE_TRANSIENT makes SQLite copy the text during the call, so the string need not outlive it.
void BindText(sqlite3_stmt* statement, int index, const std::string& text) {
  sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

}  // namespace

// sqlite3_close_v2 accepts a connection that still has open statements and frees it once the last
// of them is finalised.
void GamesDatabase::Closer::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

void GamesDatabase::Finalizer::operator()(sqlite3_stmt* statement) const {
  sqlite3_finalize(statement);
}

GamesDatabase::~GamesDatabase() = default;

std::unique_ptr<GamesDatabase> GamesDatabase::OpenInMemory() {
  return OpenPath(":memory:", "in memory");
}

std::unique_ptr<GamesDatabase> GamesDatabase::Open(const fs::path& file) {
  return OpenPath(file.string(), file.string());
}

// Only DamagedError leads to a move. A file that cannot be opened or stays locked throws out of
// the first Open and remains where it is. When the first Open succeeds, notice is left untouched.
std::unique_ptr<GamesDatabase> GamesDatabase::OpenMovingDamagedAside(const fs::path& file,
                                                                     std::string& notice) {
  std::vector<DamagedError::Table> readable;
  try {
    return Open(file);
  } catch (const DamagedError& damaged) {
    // Unwinding has already destroyed the first connection, so it no longer holds the file open
    // during the move.
    const fs::path moved = DamagedFile::MoveAside(file, "games database");
    readable = damaged.Readable;
    notice = "Games database " + file.string() + " is not usable (" + damaged.what() +
             "); moved it to " + moved.string() + " and started ";
  }
  std::unique_ptr<GamesDatabase> fresh;
  // There is no second move: if the fresh file proves damaged too, the failure goes out as a plain
  // runtime_error.
  try {
    fresh = Open(file);
  } catch (const DamagedError& again) {
    throw std::runtime_error("Cannot create games database " + file.string() + ": " + again.what());
  }
  const size_t rows = fresh->Carry(readable);
  // The count is of rows that went in, not of rows read. With 3 the notice ends "and started a new
  // one with the 3 rows it could read", with 0 "and started an empty one".
  notice = DamagedFile::OneLine(notice + (rows == 0 ? "an empty one"
                                                    : "a new one with the " + std::to_string(rows) +
                                                          (rows == 1 ? " row" : " rows") +
                                                          " it could read"));
  return fresh;
}

std::unique_ptr<GamesDatabase> GamesDatabase::OpenPath(const std::string& path,
                                                       const std::string& label) {
  std::unique_ptr<GamesDatabase> self(new GamesDatabase);
  self->label_ = label;
  sqlite3* raw = nullptr;
  const int opened =
      sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  // Owned before the result is checked, since SQLite can hand back a connection even when the open
  // fails, and that one has to be closed as well.
  self->db_.reset(raw);
  if (opened != SQLITE_OK) {
    // Without a connection there is no message to ask for, so the text comes from the code alone.
    std::string reason = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(opened);
    if (raw && sqlite3_system_errno(raw) != 0) {
      reason += std::string(" (") + std::strerror(sqlite3_system_errno(raw)) + ")";
    }
    throw std::runtime_error("Cannot open games database " + label + ": " + reason);
  }
  // From here on calls return extended codes, which is why Fail masks them down to the primary
  // one.
  sqlite3_extended_result_codes(raw, 1);
  sqlite3_busy_timeout(raw, kOpenBusyTimeoutMs);
  // A closing connection would checkpoint a WAL into a file that may yet prove foreign.
  sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, static_cast<int*>(nullptr));
  // If this throws, self is destroyed with the checkpoint still turned off; only a file that
  // passed gets it back.
  const bool isNew = self->Validate();
  sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, static_cast<int*>(nullptr));
  self->Initialise(isNew);
  sqlite3_busy_timeout(raw, kBusyTimeoutMs);
  return self;
}

// The statement is finalised when the result leaves scope. A compile error goes through Fail, so
// it does not reach the caller as a null statement.
GamesDatabase::Statement GamesDatabase::Prepare(const char* sql) const {
  sqlite3_stmt* raw = nullptr;
  const int code = sqlite3_prepare_v2(db_.get(), sql, -1, &raw, nullptr);
  Statement statement(raw);
  if (code != SQLITE_OK) Fail(code, "cannot prepare a statement");
  return statement;
}

// Runs the statement to its end, calling onRow for each row. Writes go through here too with an
// onRow that does nothing, because stepping is what executes them. What SQLite hands out for a row
// lasts only until the next step, so onRow must copy what it keeps.
template <class F>
void GamesDatabase::Each(const Statement& statement, F&& onRow) {
  int code = SQLITE_ROW;
  while ((code = sqlite3_step(statement.get())) == SQLITE_ROW) onRow(statement.get());
  if (code != SQLITE_DONE) Fail(code, "cannot read or write it");
}

void GamesDatabase::Exec(const char* sql) {
  const int code = sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr);
  if (code != SQLITE_OK) Fail(code, std::string("cannot run ") + sql);
}

// Never returns. Only "not a database" and "corrupt" become DamagedError, the one error that gets
// a file moved aside; a lock or a full disk becomes a runtime_error, since the data itself may be
// sound.
void GamesDatabase::Fail(int code, const std::string& what) const {
  std::string message = sqlite3_errmsg(db_.get());
  // The low byte holds the primary code: SQLITE_IOERR_READ is 266, or 10 + 256, and masks to 10,
  // SQLITE_IOERR.
  const int primary = code & 0xff;
  // "disk I/O error" alone does not say that the disk is full.
  const bool system =
      primary == SQLITE_IOERR || primary == SQLITE_FULL || primary == SQLITE_CANTOPEN;
  if (system && sqlite3_system_errno(db_.get()) != 0)
    message += std::string(" (") + std::strerror(sqlite3_system_errno(db_.get())) + ")";
  if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT) throw DamagedError(message);
  throw std::runtime_error("Games database " + label_ + ": " + what + ": " + message);
}

// Returns true for an empty new file and false for one of the game's, and throws DamagedError for
// a file that fails the checks. Other errors, such as a lock, pass through unchanged.
bool GamesDatabase::Validate() {
  const auto none = [](sqlite3_stmt*) {};
  // One read transaction, so every check sees the same file. A file that is no database at all
  // fails here, with nothing to read.
  Each(Prepare("BEGIN"), none);
  bool isNew = false;
  std::string fault;
  // Damage met while checking becomes a fault text like any other, so the rows are still collected
  // below instead of being lost with the first exception.
  try {
    fault = Fault(isNew);
  } catch (const DamagedError& damaged) {
    fault = damaged.what();
  }
  if (!fault.empty()) {
    // Read before the rollback, so the rows come from the same state of the file that the checks
    // saw. The rollback's result is ignored, as the connection goes away with the exception.
    auto readable = ReadableRows();
    sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    throw DamagedError(fault, std::move(readable));
  }
  Each(Prepare("COMMIT"), none);
  return isNew;
}

// Returns the first reason to refuse the file, or an empty string. New means version 0 and no
// objects at all: a file with version 0 and a single table goes on to ForeignSchema, which refuses
// it for its version.
std::string GamesDatabase::Fault(bool& isNew) {
  // Rows that break the table's own constraints come with a schema of someone's own.
  std::string firstFault;
  Each(Prepare("PRAGMA quick_check"), [&](sqlite3_stmt* s) {
    const std::string line = ColumnText(s, 0);
    if (line != "ok" && firstFault.empty()) firstFault = line;
  });
  if (!firstFault.empty()) return "integrity check failed: " + firstFault;
  int64_t version = 0;
  Each(Prepare("PRAGMA user_version"),
       [&](sqlite3_stmt* s) { version = sqlite3_column_int64(s, 0); });
  bool empty = true;
  Each(Prepare("SELECT 1 FROM sqlite_master LIMIT 1"), [&](sqlite3_stmt*) { empty = false; });
  isNew = version == 0 && empty;
  return isNew ? "" : ForeignSchema(version);
}

// An empty result means the schema is the game's; otherwise it is the reason for refusing the
// file.
std::string GamesDatabase::ForeignSchema(int64_t version) const {
  if (version != 1) return "schema version " + std::to_string(version) + " instead of 1";
  // Exactly the game's tables as it makes them: a constraint, collation, generated column,
  // index or trigger of someone's own may refuse the game's writes or read two keys as one.
  std::string why;
  size_t tables = 0;
  Statement objects = Prepare("SELECT type, name, tbl_name, sql FROM sqlite_master");
  int code = SQLITE_ROW;
  // Testing why first ends the loop without another step once a reason is found. If why is still
  // empty afterwards, code tells whether the list ended or the reading failed.
  while (why.empty() && (code = sqlite3_step(objects.get())) == SQLITE_ROW) {
    const std::string type = ColumnText(objects.get(), 0), name = ColumnText(objects.get(), 1);
    const std::string table = ColumnText(objects.get(), 2);
    const bool hasSql = sqlite3_column_type(objects.get(), 3) != SQLITE_NULL;
    const TableShape* shape = FindTable(name);
    if (type == "table" && shape) {
      ++tables;
      if (ColumnText(objects.get(), 3) != shape->Stored())
        why = "table " + name + " is not as the game makes it";
      continue;
    }
    // The primary keys' own indexes, and SQLite's tables of counters and statistics.
    const bool keyIndex = type == "index" && !hasSql &&
                          (table == "achievements" || table == "slots") &&
                          name == "sqlite_autoindex_" + table + "_1";
    const bool internal = type == "table" && (name == "sqlite_sequence" || name == "sqlite_stat1" ||
                                              name == "sqlite_stat4");
    // The index sqlite_autoindex_slots_1 has no SQL text and passes. An index made with CREATE
    // INDEX keeps its text and is refused, as is any view or trigger.
    if (!keyIndex && !internal) why = "unexpected " + type + " '" + name + "'";
  }
  if (!why.empty()) return why;
  if (code != SQLITE_DONE) Fail(code, "cannot read its schema");
  // Names are unique within a schema, so a matching count means that each of the game's tables is
  // there.
  return tables == Tables().size() ? "" : "not every table of the service";
}

// Collects what it can and raises no SQLite error: a table that cannot be queried is left out, and
// a read that hits damage ends with the rows gathered so far. The values of a row stand in the
// order of Columns, as Carry needs them.
std::vector<GamesDatabase::DamagedError::Table> GamesDatabase::ReadableRows() const {
  std::vector<DamagedError::Table> out;
  for (const TableShape& shape : Tables()) {
    // A column the table lacks reads as null (a row the service needs it in is dropped later).
    // Bare names: a missing column quoted would read as a text of its name.
    std::vector<std::string> present;
    sqlite3_stmt* info = nullptr;
    if (sqlite3_prepare_v2(db_.get(), "SELECT name FROM pragma_table_xinfo(?1)", -1, &info,
                           nullptr) == SQLITE_OK) {
      sqlite3_bind_text(info, 1, shape.Name, -1, SQLITE_STATIC);
      while (sqlite3_step(info) == SQLITE_ROW) present.push_back(ColumnText(info, 0));
    }
    sqlite3_finalize(info);
    // No columns means that the file has no such table or that its description cannot be read.
    if (present.empty()) continue;
    std::string sql = "SELECT ";
    for (const char* column : shape.Columns) {
      // SQLite ignores ASCII case in column names, so a column "Score" serves as score.
      const bool has = std::any_of(present.begin(), present.end(), [&](const std::string& name) {
        return sqlite3_stricmp(name.c_str(), column) == 0;
      });
      // For a scores table without reported_at this builds "SELECT leaderboard, score, NULL FROM
      // scores", so the other values keep their places. The comma test compares pointers, which
      // works because column is taken from the same list.
      sql += std::string(column == shape.Columns.front() ? "" : ", ") + (has ? column : "NULL");
    }
    sql += std::string(" FROM ") + shape.Name;
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db_.get(), sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) {
      sqlite3_finalize(raw);
      continue;
    }
    Statement select(raw);
    DamagedError::Table table{shape.Name, {}};
    while (sqlite3_step(raw) == SQLITE_ROW) {
      auto& row = table.Rows.emplace_back();
      for (int c = 0; c < static_cast<int>(shape.Columns.size()); ++c) {
        // Goes by the type of each stored value, not by the column's declaration, since SQLite
        // lets an ordinary column hold values of other types. Carry binds each value back as the
        // same type.
        switch (sqlite3_column_type(raw, c)) {
          case SQLITE_INTEGER:
            row.emplace_back(static_cast<int64_t>(sqlite3_column_int64(raw, c)));
            break;
          case SQLITE_FLOAT:
            row.emplace_back(sqlite3_column_double(raw, c));
            break;
          case SQLITE_TEXT:
            row.emplace_back(ColumnText(raw, c));
            break;
          case SQLITE_BLOB: {
            // A blob of length zero comes back as a null pointer with 0 bytes, which gives an
            // empty vector and not a missing value.
            const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(raw, c));
            row.emplace_back(std::vector<uint8_t>(bytes, bytes + sqlite3_column_bytes(raw, c)));
            break;
          }
          default:
            row.emplace_back(std::monostate{});
        }
      }
    }
    out.push_back(std::move(table));
  }
  return out;
}

// Inserts the collected rows in one transaction and returns how many went in. A failure rolls all
// of them back and is thrown on.
size_t GamesDatabase::Carry(const std::vector<DamagedError::Table>& tables) {
  size_t rows = 0;
  if (tables.empty()) return 0;
  Exec("BEGIN IMMEDIATE");
  try {
    for (const auto& table : tables) {
      const TableShape* shape = FindTable(table.Name);
      if (!shape) continue;
      // OR IGNORE skips a row that repeats a primary key or has NULL where the table forbids it,
      // instead of ending the whole transfer. Of two rows with the same id, the first one stays.
      std::string sql = std::string("INSERT OR IGNORE INTO ") + shape->Name + " VALUES (";
      for (size_t c = 0; c < shape->Columns.size(); ++c) sql += c ? ", ?" : "?";
      sql += ")";
      Statement insert = Prepare(sql.c_str());
      for (const auto& row : table.Rows) {
        // A statement that has been stepped must be reset before it can be bound again. A reset
        // keeps the old bindings, and the loop below replaces each of them.
        sqlite3_reset(insert.get());
        for (size_t c = 0; c < row.size(); ++c) {
          const int at = static_cast<int>(c) + 1;
          std::visit(
              [&](const auto& v) {
                using V = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<V, int64_t>)
                  sqlite3_bind_int64(insert.get(), at, v);
                else if constexpr (std::is_same_v<V, double>)
                  sqlite3_bind_double(insert.get(), at, v);
                else if constexpr (std::is_same_v<V, std::string>)
                  BindText(insert.get(), at, v);
                else if constexpr (std::is_same_v<V, std::vector<uint8_t>>)
                  // An empty blob from a null pointer would be bound as NULL.
                  sqlite3_bind_blob(insert.get(), at,
                                    v.empty() ? "" : static_cast<const void*>(v.data()),
                                    static_cast<int>(v.size()), SQLITE_TRANSIENT);
                else
                  sqlite3_bind_null(insert.get(), at);
              },
              row[c]);
        }
        Each(insert, [](sqlite3_stmt*) {});
        // The change count is 1 for a row that went in and 0 for one that was ignored.
        rows += static_cast<size_t>(sqlite3_changes(db_.get()));
      }
    }
    Exec("COMMIT");
  } catch (...) {
    // Calls SQLite directly because Exec could throw here and replace the error being handled.
    sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
  return rows;
}

void GamesDatabase::Initialise(bool isNew) {
  Exec("PRAGMA journal_mode=WAL");
  // This setting belongs to the connection, so it is made at each open, not just for a new file.
  // In WAL mode, NORMAL can lose the latest commits in a power cut but keeps the file consistent.
  Exec("PRAGMA synchronous=NORMAL");
  if (!isNew) return;
  Exec("BEGIN IMMEDIATE");
  // If another process made the tables after Validate looked, IF NOT EXISTS turns these into
  // no-ops.
  for (const TableShape& table : Tables()) Exec(table.Create);
  // Set in the same transaction as the tables. A process that dies in between leaves an empty file
  // that still counts as new, not tables with version 0, which Fault would refuse.
  Exec("PRAGMA user_version=1");
  Exec("COMMIT");
}

// The id is the primary key, so there is one row at most; an unknown id gives an empty result.
// ReportProgress calls this inside its own transaction.
std::optional<GamesDatabase::Achievement> GamesDatabase::FindAchievement(const std::string& id) {
  Statement s = Prepare("SELECT progress, unlocked_at FROM achievements WHERE id = ?1");
  BindText(s.get(), 1, id);
  std::optional<Achievement> found;
  Each(s, [&](sqlite3_stmt* row) {
    found = Achievement{id, sqlite3_column_int(row, 0), ColumnOptionalText(row, 1)};
  });
  return found;
}

std::vector<GamesDatabase::Achievement> GamesDatabase::Achievements() {
  Statement s = Prepare("SELECT id, progress, unlocked_at FROM achievements ORDER BY id");
  std::vector<Achievement> out;
  Each(s, [&](sqlite3_stmt* row) {
    out.push_back({ColumnText(row, 0), sqlite3_column_int(row, 1), ColumnOptionalText(row, 2)});
  });
  return out;
}

// Progress never falls, and the result is true only for the report that unlocks. With 60 stored, a
// report of 40 keeps 60; one of 120 is clamped to 100, stamps now and returns true; another 100
// keeps the first stamp and returns false.
bool GamesDatabase::ReportProgress(const std::string& id, int progress, const std::string& now) {
  progress = std::clamp(progress, 0, 100);
  // Takes the write lock before reading. Otherwise another connection could change the row between
  // the read and the write, and two reports could both claim the unlock.
  Exec("BEGIN IMMEDIATE");
  try {
    const std::optional<Achievement> before = FindAchievement(id);
    const int stored = std::max(progress, before ? before->Progress : 0);
    std::optional<std::string> unlockedAt = before ? before->UnlockedAt : std::nullopt;
    const bool unlocks = !unlockedAt && stored >= 100;
    if (unlocks) unlockedAt = now;
    Statement s = Prepare(
        "INSERT INTO achievements(id, progress, unlocked_at) VALUES (?1, ?2, ?3) "
        "ON CONFLICT(id) DO UPDATE SET progress = excluded.progress, "
        "unlocked_at = excluded.unlocked_at");
    BindText(s.get(), 1, id);
    sqlite3_bind_int(s.get(), 2, stored);
    // A parameter left unbound is NULL, which marks the achievement as still locked.
    if (unlockedAt) BindText(s.get(), 3, *unlockedAt);
    Each(s, [](sqlite3_stmt*) {});
    Exec("COMMIT");
    return unlocks;
  } catch (...) {
    sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

// Each report adds a row and replaces none, so the queries below look through the whole history.
// Outside a transaction the insert commits by itself.
void GamesDatabase::AddScore(const std::string& leaderboard, int64_t score,
                             const std::string& now) {
  Statement s = Prepare("INSERT INTO scores(leaderboard, score, reported_at) VALUES (?1, ?2, ?3)");
  BindText(s.get(), 1, leaderboard);
  sqlite3_bind_int64(s.get(), 2, score);
  BindText(s.get(), 3, now);
  Each(s, [](sqlite3_stmt*) {});
}

std::vector<GamesDatabase::Score> GamesDatabase::TopScores(const std::string& leaderboard,
                                                           int limit) {
  // rowid last: reports stamped in the same millisecond still list the later one first. Here and
  // below, a score another tool left as a text or a blob is none: it would sort above every
  // number.
  Statement s = Prepare(
      "SELECT score, reported_at FROM scores WHERE leaderboard = ?1 AND typeof(score) IN "
      "('integer', 'real') "
      "ORDER BY score DESC, reported_at DESC, rowid DESC LIMIT ?2");
  BindText(s.get(), 1, leaderboard);
  // SQLite takes a negative limit as no limit, and 0 gives an empty list.
  sqlite3_bind_int(s.get(), 2, limit);
  std::vector<Score> out;
  Each(s, [&](sqlite3_stmt* row) {
    // A score stored as a real is cut to a whole number here, 12.7 to 12, though the sorting used
    // the full value.
    out.push_back({sqlite3_column_int64(row, 0), ColumnText(row, 1)});
  });
  return out;
}

std::optional<int64_t> GamesDatabase::BestScore(const std::string& leaderboard) {
  Statement s = Prepare(
      "SELECT max(score) FROM scores WHERE leaderboard = ?1 AND typeof(score) IN ('integer', "
      "'real')");
  BindText(s.get(), 1, leaderboard);
  std::optional<int64_t> best;
  Each(s, [&](sqlite3_stmt* row) {
    // max over no rows still returns one row, holding NULL. Without this test a board with no
    // scores would report a best of 0.
    if (sqlite3_column_type(row, 0) != SQLITE_NULL) best = sqlite3_column_int64(row, 0);
  });
  return best;
}

// Uses the same type filter as TopScores, so the count agrees with the rows that could be listed.
int64_t GamesDatabase::ScoreCount(const std::string& leaderboard) {
  Statement s = Prepare(
      "SELECT count(*) FROM scores WHERE leaderboard = ?1 AND typeof(score) IN ('integer', "
      "'real')");
  BindText(s.get(), 1, leaderboard);
  int64_t n = 0;
  Each(s, [&](sqlite3_stmt* row) { n = sqlite3_column_int64(row, 0); });
  return n;
}

// A row in any of the tables is enough, even an achievement with progress 0. EXISTS stops at the
// first row, so the cost does not grow with the history.
bool GamesDatabase::HasHistory() {
  Statement s = Prepare(
      "SELECT EXISTS(SELECT 1 FROM achievements) OR EXISTS(SELECT 1 FROM scores) OR "
      "EXISTS(SELECT 1 FROM slots)");
  bool any = false;
  Each(s, [&](sqlite3_stmt* row) { any = sqlite3_column_int(row, 0) != 0; });
  return any;
}

std::optional<GamesDatabase::Slot> GamesDatabase::FindSlot(const std::string& name) {
  Statement s =
      Prepare("SELECT data, description, played_time_ms, modified_at FROM slots WHERE name = ?1");
  BindText(s.get(), 1, name);
  std::optional<Slot> found;
  Each(s, [&](sqlite3_stmt* row) {
    Slot slot;
    slot.Name = name;
    const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(row, 0));
    const int size = sqlite3_column_bytes(row, 0);
    // An empty blob reads as a null pointer, so Data stays empty while the slot still counts as
    // found.
    if (bytes && size > 0) slot.Data.assign(bytes, bytes + size);
    slot.Description = ColumnText(row, 1);
    if (sqlite3_column_type(row, 2) != SQLITE_NULL)
      slot.PlayedTimeMs = sqlite3_column_int64(row, 2);
    slot.ModifiedAt = ColumnText(row, 3);
    found = std::move(slot);
  });
  return found;
}

// Overwrites a slot of the same name without comparing the two, so a caller that wants to keep the
// stored version must decide that first.
void GamesDatabase::PutSlot(const Slot& slot) {
  Statement s = Prepare(
      "INSERT INTO slots(name, data, description, played_time_ms, modified_at) "
      "VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT(name) DO UPDATE SET data = excluded.data, "
      "description = excluded.description, played_time_ms = excluded.played_time_ms, "
      "modified_at = excluded.modified_at");
  BindText(s.get(), 1, slot.Name);
  // An empty blob bound from a null pointer would be NULL, which the column refuses.
  if (slot.Data.empty())
    sqlite3_bind_zeroblob(s.get(), 2, 0);
  else
    sqlite3_bind_blob(s.get(), 2, slot.Data.data(), static_cast<int>(slot.Data.size()),
                      SQLITE_TRANSIENT);
  BindText(s.get(), 3, slot.Description);
  // Left unbound when there is no played time, which stores NULL and clears a time saved earlier.
  if (slot.PlayedTimeMs) sqlite3_bind_int64(s.get(), 4, *slot.PlayedTimeMs);
  BindText(s.get(), 5, slot.ModifiedAt);
  Each(s, [](sqlite3_stmt*) {});
}
