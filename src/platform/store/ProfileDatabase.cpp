/*
 * Keeps typed key/value rows in one SQLite table and writes changed rows back in batches. Open
 * runs the stages in a fixed order: Validate reads every row and queues repairs, Initialise sets
 * up the connection and prepares the shared statements, and Repair uses those statements to put
 * the queued rows right. A file whose content or layout does not fit leaves Validate as an
 * exception, before Initialise can alter it. After that, Write sends each batch through WriteOnce
 * as a single transaction and reports failure as text instead of throwing.
 */
#include "ProfileDatabase.h"

#include <sqlite3.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <tuple>

#include "DamagedFile.h"
#include "NumberText.h"

namespace {

// Write compares a returned message with this text to decide whether to retry, so Reason must hand
// it back unchanged.
constexpr const char* kDiskFull = "the disk is full";

// Opening may have to wait for another connection's recovery; a frame's flush should not.
constexpr int kOpenBusyTimeoutMs = 2000;
constexpr int kFlushBusyTimeoutMs = 100;

// Validate checks a file's columns against this shape, so the two must change together. The value
// column has no declared type, which keeps SQLite from converting what is stored in it.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS profile(key TEXT PRIMARY KEY, type TEXT NOT NULL CHECK (type IN "
    "('int','float','string')), value)";
constexpr const char* kUpsert =
    "INSERT INTO profile(key, type, value) VALUES (?1, ?2, ?3) "
    "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value";

// Indexed by the variant's alternative, so the names must stay in the order int32_t, float, string
// and within the table's CHECK list. The result is a string literal, which is why callers can bind
// it as SQLITE_STATIC.
const char* TypeName(const ProfileStore::Value& value) {
  constexpr const char* kNames[] = {"int", "float", "string"};
  return kNames[value.index()];
}

const char* StorageName(int storageClass) {
  switch (storageClass) {
    case SQLITE_INTEGER:
      return "an integer";
    case SQLITE_FLOAT:
      return "a real";
    case SQLITE_TEXT:
      return "a text";
    case SQLITE_BLOB:
      return "a blob";
    default:
      return "a null";
  }
}

// The text is fetched before its size because fetching may convert the value, and the size must be
// that of the converted form. Using the size keeps embedded NUL bytes; a null column gives an
// empty string.
std::string ColumnText(sqlite3_stmt* statement, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  const int size = sqlite3_column_bytes(statement, column);
  return text ? std::string(text, static_cast<size_t>(size)) : std::string();
}

// The value of column `column` as the declared `type`, when it is one or converts to one exactly.
std::optional<ProfileStore::Value> Convert(sqlite3_stmt* s, int column, const std::string& type) {
  // The storage class has to be read before ColumnText, which may convert the column.
  const int storage = sqlite3_column_type(s, column);
  constexpr int64_t kIntMin = std::numeric_limits<int32_t>::min();
  constexpr int64_t kIntMax = std::numeric_limits<int32_t>::max();
  constexpr double kFloatMax = std::numeric_limits<float>::max();
  const std::string text = storage == SQLITE_TEXT ? ColumnText(s, column) : std::string();
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (type == "int") {
    if (storage == SQLITE_INTEGER) {
      const int64_t v = sqlite3_column_int64(s, column);
      // An integer outside the 32-bit range, such as 3000000000, falls through to the nullopt at
      // the end rather than being cut down.
      if (v >= kIntMin && v <= kIntMax) return static_cast<int32_t>(v);
    } else if (storage == SQLITE_FLOAT) {
      const double v = sqlite3_column_double(s, column);
      // 5.0 becomes 5, while 5.5 fails the trunc test. An infinity equals its own trunc but is
      // stopped by the range test, so the cast only sees values an int32_t can hold.
      if (v == std::trunc(v) && v >= static_cast<double>(kIntMin) &&
          v <= static_cast<double>(kIntMax))
        return static_cast<int32_t>(v);
    } else if (storage == SQLITE_TEXT) {
      int32_t v = 0;
      // The whole text must be consumed: "12" reads as 12, but "12 " and "12abc" are refused.
      auto [ptr, ec] = std::from_chars(begin, end, v);
      if (ec == std::errc() && ptr == end && !text.empty()) return v;
    }
  } else if (type == "float") {
    // SQLite keeps a NaN as NULL.
    if (storage == SQLITE_NULL) return std::numeric_limits<float>::quiet_NaN();
    double v = 0.0;
    bool read = false;
    if (storage == SQLITE_FLOAT) {
      v = sqlite3_column_double(s, column);
      read = true;
    } else if (storage == SQLITE_INTEGER) {
      const int64_t i = sqlite3_column_int64(s, column);
      // Exact only where a float holds every whole number.
      read = i >= -(int64_t{1} << 24) && i <= (int64_t{1} << 24);
      v = static_cast<double>(i);
    } else if (storage == SQLITE_TEXT) {
      read = NumberText::Parse(text, v);
    }
    // Infinities and NaN pass, since a float has them too. A finite value beyond the float range,
    // such as 1e39, is refused because casting it would be undefined. A fraction like 0.1 is
    // accepted and rounded to the nearest float.
    if (read && (!std::isfinite(v) || (v <= kFloatMax && v >= -kFloatMax)))
      return static_cast<float>(v);
  } else if (type == "string") {
    if (storage == SQLITE_TEXT) return text;
    // The integer 42 becomes "42". Reals, blobs and nulls are not turned into strings and end in
    // the nullopt below.
    if (storage == SQLITE_INTEGER) return std::to_string(sqlite3_column_int64(s, column));
  }
  return std::nullopt;
}

std::string Describe(const ProfileStore::Value& value) {
  if (const auto* i = std::get_if<int32_t>(&value)) return "the int " + std::to_string(*i);
  if (const auto* f = std::get_if<float>(&value)) {
    char buffer[32];
    // Nine significant digits tell any two floats apart, so 0.1f shows as 0.100000001.
    std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(*f));
    return std::string("the float ") + buffer;
  }
  return "the string '" + std::get<std::string>(value) + "'";
}

