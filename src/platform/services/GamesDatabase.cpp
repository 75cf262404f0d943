/*
 * Stores achievements, scores and saved games in SQLite and refuses a file whose schema differs
 * from the one listed here. Opening has a fixed order: take the handle, validate inside a read
 * transaction, then set the journal mode and, for an empty file, create the tables. Queries share
 * one path: Prepare compiles, the caller binds, Each steps to the end, and Fail turns an SQLite
 * code into DamagedError or a plain runtime_error. Statements and the connection are owned by
 * smart pointers, so an exception midway releases them.
 */
#include "GamesDatabase.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <system_error>

#include "DamagedFile.h"

namespace fs = std::filesystem;

namespace {

// Another device may hold the write lock for a moment; a frame should not wait long for it.
constexpr int kBusyTimeoutMs = 250;
// Opening may wait longer than a query in a frame. This limit covers validation, the switch to WAL
// and table creation; OpenPath lowers it to kBusyTimeoutMs once they are done.
constexpr int kOpenBusyTimeoutMs = 2000;

struct ColumnSpec {
  const char* Name;
  const char* Type;
  bool NotNull;
  int Key;
};
// Create and Columns describe the same table and must change together. Validate compares files
// with Columns, so if the two differ, a file made here is rejected the next time it is opened.
struct TableSpec {
  const char* Name;
  const char* Create;
  std::vector<ColumnSpec> Columns;
};

const std::vector<TableSpec>& Tables() {
  static const std::vector<TableSpec> tables = {
      {"achievements",
       "CREATE TABLE IF NOT EXISTS achievements(id TEXT PRIMARY KEY, progress INTEGER NOT NULL, "
       "unlocked_at TEXT)",
       {{"id", "TEXT", false, 1},
        {"progress", "INTEGER", true, 0},
        {"unlocked_at", "TEXT", false, 0}}},
      {"scores",
       "CREATE TABLE IF NOT EXISTS scores(leaderboard TEXT NOT NULL, score INTEGER NOT NULL, "
       "reported_at TEXT NOT NULL)",
       {{"leaderboard", "TEXT", true, 0},
        {"score", "INTEGER", true, 0},
        {"reported_at", "TEXT", true, 0}}},
      {"slots",
       "CREATE TABLE IF NOT EXISTS slots(name TEXT PRIMARY KEY, data BLOB NOT NULL, "
       "description TEXT NOT NULL, played_time_ms INTEGER, modified_at TEXT NOT NULL)",
       {{"name", "TEXT", false, 1},
        {"data", "BLOB", true, 0},
        {"description", "TEXT", true, 0},
        {"played_time_ms", "INTEGER", false, 0},
        {"modified_at", "TEXT", true, 0}}},
  };
  return tables;
}

// The text is fetched before its size because the fetch may convert the value and change its byte
// count. Using the size keeps embedded zero bytes. NULL becomes an empty string.
std::string ColumnText(sqlite3_stmt* statement, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  const int size = sqlite3_column_bytes(statement, column);
  return text ? std::string(text, static_cast<size_t>(size)) : std::string();
}

// Keeps NULL apart from empty text. The type is asked first, since it is not reliable after a
// conversion.
std::optional<std::string> ColumnOptionalText(sqlite3_stmt* statement, int column) {
  if (sqlite3_column_type(statement, column) == SQLITE_NULL) return std::nullopt;
  return ColumnText(statement, column);
}

// SQLITE_TRANSIENT makes SQLite copy the bytes, so the string need not outlive the call.
void BindText(sqlite3_stmt* statement, int index, const std::string& text) {
  sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

std::string OneLine(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

}  // namespace

// With statements still alive, this form of close waits for the last one to be finalised instead
// of failing.
void GamesDatabase::Closer::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

void GamesDatabase::Finalizer::operator()(sqlite3_stmt* statement) const {
  sqlite3_finalize(statement);
}

GamesDatabase::~GamesDatabase() = default;

// Takes the same route as a file: the new database validates as empty, so Initialise creates the
// tables. SQLite keeps its in-memory journal here and does not treat the WAL request as an error.
std::unique_ptr<GamesDatabase> GamesDatabase::OpenInMemory() {
  return OpenPath(":memory:", "in memory");
}

std::unique_ptr<GamesDatabase> GamesDatabase::Open(const fs::path& file) {
  return OpenPath(file.string(), file.string());
}

std::unique_ptr<GamesDatabase> GamesDatabase::OpenMovingDamagedAside(const fs::path& file,
                                                                     std::string& notice) {
  // Only DamagedError leads to a rename. A file that is locked or cannot be opened raises a plain
  // runtime_error, which passes through and leaves the file in place.
  try {
    return Open(file);
  } catch (const DamagedError& damaged) {
    // Unwinding has already closed the failed connection, so this object no longer holds the file
    // open during the move.
    const fs::path moved = DamagedFile::MoveAside(file, "games database");
    notice = OneLine("Games database " + file.string() + " is not usable (" + damaged.what() +
                     "); moved it to " + moved.string() + " and started an empty one");
  }
  try {
    return Open(file);
  } catch (const DamagedError& again) {
    // Rethrown as a plain runtime_error, so a caller of this method has one kind of failure to
    // handle.
    throw std::runtime_error("Cannot create games database " + file.string() + ": " + again.what());
  }
}

std::unique_ptr<GamesDatabase> GamesDatabase::OpenPath(const std::string& path,
                                                       const std::string& label) {
  std::unique_ptr<GamesDatabase> self(new GamesDatabase);
  self->label_ = label;
  sqlite3* raw = nullptr;
  const int opened =
      sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  // SQLite can return a handle even when opening fails, so it is owned before the check and the
  // throw below still closes it. The handle is null only if it could not be allocated, and then
  // the code alone gives the reason.
  self->db_.reset(raw);
  if (opened != SQLITE_OK) {
    std::string reason = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(opened);
    if (raw && sqlite3_system_errno(raw) != 0) {
      reason += std::string(" (") + std::strerror(sqlite3_system_errno(raw)) + ")";
    }
    throw std::runtime_error("Cannot open games database " + label + ": " + reason);
  }
  sqlite3_extended_result_codes(raw, 1);
  sqlite3_busy_timeout(raw, kOpenBusyTimeoutMs);
  // A closing connection would checkpoint a WAL into a file that may yet prove foreign.
  sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, static_cast<int*>(nullptr));
  // Validation comes before Initialise because changing the journal mode writes to the file, and a
  // foreign file must stay as it was found.
  const bool isNew = self->Validate();
  sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, static_cast<int*>(nullptr));
  self->Initialise(isNew);
  sqlite3_busy_timeout(raw, kBusyTimeoutMs);
  return self;
}

