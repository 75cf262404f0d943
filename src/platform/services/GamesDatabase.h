#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

/// The SQLite file behind the games service: tables achievements, scores (every report kept) and
/// slots (saved games); user_version 1, WAL, so that several clients ("devices") share one file.
/// Every read goes to the file, so one client sees another's writes at once. Every value reaches
/// SQL as a bound parameter. Failures throw std::runtime_error naming the file.
class GamesDatabase {
 public:
  /// The file is not this service's database, or one the game cannot write as it is (another
  /// schema version, a table, index, trigger or constraint of someone's own). It was only read,
  /// never written; Readable holds the rows of the service's tables that could be read from it.
  class DamagedError : public std::runtime_error {
   public:
    using Value = std::variant<std::monostate, int64_t, double, std::string, std::vector<uint8_t>>;
    struct Table {
      std::string Name;
      std::vector<std::vector<Value>> Rows;
    };
    explicit DamagedError(const std::string& why, std::vector<Table> readable = {})
        : std::runtime_error(why), Readable(std::move(readable)) {}
    std::vector<Table> Readable;
  };
  struct Score {
    int64_t Value = 0;
    std::string ReportedAt;
  };
  struct Achievement {
    std::string Id;
    int Progress = 0;
    std::optional<std::string> UnlockedAt;
  };
  struct Slot {
    std::string Name;
    std::vector<uint8_t> Data;
    std::string Description;
    std::optional<int64_t> PlayedTimeMs;
    std::string ModifiedAt;
  };

  /// Keeps nothing once closed.
  static std::unique_ptr<GamesDatabase> OpenInMemory();
  /// Opens or creates `file`. Throws DamagedError, or std::runtime_error when it cannot be opened.
  static std::unique_ptr<GamesDatabase> Open(const std::filesystem::path& file);
  /// Open, but a damaged file is first renamed to "<file>.corrupt-<YYYYMMDD-HHMMSS>[-N]" with its
  /// -wal and -shm files, and `notice` gets one line naming both paths; the rows that could be
  /// read from it go into the new file. Throws std::runtime_error only when no database can be
  /// opened at `file`.
  static std::unique_ptr<GamesDatabase> OpenMovingDamagedAside(const std::filesystem::path& file,
                                                               std::string& notice);

  GamesDatabase(const GamesDatabase&) = delete;
  GamesDatabase& operator=(const GamesDatabase&) = delete;
  ~GamesDatabase();

  std::optional<Achievement> FindAchievement(const std::string& id);
  std::vector<Achievement> Achievements();
  /// Raises the stored progress to `progress` (0 to 100; it never goes down) and stamps
  /// unlocked_at with `now` when it first reaches 100. True when this call unlocked it.
  bool ReportProgress(const std::string& id, int progress, const std::string& now);

  void AddScore(const std::string& leaderboard, int64_t score, const std::string& now);
  /// Best first; among equal scores the newest report first.
  std::vector<Score> TopScores(const std::string& leaderboard, int limit);
  std::optional<int64_t> BestScore(const std::string& leaderboard);
  int64_t ScoreCount(const std::string& leaderboard);

  /// Whether the player has left anything here: an achievement, a score or a saved game.
  bool HasHistory();

  std::optional<Slot> FindSlot(const std::string& name);
  /// Inserts or replaces the slot of that name.
  void PutSlot(const Slot& slot);

 private:
  struct Closer {
    void operator()(sqlite3* db) const;
  };
  struct Finalizer {
    void operator()(sqlite3_stmt* statement) const;
  };
  using Statement = std::unique_ptr<sqlite3_stmt, Finalizer>;

  GamesDatabase() = default;
  static std::unique_ptr<GamesDatabase> OpenPath(const std::string& path, const std::string& label);
  /// True for a brand-new empty file.
  bool Validate();
  /// Why the game cannot use the file as it is; empty when it can.
  std::string Fault(bool& isNew);
  /// Why the game cannot write the file's schema as it is; empty when it can.
  std::string ForeignSchema(int64_t version) const;
  /// The service's tables' rows, as far as they can be read.
  std::vector<DamagedError::Table> ReadableRows() const;
  /// Puts rows read from another file into this (new) one; how many went in.
  size_t Carry(const std::vector<DamagedError::Table>& tables);
  void Initialise(bool isNew);
  void Exec(const char* sql);
  Statement Prepare(const char* sql) const;
  /// Steps a statement to its end, calling `onRow` for each row.
  template <class F>
  void Each(const Statement& statement, F&& onRow);
  [[noreturn]] void Fail(int code, const std::string& what) const;

  std::string label_;
  std::unique_ptr<sqlite3, Closer> db_;
};
