// What the database targets share: inputs are built in an in-memory database and written to the
// file in one go (a row at a time on disk costs a journal and two syncs each), into a folder on
// the fastest file system there is.
#pragma once

#include <sqlite3.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fuzz {

inline std::vector<std::string> Split(const std::string& line, char by) {
  std::vector<std::string> out(1);
  for (char c : line) {
    if (c == by)
      out.emplace_back();
    else
      out.back() += c;
  }
  return out;
}

// An empty folder of this process's own for one input; the last input's files go first.
inline std::filesystem::path FreshFolder(const char* name) {
  namespace fs = std::filesystem;
  static const fs::path dir =
      fs::temp_directory_path() / (std::string(name) + "-" + std::to_string(getpid()));
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    fs::remove_all(it->path(), ec);
  fs::create_directories(dir);
  return dir;
}

// SQLite's pages and small objects from buffers of its own: under the address sanitizer every
// allocation costs a stack trace. Before the first use of SQLite.
inline void FewerAllocations() {
  static const bool done = [] {
    constexpr int kPage = 4096 + 256, kPages = 512;
    static std::vector<char> pages(static_cast<size_t>(kPage) * kPages);
    sqlite3_config(SQLITE_CONFIG_PAGECACHE, pages.data(), kPage, kPages);
    sqlite3_config(SQLITE_CONFIG_LOOKASIDE, 1200, 200);
    return true;
  }();
  (void)done;
}

inline sqlite3* OpenMemory() {
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  return db;
}

// A copy of `file` in memory; null when it cannot be read.
inline sqlite3* LoadMemory(const std::filesystem::path& file) {
  sqlite3* disk = nullptr;
  sqlite3* db = OpenMemory();
  if (sqlite3_open_v2(file.c_str(), &disk, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_backup* copy = sqlite3_backup_init(db, "main", disk, "main");
    if (copy) {
      sqlite3_backup_step(copy, -1);
      sqlite3_backup_finish(copy);
    }
  }
  sqlite3_close(disk);
  return db;
}

// Writes the in-memory database `db` as the file `file` and closes it.
inline void SaveMemory(sqlite3* db, const std::filesystem::path& file) {
  sqlite3_int64 size = 0;
  unsigned char* bytes = sqlite3_serialize(db, "main", &size, 0);
  if (FILE* out = std::fopen(file.c_str(), "wb")) {
    if (bytes) std::fwrite(bytes, 1, static_cast<size_t>(size), out);
    std::fclose(out);
  }
  sqlite3_free(bytes);
  sqlite3_close(db);
}

// Schema work on the main database only: nothing that reaches another file.
inline int AuthorizeDamage(void*, int action, const char* a, const char*, const char* database,
                           const char*) {
  switch (action) {
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
      return SQLITE_DENY;
    case SQLITE_PRAGMA: {
      const std::string name = a ? a : "";
      for (const char* allowed : {"user_version", "application_id", "writable_schema",
                                  "schema_version", "ignore_check_constraints"})
        if (sqlite3_stricmp(name.c_str(), allowed) == 0) return SQLITE_OK;
      return SQLITE_DENY;
    }
    default:
      return database && sqlite3_stricmp(database, "main") != 0 &&
                     sqlite3_stricmp(database, "temp") != 0
                 ? SQLITE_DENY
                 : SQLITE_OK;
  }
}

inline bool Mentions(const char* sql, const char* word) {
  std::string lower;
  for (const char* c = sql; *c; ++c)
    lower += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
  return lower.find(word) != std::string::npos;
}

// Runs `sql` (at most 64 statements) on `db` as another tool might: the schema may change in any
// way, but nothing reaches another file and nothing runs for long.
inline void DamageSchema(sqlite3* db, const std::string& sql) {
  sqlite3_set_authorizer(db, AuthorizeDamage, nullptr);
  sqlite3_limit(db, SQLITE_LIMIT_LENGTH, 1 << 20);
  // A statement that would run forever is cut short.
  sqlite3_progress_handler(
      db, 100000, [](void*) { return 1; }, nullptr);
  const char* at = sql.c_str();
  for (int n = 0; *at && n < 64; ++n) {
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db, at, -1, &statement, &tail) != SQLITE_OK || tail == at) break;
    // VACUUM INTO writes a file of its own.
    if (statement && !Mentions(sqlite3_sql(statement), "vacuum"))
      while (sqlite3_step(statement) == SQLITE_ROW) {
      }
    sqlite3_finalize(statement);
    at = tail;
  }
  sqlite3_progress_handler(db, 0, nullptr, nullptr);
  sqlite3_set_authorizer(db, nullptr, nullptr);
}

}  // namespace fuzz