GamesDatabase::Statement GamesDatabase::Prepare(const char* sql) const {
  sqlite3_stmt* raw = nullptr;
  const int code = sqlite3_prepare_v2(db_.get(), sql, -1, &raw, nullptr);
  Statement statement(raw);
  if (code != SQLITE_OK) Fail(code, "cannot prepare a statement");
  return statement;
}

template <class F>
void GamesDatabase::Each(const Statement& statement, F&& onRow) {
  // Preparing does not run a statement, so busy and constraint errors surface here. Inserts pass
  // through as well; they produce no rows, so their empty callback is not called.
  int code = SQLITE_ROW;
  while ((code = sqlite3_step(statement.get())) == SQLITE_ROW) onRow(statement.get());
  if (code != SQLITE_DONE) Fail(code, "cannot read or write it");
}

void GamesDatabase::Exec(const char* sql) {
  const int code = sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr);
  if (code != SQLITE_OK) Fail(code, std::string("cannot run ") + sql);
}

// Works for errors while opening and for those of later queries, so DamagedError can also appear
// in mid-run. Its text leaves out the label; OpenMovingDamagedAside adds the path itself.
void GamesDatabase::Fail(int code, const std::string& what) const {
  const std::string message = sqlite3_errmsg(db_.get());
  // Extended codes keep the primary code in their low byte. SQLITE_CORRUPT_INDEX is 779, or 0x30B,
  // and masks to 11, which is SQLITE_CORRUPT.
  const int primary = code & 0xff;
  if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT) throw DamagedError(message);
  throw std::runtime_error("Games database " + label_ + ": " + what + ": " + message);
}

