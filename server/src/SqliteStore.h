#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "Store.h"

struct sqlite3;
struct sqlite3_stmt;

/// The embedded store: one SQLite file (WAL), for one machine or a LAN. Opening applies the
/// migrations the file lacks; a file written by a newer server is refused. Not thread-safe: the
/// caller serialises calls.
class SqliteStore : public Store {
 public:
  /// Throws std::runtime_error naming the file when it cannot be opened or migrated.
  explicit SqliteStore(const std::filesystem::path& file);
  ~SqliteStore() override;
  SqliteStore(const SqliteStore&) = delete;
  SqliteStore& operator=(const SqliteStore&) = delete;

  /// The schema version the file is at.
  int SchemaVersion();

  std::optional<Device> FindDevice(const std::string& deviceId) override;
  Account CreateAccount(const std::string& deviceId, const std::string& secretHash,
                        int64_t now) override;
  void AddDevice(int64_t accountId, const std::string& deviceId, const std::string& secretHash,
                 int64_t now) override;

  void PutToken(const Token& token) override;
  std::optional<Token> FindToken(const std::string& hash) override;
  bool SpendToken(const std::string& hash) override;
  void RevokeFamily(const std::string& family) override;
  void DropExpiredTokens(int64_t now) override;

  void PutLinkCode(const std::string& hash, int64_t accountId, int64_t expiresAt) override;
  std::optional<int64_t> TakeLinkCode(const std::string& hash, int64_t now) override;

  bool ReportScore(const ScoreReport& report) override;
  void EachScore(const std::string& board, Span span, int64_t periodStart,
                 const std::function<void(const Score&)>& visit) override;
  void SeedScores(const std::string& board, int64_t count, int64_t now) override;

  int64_t AddRun(const Run& run, bool& fresh) override;
  std::optional<Run> NextQueuedRun() override;
  void FinishRun(int64_t id, RunState state, const std::string& reason, int64_t now) override;
  std::optional<Run> FindRun(int64_t id, bool withRecord) override;
  std::optional<Run> LatestRun(int64_t accountId, const std::string& board) override;
  std::unordered_map<int64_t, int64_t> RunsOf(const std::string& board, Span span,
                                              int64_t periodStart,
                                              const std::vector<int64_t>& accounts) override;

  std::vector<Achievement> Achievements(int64_t accountId) override;
  Achievement ReportProgress(int64_t accountId, const std::string& id, int progress,
                             const std::string& requestId, int64_t now) override;

  std::optional<KeptAnswer> FindAnswer(int64_t accountId, const std::string& key,
                                       int64_t now) override;
  void KeepAnswer(const KeptAnswer& answer) override;

  std::vector<SlotMeta> Slots(int64_t accountId) override;
  std::optional<SlotMeta> FindSlot(int64_t accountId, const std::string& name) override;
  std::optional<std::vector<uint8_t>> SlotData(int64_t accountId, const std::string& name,
                                               std::optional<int64_t> version) override;
  std::vector<SlotMeta> SlotVersions(int64_t accountId, const std::string& name) override;
  std::optional<SlotMeta> PutSlot(int64_t accountId, const std::string& name, int64_t expected,
                                  const SlotWrite& write, int keep) override;

 private:
  class Statement;
  class Transaction;

  void Migrate();
  void Exec(const std::string& sql);
  /// A prepared statement kept for the store's life, reset and ready for binding.
  Statement Prepare(const char* sql);
  static Run RunAt(const Statement& s, bool withRecord);
  bool RememberRequest(int64_t accountId, const std::string& requestId, int64_t now);
  int64_t NewAccount(int64_t now);
  [[noreturn]] void Fail(const std::string& what) const;

  std::string label_;
  sqlite3* db_ = nullptr;
  std::map<const char*, sqlite3_stmt*> statements_;
};