// SQLite's reason in the words a player needs: a full disk or a missing permission says so.
std::string Reason(sqlite3* db, int code) {
  // Extended result codes carry the primary code in their low byte: SQLITE_IOERR_WRITE is 778, and
  // 778 & 0xff is 10, SQLITE_IOERR. The system error is looked at as well because a full disk can
  // also surface as an I/O error with ENOSPC.
  const int primary = code & 0xff;
  const int error = db ? sqlite3_system_errno(db) : 0;
  if (primary == SQLITE_FULL || error == ENOSPC) return kDiskFull;
  if (error == EROFS) return "the file system is read-only";
  if (error == EACCES || error == EPERM || primary == SQLITE_READONLY || primary == SQLITE_PERM)
    return "no permission to write there";
  std::string reason = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
  if (error != 0) reason += std::string(" (") + std::strerror(error) + ")";
  return reason;
}

bool EqualsIgnoringCase(const std::string& a, const char* b) {
  return sqlite3_stricmp(a.c_str(), b) == 0;
}

}  // namespace

// sqlite3_close_v2 defers the close until the last statement is finalized, so the handle and the
// statements may be destroyed in either order.
void ProfileDatabase::Closer::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

void ProfileDatabase::Finalizer::operator()(sqlite3_stmt* statement) const {
  sqlite3_finalize(statement);
}

