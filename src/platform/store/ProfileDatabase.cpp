#include "ProfileDatabase.h"

#include <sqlite3.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace {

// Opening may have to wait for another connection's recovery; a frame's flush should not.
constexpr int kOpenBusyTimeoutMs = 2000;
constexpr int kFlushBusyTimeoutMs = 100;

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS profile(key TEXT PRIMARY KEY, type TEXT NOT NULL CHECK (type IN "
    "('int','float','string')), value)";
constexpr const char* kUpsert =
    "INSERT INTO profile(key, type, value) VALUES (?1, ?2, ?3) "
    "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value";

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

std::string ColumnText(sqlite3_stmt* statement, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  const int size = sqlite3_column_bytes(statement, column);
  return text ? std::string(text, static_cast<size_t>(size)) : std::string();
}

bool EqualsIgnoringCase(const std::string& a, const char* b) {
  return sqlite3_stricmp(a.c_str(), b) == 0;
}

}  // namespace

void ProfileDatabase::Closer::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

void ProfileDatabase::Finalizer::operator()(sqlite3_stmt* statement) const {
  sqlite3_finalize(statement);
}

std::unique_ptr<ProfileDatabase> ProfileDatabase::Open(const std::filesystem::path& file,
                                                       std::vector<Row>& rows) {
  std::unique_ptr<ProfileDatabase> self(new ProfileDatabase);
  self->file_ = file;
  sqlite3* raw = nullptr;
  const int opened =
      sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  self->db_.reset(raw);
  if (opened != SQLITE_OK) {
    std::string reason = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(opened);
    if (raw && sqlite3_system_errno(raw) != 0) {
      reason += std::string(" (") + std::strerror(sqlite3_system_errno(raw)) + ")";
    }
    throw std::runtime_error("Cannot open profile database " + file.string() + ": " + reason);
  }
  sqlite3_extended_result_codes(raw, 1);
  sqlite3_busy_timeout(raw, kOpenBusyTimeoutMs);
  // A closing connection would checkpoint a WAL into a file that may yet prove foreign and be moved
  // aside unchanged.
  sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, static_cast<int*>(nullptr));
  const bool isNew = self->Validate(rows);
  sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, static_cast<int*>(nullptr));
  self->Initialise(isNew);
  sqlite3_busy_timeout(raw, kFlushBusyTimeoutMs);
  return self;
}

ProfileDatabase::~ProfileDatabase() = default;

ProfileDatabase::Statement ProfileDatabase::Prepare(const char* sql) const {
  sqlite3_stmt* raw = nullptr;
  const int code = sqlite3_prepare_v3(db_.get(), sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
  Statement statement(raw);
  if (code != SQLITE_OK) Fail(code, "cannot prepare a statement");
  return statement;
}

void ProfileDatabase::Fail(int code, const std::string& what) const {
  const std::string message = sqlite3_errmsg(db_.get());
  const int primary = code & 0xff;
  if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT) throw DamagedError(message);
  throw std::runtime_error("Profile database " + file_.string() + ": " + what + ": " + message);
}