// Returns true for an empty database of version 0 and false for one that matches the schema; other
// contents throw. A throw leaves the read transaction open, and it ends when OpenPath unwinds and
// closes the connection.
bool GamesDatabase::Validate() {
  const auto none = [](sqlite3_stmt*) {};
  // One read transaction, so every check sees the same file.
  Each(Prepare("BEGIN"), none);
  std::string firstCheck;
  // A sound file gives the single row "ok", a faulty one a row for each problem. The first is
  // enough for the message.
  Each(Prepare("PRAGMA quick_check"), [&](sqlite3_stmt* s) {
    if (firstCheck.empty()) firstCheck = ColumnText(s, 0);
  });
  if (firstCheck != "ok") throw DamagedError("integrity check failed: " + firstCheck);
  int64_t version = 0;
  Each(Prepare("PRAGMA user_version"),
       [&](sqlite3_stmt* s) { version = sqlite3_column_int64(s, 0); });
  std::vector<std::pair<std::string, std::string>> objects;  // type, name
  // SQLite's own objects are skipped, such as the automatic index behind a TEXT PRIMARY KEY. The
  // escape matters because a bare underscore in LIKE matches any character.
  Each(Prepare("SELECT type, name FROM sqlite_master WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"),
       [&](sqlite3_stmt* s) { objects.emplace_back(ColumnText(s, 0), ColumnText(s, 1)); });
  // Both conditions count: a file that has tables but still says version 0 is not taken for a new
  // one and fails the version test below.
  if (version == 0 && objects.empty()) {
    Each(Prepare("COMMIT"), none);
    return true;
  }
  if (version != 1)
    throw DamagedError("schema version " + std::to_string(version) + " instead of 1");
  for (const auto& object : objects) {
    // Not a structured binding: clang 14, which builds the fuzzing targets, cannot capture one.
    const auto& [type, name] = object;
    // The type must match as well as the name, so an index, view or trigger is refused whatever it
    // is called.
    const bool known =
        type == "table" && std::any_of(Tables().begin(), Tables().end(),
                                       [&](const TableSpec& t) { return object.second == t.Name; });
    if (!known) throw DamagedError("unexpected " + type + " '" + name + "'");
  }
  for (const TableSpec& table : Tables()) {
    Statement info = Prepare("SELECT name, type, \"notnull\", pk FROM pragma_table_info(?1)");
    sqlite3_bind_text(info.get(), 1, table.Name, -1, SQLITE_STATIC);
    size_t n = 0;
    bool match = true;
    // Columns are compared by position, so a changed order fails too. Surplus columns are only
    // counted: a sixth column in slots leaves match true, but n ends at 6 against 5.
    Each(info, [&](sqlite3_stmt* s) {
      if (n < table.Columns.size()) {
        const ColumnSpec& c = table.Columns[n];
        match = match && sqlite3_stricmp(ColumnText(s, 0).c_str(), c.Name) == 0 &&
                sqlite3_stricmp(ColumnText(s, 1).c_str(), c.Type) == 0 &&
                (sqlite3_column_int(s, 2) != 0) == c.NotNull && sqlite3_column_int(s, 3) == c.Key;
      }
      ++n;
    });
    if (n == 0) throw DamagedError(std::string("no table ") + table.Name);
    if (!match || n != table.Columns.size())
      throw DamagedError(std::string("table ") + table.Name + " has other columns");
  }
  Each(Prepare("COMMIT"), none);
  return false;
}

void GamesDatabase::Initialise(bool isNew) {
  // These run at every opening, because synchronous belongs to the connection and is not stored in
  // the file. They stay outside the transaction, where SQLite would refuse them.
  Exec("PRAGMA journal_mode=WAL");
  Exec("PRAGMA synchronous=NORMAL");
  if (!isNew) return;
  // Tables and version are committed together, so an interruption leaves an empty file of version
  // 0, not a partial one that Validate would reject. If two clients both find the file empty, the
  // second waits here, and IF NOT EXISTS then makes its creation a no-op.
  Exec("BEGIN IMMEDIATE");
  for (const TableSpec& table : Tables()) Exec(table.Create);
  Exec("PRAGMA user_version=1");
  Exec("COMMIT");
}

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