// Fills `rows` with the readable rows and `notes` with what was repaired or could not be. Throws
// when the file cannot be opened or written, is damaged, or has a schema of someone else's; `self`
// then closes the connection on the way out.
std::unique_ptr<ProfileDatabase> ProfileDatabase::Open(const std::filesystem::path& file,
                                                       std::vector<Row>& rows,
                                                       std::vector<std::string>& notes) {
  std::unique_ptr<ProfileDatabase> self(new ProfileDatabase);
  self->file_ = file;
  sqlite3* raw = nullptr;
  const int opened =
      sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  // SQLite usually hands back a handle even when opening fails. It is owned before the result is
  // checked so that it gets closed, and it still supplies the error text below.
  self->db_.reset(raw);
  if (opened != SQLITE_OK) {
    throw std::runtime_error("Cannot open profile database " + file.string() + ": " +
                             Reason(raw, opened));
  }
  // SQLite falls back to reading a file it may not write; the whole session would then be lost.
  if (sqlite3_db_readonly(raw, "main") == 1) {
    throw std::runtime_error("Cannot write profile database " + file.string() +
                             ": the file is read-only (no permission to write it)");
  }
  // From here on codes are extended, which is why Fail and Reason mask them before comparing.
  sqlite3_extended_result_codes(raw, 1);
  sqlite3_busy_timeout(raw, kOpenBusyTimeoutMs);
  // A closing connection would checkpoint a WAL into a file that may yet prove foreign and be moved
  // aside unchanged.
  sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, static_cast<int*>(nullptr));
  const bool isNew = self->Validate(rows);
  sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, static_cast<int*>(nullptr));
  self->Initialise(isNew);
  // Must follow Initialise: it steps begin_, commit_ and rollback_, which are prepared there.
  self->Repair(notes);
  sqlite3_busy_timeout(raw, kFlushBusyTimeoutMs);
  return self;
}

ProfileDatabase::~ProfileDatabase() = default;

// The raw statement is owned before the code is checked, so nothing leaks when Fail throws.
// Callers can rely on getting a usable statement.
ProfileDatabase::Statement ProfileDatabase::Prepare(const char* sql) const {
  sqlite3_stmt* raw = nullptr;
  const int code = sqlite3_prepare_v3(db_.get(), sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
  Statement statement(raw);
  if (code != SQLITE_OK) Fail(code, "cannot prepare a statement");
  return statement;
}

// Never returns. Codes that say the content itself is unusable become DamagedError; a lock, a
// permission or a full disk becomes a plain runtime_error, so a healthy file is not reported as
// damaged.
void ProfileDatabase::Fail(int code, const std::string& what) const {
  const int primary = code & 0xff;
  if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT)
    throw DamagedError(sqlite3_errmsg(db_.get()));
  throw std::runtime_error("Profile database " + file_.string() + ": " + what + ": " +
                           Reason(db_.get(), code));
}