bool ProfileDatabase::Validate(std::vector<Row>& rows) {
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

  std::string firstCheck;
  each("PRAGMA quick_check", [&](sqlite3_stmt* s) {
    if (firstCheck.empty()) firstCheck = ColumnText(s, 0);
  });
  if (firstCheck != "ok") throw DamagedError("integrity check failed: " + firstCheck);

  int64_t version = 0;
  each("PRAGMA user_version", [&](sqlite3_stmt* s) { version = sqlite3_column_int64(s, 0); });
  std::vector<std::pair<std::string, std::string>> objects;  // type, name
  each("SELECT type, name FROM sqlite_master WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\'",
       [&](sqlite3_stmt* s) { objects.emplace_back(ColumnText(s, 0), ColumnText(s, 1)); });

  if (version == 0 && objects.empty()) {
    each("COMMIT", nullptr);
    return true;
  }
  bool hasTable = false;
  for (const auto& [type, name] : objects) {
    if (type != "table" || name != "profile") {
      throw DamagedError("unexpected " + type + " '" + name + "'");
    }
    hasTable = true;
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
  each("PRAGMA table_info(profile)", [&](sqlite3_stmt* s) {
    columns.push_back({ColumnText(s, 1), ColumnText(s, 2), sqlite3_column_int(s, 3) != 0,
                       sqlite3_column_int(s, 5)});
  });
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

  each("SELECT key, type, value FROM profile", [&](sqlite3_stmt* s) {
    if (sqlite3_column_type(s, 0) != SQLITE_TEXT) throw DamagedError("a row has no text key");
    std::string key = ColumnText(s, 0);
    const std::string type = ColumnText(s, 1);
    const int storage = sqlite3_column_type(s, 2);
    const auto mismatch = [&] {
      return DamagedError("row '" + key + "' has type '" + type + "' but " + StorageName(storage) +
                          " value");
    };
    if (type == "int") {
      if (storage != SQLITE_INTEGER) throw mismatch();
      const int64_t value = sqlite3_column_int64(s, 2);
      if (value < std::numeric_limits<int32_t>::min() ||
          value > std::numeric_limits<int32_t>::max()) {
        throw DamagedError("row '" + key + "' holds " + std::to_string(value) +
                           ", too large for an int");
      }
      rows.emplace_back(std::move(key), static_cast<int32_t>(value));
    } else if (type == "float") {
      // SQLite keeps a NaN as NULL.
      if (storage == SQLITE_NULL) {
        rows.emplace_back(std::move(key), std::numeric_limits<float>::quiet_NaN());
        return;
      }
      const double value = sqlite3_column_double(s, 2);
      const double limit = std::numeric_limits<float>::max();
      if (storage != SQLITE_FLOAT || (std::isfinite(value) && (value > limit || value < -limit))) {
        throw mismatch();
      }
      rows.emplace_back(std::move(key), static_cast<float>(value));
    } else if (type == "string") {
      if (storage != SQLITE_TEXT) throw mismatch();
      rows.emplace_back(std::move(key), ColumnText(s, 2));
    } else {
      throw DamagedError("row '" + key + "' has unknown type '" + type + "'");
    }
  });
  each("COMMIT", nullptr);
  return false;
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
    exec("BEGIN IMMEDIATE");
    exec(kCreateTable);
    exec("PRAGMA user_version=1");
    exec("COMMIT");
  }
  // The CHECK's three-item IN list makes SQLite build a temporary index for every row written,
  // tripling the cost of a flush; this connection only writes types from TypeName.
  exec("PRAGMA ignore_check_constraints=ON");
  begin_ = Prepare("BEGIN IMMEDIATE");
  commit_ = Prepare("COMMIT");
  rollback_ = Prepare("ROLLBACK");
  upsert_ = Prepare(kUpsert);
}

std::optional<std::string> ProfileDatabase::Write(const std::vector<RowRef>& rows) {
  if (rows.empty()) return std::nullopt;
  sqlite3* db = db_.get();
  const auto stepOnce = [](const Statement& statement) {
    const int code = sqlite3_step(statement.get());
    sqlite3_reset(statement.get());
    return code;
  };
  const auto failure = [&] {
    std::string message = sqlite3_errmsg(db);
    sqlite3_clear_bindings(upsert_.get());
    if (!sqlite3_get_autocommit(db)) stepOnce(rollback_);
    return message;
  };
  if (stepOnce(begin_) != SQLITE_DONE) return failure();
  sqlite3_stmt* upsert = upsert_.get();
  for (const RowRef& row : rows) {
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
    if (stepOnce(upsert_) != SQLITE_DONE) return failure();
  }
  // The rows are only borrowed.
  sqlite3_clear_bindings(upsert);
  if (stepOnce(commit_) != SQLITE_DONE) return failure();
  ++transactions_;
  return std::nullopt;
}