bool GamesDatabase::ReportProgress(const std::string& id, int progress, const std::string& now) {
  progress = std::clamp(progress, 0, 100);
  // The write lock is taken before the read. Otherwise two clients could both see the achievement
  // locked and both announce the unlock.
  Exec("BEGIN IMMEDIATE");
  try {
    const std::optional<Achievement> before = FindAchievement(id);
    // With 60 stored, a report of 40 keeps 60. A report of 150 has been clamped to 100 and
    // unlocks. An earlier stamp is carried over, so later reports of 100 return false and keep the
    // first date.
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
    // A parameter left unbound is NULL, which marks an achievement that is still locked.
    if (unlockedAt) BindText(s.get(), 3, *unlockedAt);
    Each(s, [](sqlite3_stmt*) {});
    Exec("COMMIT");
    return unlocks;
  } catch (...) {
    // Calls SQLite directly because Exec would throw if the rollback failed and so hide the error
    // being rethrown.
    sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

void GamesDatabase::AddScore(const std::string& leaderboard, int64_t score,
                             const std::string& now) {
  Statement s = Prepare("INSERT INTO scores(leaderboard, score, reported_at) VALUES (?1, ?2, ?3)");
  BindText(s.get(), 1, leaderboard);
  sqlite3_bind_int64(s.get(), 2, score);
  BindText(s.get(), 3, now);
  Each(s, [](sqlite3_stmt*) {});
}

// SQLite reads a negative limit as no limit; zero gives an empty list.
std::vector<GamesDatabase::Score> GamesDatabase::TopScores(const std::string& leaderboard,
                                                           int limit) {
  // rowid last: reports stamped in the same millisecond still list the later one first.
  Statement s = Prepare(
      "SELECT score, reported_at FROM scores WHERE leaderboard = ?1 "
      "ORDER BY score DESC, reported_at DESC, rowid DESC LIMIT ?2");
  BindText(s.get(), 1, leaderboard);
  sqlite3_bind_int(s.get(), 2, limit);
  std::vector<Score> out;
  Each(s, [&](sqlite3_stmt* row) {
    out.push_back({sqlite3_column_int64(row, 0), ColumnText(row, 1)});
  });
  return out;
}

std::optional<int64_t> GamesDatabase::BestScore(const std::string& leaderboard) {
  Statement s = Prepare("SELECT max(score) FROM scores WHERE leaderboard = ?1");
  BindText(s.get(), 1, leaderboard);
  std::optional<int64_t> best;
  Each(s, [&](sqlite3_stmt* row) {
    // max() over no rows still returns one row, holding NULL. The type test keeps that apart from
    // a real score of 0.
    if (sqlite3_column_type(row, 0) != SQLITE_NULL) best = sqlite3_column_int64(row, 0);
  });
  return best;
}

int64_t GamesDatabase::ScoreCount(const std::string& leaderboard) {
  Statement s = Prepare("SELECT count(*) FROM scores WHERE leaderboard = ?1");
  BindText(s.get(), 1, leaderboard);
  int64_t n = 0;
  Each(s, [&](sqlite3_stmt* row) { n = sqlite3_column_int64(row, 0); });
  return n;
}

// EXISTS stops at the first row, so the cost does not grow with the number of scores. An
// achievement row with progress 0 counts as history too.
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
    // SQLite gives a null pointer for an empty blob, and Data then stays empty.
    if (bytes && size > 0) slot.Data.assign(bytes, bytes + size);
    slot.Description = ColumnText(row, 1);
    // An absent playtime stays unset instead of becoming 0, because callers compare it when
    // looking for conflicts.
    if (sqlite3_column_type(row, 2) != SQLITE_NULL)
      slot.PlayedTimeMs = sqlite3_column_int64(row, 2);
    slot.ModifiedAt = ColumnText(row, 3);
    found = std::move(slot);
  });
  return found;
}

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
  // The upsert replaces all the other columns, so leaving this one unbound clears a playtime
  // stored earlier.
  if (slot.PlayedTimeMs) sqlite3_bind_int64(s.get(), 4, *slot.PlayedTimeMs);
  BindText(s.get(), 5, slot.ModifiedAt);
  Each(s, [](sqlite3_stmt*) {});
}