// Returns true for an empty database that still needs its table, and false once the rows of an
// existing one have been read. Faults of the whole file throw; faults of single rows only go into
// repairs_, for Repair to apply later.
bool ProfileDatabase::Validate(std::vector<Row>& rows) {
  // Steps a statement to its end, passing each row to `onRow`, which is null for statements whose
  // rows do not matter. Any ending other than SQLITE_DONE throws through Fail.
  const auto each = [this](const char* sql, const std::function<void(sqlite3_stmt*)>& onRow) {
    Statement statement = Prepare(sql);
    int code = SQLITE_ROW;
    while ((code = sqlite3_step(statement.get())) == SQLITE_ROW) {
      if (onRow) onRow(statement.get());
    }
    if (code != SQLITE_DONE) Fail(code, "cannot read it");
  };
  // One read transaction, so every check sees the same file.
  each("BEGIN", nullptr);

  // A row that breaks the table's constraints is a row for the salvage below, not damage.
  std::string firstFault;
  each("PRAGMA quick_check", [&](sqlite3_stmt* s) {
    const std::string line = ColumnText(s, 0);
    if (line == "ok" || line.rfind("CHECK constraint failed in profile", 0) == 0 ||
        line.rfind("NULL value in profile.", 0) == 0)
      return;
    // quick_check may list many faults; the first is enough for the message.
    if (firstFault.empty()) firstFault = line;
  });
  if (!firstFault.empty()) throw DamagedError("integrity check failed: " + firstFault);

  int64_t version = 0;
  each("PRAGMA user_version", [&](sqlite3_stmt* s) { version = sqlite3_column_int64(s, 0); });
  std::vector<std::pair<std::string, std::string>> objects;  // type, name
  // An unescaped underscore would match any character in LIKE. The names skipped are SQLite's own,
  // such as the automatic index behind the text primary key.
  each("SELECT type, name FROM sqlite_master WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\'",
       [&](sqlite3_stmt* s) { objects.emplace_back(ColumnText(s, 0), ColumnText(s, 1)); });

  // A newly created file has user_version 0 and no objects. Version 0 with objects present is not
  // new and is refused by the version check below.
  if (version == 0 && objects.empty()) {
    // The read transaction must end here, because Initialise changes the journal mode and begins a
    // transaction of its own, and neither works inside an open one.
    each("COMMIT", nullptr);
    return true;
  }
  bool hasTable = false;
  // Tables and indexes of someone's own beside the profile table are left as they are.
  for (const auto& [type, name] : objects) {
    if (type == "table" && name == "profile") {
      hasTable = true;
    } else if (type != "table" && type != "index" && type != "trigger" && type != "view") {
      throw DamagedError("unexpected " + type + " '" + name + "'");
    }
  }
  if (version != 1) {
    throw DamagedError("schema version " + std::to_string(version) + " instead of 1");
  }
  if (!hasTable) throw DamagedError("no profile table");

  struct Column {
    std::string Name, Type;
    bool NotNull;
    int Key;
  };
  std::vector<Column> columns;
  // In table_info, column 1 is the name, 2 the declared type, 3 the NOT NULL flag and 5 the
  // position in the primary key, counted from 1, with 0 for columns outside it.
  each("PRAGMA table_info(profile)", [&](sqlite3_stmt* s) {
    columns.push_back({ColumnText(s, 1), ColumnText(s, 2), sqlite3_column_int(s, 3) != 0,
                       sqlite3_column_int(s, 5)});
  });
  // Requiring position 1 for the key and 0 for the others refuses a composite primary key. Names
  // and types ignore case, as SQLite does.
  const bool columnsMatch = columns.size() == 3 && EqualsIgnoringCase(columns[0].Name, "key") &&
                            EqualsIgnoringCase(columns[0].Type, "TEXT") && columns[0].Key == 1 &&
                            EqualsIgnoringCase(columns[1].Name, "type") &&
                            EqualsIgnoringCase(columns[1].Type, "TEXT") && columns[1].NotNull &&
                            columns[1].Key == 0 && EqualsIgnoringCase(columns[2].Name, "value") &&
                            columns[2].Type.empty() && columns[2].Key == 0;
  if (!columnsMatch) {
    std::string names;
    for (const Column& column : columns) names += (names.empty() ? "" : ", ") + column.Name;
    throw DamagedError("table profile has columns (" + names + ") instead of (key, type, value)");
  }

  // A foreign schema does not stop the reading: its rows are still collected and travel in the
  // exception. The constant 0 replaces rowid in that query because such a table may have none, and
  // no repair will need it.
  const std::string foreign = ForeignSchema(objects, columns[2].NotNull);
  // Row by row: a value of another storage class that converts exactly is converted; a row that
  // cannot be read is dropped. Both are put right in the file once the original is kept.
  each(foreign.empty() ? "SELECT rowid, key, type, value FROM profile"
                       : "SELECT 0, key, type, value FROM profile",
       [&](sqlite3_stmt* s) {
         const int64_t rowid = sqlite3_column_int64(s, 0);
         // Types before texts: reading a column as text converts it.
         const bool textKey = sqlite3_column_type(s, 1) == SQLITE_TEXT;
         std::string key = ColumnText(s, 1);
         const std::string type = ColumnText(s, 2);
         const int storage = sqlite3_column_type(s, 3);
         // A repair without a value means the row is to be deleted. It is found by row id, since
         // its key may be null or a blob.
         const auto drop = [&](const std::string& why) {
           repairs_.push_back(
               {rowid, key, std::nullopt,
                "Profile row '" + key + "' cannot be read (" + why + "); dropped it"});
         };
         if (!textKey) return drop("its key is not a text");
         const std::string holding = "type '" + type + "' but " + StorageName(storage) + " value";
         std::optional<ProfileStore::Value> value = Convert(s, 3, type);
         if (!value) return drop(holding);
         // A null float counts as native because that is how a NaN is stored. The integer 540
         // under type float is not: it is read as 540 and queued to be rewritten as a real.
         const bool native =
             (type == "int" && storage == SQLITE_INTEGER) ||
             (type == "float" && (storage == SQLITE_FLOAT || storage == SQLITE_NULL)) ||
             (type == "string" && storage == SQLITE_TEXT);
         if (!native) {
           // The key and value are copied into the repair first, since the line that adds the row
           // moves both away.
           repairs_.push_back({rowid, key, *value,
                               "Profile row '" + key + "' had " + holding + "; converted it to " +
                                   Describe(*value)});
         }
         rows.emplace_back(std::move(key), std::move(*value));
       });
  each("COMMIT", nullptr);
  // Only the notes of the queued repairs are kept. The repairs themselves are discarded, as a
  // foreign file is not modified, and the rows leave through the exception instead of `rows`.
  if (!foreign.empty()) {
    std::vector<std::string> notes;
    for (const RowRepair& r : repairs_) notes.push_back(r.Note);
    repairs_.clear();
    throw ForeignSchemaError(foreign, std::move(rows), std::move(notes));
  }
  return false;
}

