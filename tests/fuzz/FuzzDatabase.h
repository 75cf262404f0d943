// What the database targets share: inputs are built in an in-memory database and written to the
// file in one go (a row at a time on disk costs a journal and two syncs each), into a folder on
// the fastest file system there is.
#pragma once

#include <sqlite3.h>
#include <unistd.h>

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

}  // namespace fuzz
