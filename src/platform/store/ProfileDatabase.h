#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "ProfileStore.h"

struct sqlite3;
struct sqlite3_stmt;

/// The SQLite file behind a ProfileStore: table profile(key, type, value), user_version 1, WAL.
class ProfileDatabase {
 public:
  /// The file is not this game's profile database. It was only read, never written.
  class DamagedError : public std::runtime_error {
   public:
    using std::runtime_error::runtime_error;
  };
  using Row = std::pair<std::string, ProfileStore::Value>;
  /// The file is this game's profile, but its table carries what would make the game's writes
  /// fail or mean something else (a constraint, trigger or index of someone else's). Its rows
  /// that read come along, so that a new file can take them.
  class ForeignSchemaError : public DamagedError {
   public:
    ForeignSchemaError(const std::string& why, std::vector<Row> rows,
                       std::vector<std::string> notes)
        : DamagedError(why), Rows(std::move(rows)), Notes(std::move(notes)) {}
    std::vector<Row> Rows;
    /// A line for each row that was converted or dropped.
    std::vector<std::string> Notes;
  };
  /// Borrowed for the duration of a Write.
  struct RowRef {
    const std::string* Key;
    const ProfileStore::Value* Data;
  };

  /// Opens or creates `file` and appends its rows to `rows`. Rows of another storage class that
  /// convert exactly are converted, rows that cannot be read are dropped; then the original is
  /// copied aside and the file put right, and `notes` gets a line for each row and the copy.
  /// Throws DamagedError, or std::runtime_error naming the file when it cannot be opened or
  /// created.
  static std::unique_ptr<ProfileDatabase> Open(const std::filesystem::path& file,
                                               std::vector<Row>& rows,
                                               std::vector<std::string>& notes);
  ProfileDatabase(const ProfileDatabase&) = delete;
  ProfileDatabase& operator=(const ProfileDatabase&) = delete;
  ~ProfileDatabase();

  /// Upserts the rows in one transaction. On failure nothing is written and SQLite's message is
  /// returned. A full disk is met with a checkpoint that empties the log, and one more try.
  std::optional<std::string> Write(const std::vector<RowRef>& rows);
  int64_t TransactionCount() const { return transactions_; }

 private:
  struct Closer {
    void operator()(sqlite3* db) const;
  };
  struct Finalizer {
    void operator()(sqlite3_stmt* statement) const;
  };
  using Statement = std::unique_ptr<sqlite3_stmt, Finalizer>;

  ProfileDatabase() = default;
  /// True for a brand-new empty file.
  bool Validate(std::vector<Row>& rows);
  /// Why the game may not write the profile table as it is; empty when it may.
  std::string ForeignSchema(const std::vector<std::pair<std::string, std::string>>& objects,
                            bool valueNotNull) const;
  void Initialise(bool isNew);
  void Repair(std::vector<std::string>& notes);
  Statement Prepare(const char* sql) const;
  std::optional<std::string> WriteOnce(const std::vector<RowRef>& rows);
  [[noreturn]] void Fail(int code, const std::string& what) const;

  std::filesystem::path file_;
  std::unique_ptr<sqlite3, Closer> db_;  // declared before the statements, so closed after them
  Statement begin_;
  Statement commit_;
  Statement rollback_;
  Statement upsert_;
  int64_t transactions_ = 0;
  struct RowRepair {
    int64_t RowId;
    std::string Key;
    std::optional<ProfileStore::Value> Value;  // none: dropped
    std::string Note;
  };
  std::vector<RowRepair> repairs_;
};