// Returns what makes the table unfit for the game's writes, worded for a message, or an empty
// string when it fits.
std::string ProfileDatabase::ForeignSchema(
    const std::vector<std::pair<std::string, std::string>>& objects, bool valueNotNull) const {
  // A trigger or view may do anything when the game writes.
  for (const auto& [type, name] : objects)
    if (type == "trigger" || type == "view") return "a " + type + " '" + name + "'";
  // The game keeps a NaN as a null.
  if (valueNotNull) return "its value column refuses a null";
  // Gives the first column of the first row as text. A failed or empty query gives an empty
  // string, which matches none of the expected answers below and so counts as foreign.
  const auto scalar = [this](const char* sql, const std::string& bound) {
    Statement s = Prepare(sql);
    sqlite3_bind_text(s.get(), 1, bound.c_str(), -1, SQLITE_TRANSIENT);
    return sqlite3_step(s.get()) == SQLITE_ROW ? ColumnText(s.get(), 0) : std::string();
  };
  // Generated columns do not show among the three.
  if (scalar("SELECT count(*) FROM pragma_table_xinfo(?1)", "profile") != "3")
    return "columns of its own beyond (key, type, value)";
  // Preparing is the whole test: the query is never run. Prepare is not used because it would
  // throw, while here the failure is the answer. Finalizing the null left by a failed prepare does
  // nothing.
  sqlite3_stmt* rowid = nullptr;
  const int code = sqlite3_prepare_v2(db_.get(), "SELECT rowid FROM profile", -1, &rowid, nullptr);
  sqlite3_finalize(rowid);
  if (code != SQLITE_OK) return "a table without row ids";
  // An index may refuse a write (unique, or a failing expression or condition); the key's
  // may read two keys as one.
  std::vector<std::tuple<std::string, bool, std::string, bool>> indexes;
  {
    // "unique" is quoted because it is an SQL keyword. An origin of pk marks the index behind the
    // primary key.
    Statement list =
        Prepare("SELECT name, \"unique\", origin, partial FROM pragma_index_list('profile')");
    while (sqlite3_step(list.get()) == SQLITE_ROW)
      indexes.emplace_back(ColumnText(list.get(), 0), sqlite3_column_int(list.get(), 1) != 0,
                           ColumnText(list.get(), 2), sqlite3_column_int(list.get(), 3) != 0);
  }
  for (const auto& [name, unique, origin, partial] : indexes) {
    if (origin == "pk") {
      // Under NOCASE, for example, 'Gold' and 'gold' would collide, and writing one would
      // overwrite the other.
      if (!EqualsIgnoringCase(scalar("SELECT coll FROM pragma_index_xinfo(?1) WHERE key = 1", name),
                              "BINARY"))
        return "keys compared by another collation";
    } else if (unique || partial ||
               scalar("SELECT count(*) FROM pragma_index_xinfo(?1) WHERE key = 1 AND cid = -2",
                      name) != "0") {
      // A cid of -2 marks an indexed expression. Plain, non-unique indexes over ordinary columns
      // get past this test and are accepted.
      return "an index '" + name + "' that may refuse a write";
    }
  }
  return "";
}

void ProfileDatabase::Initialise(bool isNew) {
  const auto exec = [this](const char* sql) {
    const int code = sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) Fail(code, std::string("cannot set it up (") + sql + ")");
  };
  exec("PRAGMA journal_mode=WAL");
  // With WAL this survives a crash of the game; only a power cut may lose the last commits.
  exec("PRAGMA synchronous=NORMAL");
  if (isNew) {
    // The table and the version are committed together. A crash between two separate commits would
    // leave a profile table at version 0, which Validate refuses on the next start.
    exec("BEGIN IMMEDIATE");
    exec(kCreateTable);
    exec("PRAGMA user_version=1");
    exec("COMMIT");
  }
  // The CHECK's three-item IN list makes SQLite build a temporary index for every row written,
  // tripling the cost of a flush; this connection only writes types from TypeName.
  exec("PRAGMA ignore_check_constraints=ON");
  // A small disk must never fill up with the log alone: checkpoint often, keep little of it, and
  // start every session with an empty one (a crashed session may have left a long one).
  exec("PRAGMA wal_autocheckpoint=64");
  // With 4096-byte pages, the 64-page checkpoint interval is 64 * 4096 = 262144 bytes, the same as
  // this limit.
  exec("PRAGMA journal_size_limit=262144");
  // The result is not checked, so another connection that holds up the checkpoint does not make
  // opening fail.
  sqlite3_wal_checkpoint_v2(db_.get(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  begin_ = Prepare("BEGIN IMMEDIATE");
  commit_ = Prepare("COMMIT");
  rollback_ = Prepare("ROLLBACK");
  upsert_ = Prepare(kUpsert);
}

// A failed copy or transaction is added to `notes` rather than thrown, because the caller already
// holds the converted rows. The rows left in the file are then found and queued again at the next
// opening.
void ProfileDatabase::Repair(std::vector<std::string>& notes) {
  if (repairs_.empty()) return;
  for (const RowRepair& r : repairs_) notes.push_back(r.Note);
  // The file is only changed once a copy of it as it was is kept.
  const std::filesystem::path copy = DamagedFile::UnusedName(file_);
  // VACUUM INTO writes one consistent file that includes what is still in the WAL. It leaves the
  // source untouched, so the row ids collected by Validate still apply. It refuses a target that
  // already has content, hence the unused name.
  Statement keep = Prepare("VACUUM INTO ?1");
  sqlite3_bind_text(keep.get(), 1, copy.c_str(), -1, SQLITE_TRANSIENT);
  if (sqlite3_step(keep.get()) != SQLITE_DONE) {
    notes.push_back("Could not keep a copy of profile database " + file_.string() + " at " +
                    copy.string() + " (" + sqlite3_errmsg(db_.get()) + "); left the file as it is");
    repairs_.clear();
    return;
  }
  keep.reset();
  Statement update = Prepare("UPDATE profile SET type = ?2, value = ?3 WHERE rowid = ?1");
  Statement remove = Prepare("DELETE FROM profile WHERE rowid = ?1");
  bool ok = sqlite3_step(begin_.get()) == SQLITE_DONE;
  sqlite3_reset(begin_.get());
  for (const RowRepair& r : repairs_) {
    if (!ok) break;
    // Both statements use ?1 for the row id, so one bind serves either.
    sqlite3_stmt* st = r.Value ? update.get() : remove.get();
    sqlite3_bind_int64(st, 1, r.RowId);
    if (r.Value) {
      sqlite3_bind_text(st, 2, TypeName(*r.Value), -1, SQLITE_STATIC);
      if (const auto* i = std::get_if<int32_t>(&*r.Value)) {
        sqlite3_bind_int64(st, 3, *i);
      } else if (const auto* f = std::get_if<float>(&*r.Value)) {
        // SQLite stores a bound NaN as null, so a float row holding the text 'nan' becomes the
        // null that Convert reads as NaN.
        sqlite3_bind_double(st, 3, static_cast<double>(*f));
      } else {
        const auto& text = std::get<std::string>(*r.Value);
        sqlite3_bind_text(st, 3, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
      }
    }
    ok = sqlite3_step(st) == SQLITE_DONE;
    // A statement must be reset before it can be bound again for the next row; the outcome is
    // already held in `ok`.
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
  }
  // The commit is skipped once any step has failed, so the repairs take effect together or not at
  // all.
  ok = ok && sqlite3_step(commit_.get()) == SQLITE_DONE;
  sqlite3_reset(commit_.get());
  if (!ok) {
    const std::string error = sqlite3_errmsg(db_.get());
    // Autocommit is on when BEGIN failed or SQLite has already rolled back by itself; a ROLLBACK
    // would then be an error. The message was copied beforehand because another step would replace
    // it.
    if (!sqlite3_get_autocommit(db_.get())) {
      sqlite3_step(rollback_.get());
      sqlite3_reset(rollback_.get());
    }
    notes.push_back("Could not repair profile database " + file_.string() + " (" + error +
                    "); its rows are read as above until it can be");
  }
  // Reached whether or not the repair succeeded, since the copy exists in both cases.
  notes.push_back("Kept profile database " + file_.string() + " as it was at " + copy.string());
  repairs_.clear();
}

// Returns nothing on success and otherwise the reason as text. The keys and values that `rows`
// points to must stay alive and unchanged until it returns.
std::optional<std::string> ProfileDatabase::Write(const std::vector<RowRef>& rows) {
  if (rows.empty()) return std::nullopt;
  std::optional<std::string> error = WriteOnce(rows);
  // Only a full disk is worth another attempt, and only one. Repeating the whole batch is correct
  // because a failed WriteOnce leaves none of it committed.
  if (!error || *error != kDiskFull) return error;
  // The log's frames are copied into the database and the log cut to nothing, which frees its
  // space; then once more.
  if (sqlite3_wal_checkpoint_v2(db_.get(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) !=
      SQLITE_OK)
    return error;
  return WriteOnce(rows);
}

// Writes all rows or none. If a key occurs twice in the batch, the later row wins through the
// upsert.
std::optional<std::string> ProfileDatabase::WriteOnce(const std::vector<RowRef>& rows) {
  sqlite3* db = db_.get();
  // The step's code is kept and the statement reset at once, ready for its next use. A reset keeps
  // the bindings, so they are cleared separately.
  const auto stepOnce = [](const Statement& statement) {
    const int code = sqlite3_step(statement.get());
    sqlite3_reset(statement.get());
    return code;
  };
  // The reason is taken first, since a rollback would replace the connection's error. The bindings
  // point into the caller's rows and must not outlive the call on this path either.
  const auto failure = [&](int code) {
    std::string message = Reason(db, code);
    sqlite3_clear_bindings(upsert_.get());
    if (!sqlite3_get_autocommit(db)) stepOnce(rollback_);
    return message;
  };
  // BEGIN IMMEDIATE takes the write lock up front, so a rival writer shows here, after at most the
  // flush timeout, and not halfway through the rows.
  if (const int code = stepOnce(begin_); code != SQLITE_DONE) return failure(code);
  sqlite3_stmt* upsert = upsert_.get();
  for (const RowRef& row : rows) {
    // SQLITE_STATIC avoids a copy: the row's strings outlive the step that reads them. Passing the
    // size keeps embedded NUL bytes.
    sqlite3_bind_text(upsert, 1, row.Key->data(), static_cast<int>(row.Key->size()), SQLITE_STATIC);
    sqlite3_bind_text(upsert, 2, TypeName(*row.Data), -1, SQLITE_STATIC);
    if (const auto* i = std::get_if<int32_t>(row.Data)) {
      sqlite3_bind_int64(upsert, 3, *i);
    } else if (const auto* f = std::get_if<float>(row.Data)) {
      sqlite3_bind_double(upsert, 3, static_cast<double>(*f));
    } else {
      const auto& text = std::get<std::string>(*row.Data);
      sqlite3_bind_text(upsert, 3, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
    }
    if (const int code = stepOnce(upsert_); code != SQLITE_DONE) return failure(code);
  }
  // The rows are only borrowed.
  sqlite3_clear_bindings(upsert);
  // Changed pages may reach the disk only now, so a full disk can show up here after every upsert
  // has succeeded.
  if (const int code = stepOnce(commit_); code != SQLITE_DONE) return failure(code);
  // Counts committed batches only, as every failure returns earlier.
  ++transactions_;
  return std::nullopt;
}
