#pragma once

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Store.h"

/// The embedded store: one SQLite file in write-ahead-log mode, for one machine or a LAN.
/// Opening applies the migrations the file lacks; a file written by a newer server is refused.
/// Thread-safe: writes go one at a time through the one writing connection, and reads through a
/// pool of read-only connections beside it, so that a read never waits for a write's commit; each
/// read sees the last commit before it began. A write is synced to disk before its call returns.
class SqliteStore : public Store {
 public:
  static constexpr int kDefaultReaders = 8;

  /// Throws std::runtime_error naming the file when it cannot be opened or migrated, or when it
  /// cannot be put in write-ahead-log mode. `readers`: at most this many reads at once (more
  /// wait for a connection).
  explicit SqliteStore(const std::filesystem::path& file, int readers = kDefaultReaders);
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
  class Connection;
  class Statement;
  class Transaction;
  class Reader;
  class Writer;

  /// A read connection for the caller alone until the Reader goes.
  Reader Read();
  /// The writing connection, for the caller alone until the Writer goes.
  Writer Write();
  void GiveBack(std::unique_ptr<Connection> connection);
  /// Counts a commit through the writer (under the write lock); its number.
  uint64_t Committed();
  /// Returns once the log is synced to disk past commit number `commit`.
  void SyncPast(uint64_t commit);
  /// fdatasync of the log; what failed, or "".
  std::string SyncLog();
  void Migrate(Connection& db);
  static Run RunAt(const Statement& s, bool withRecord);
  static bool RememberRequest(Connection& db, int64_t accountId, const std::string& requestId,
                              int64_t now);
  static int64_t NewAccount(Connection& db, int64_t now);
  static void Keep(Connection& db, const KeptAnswer& answer);

  std::string label_;
  int readers_;
  std::mutex writeMutex_;
  std::unique_ptr<Connection> writer_;
  /// Around the idle read connections and their count.
  std::mutex poolMutex_;
  std::condition_variable freed_;
  std::vector<std::unique_ptr<Connection>> idle_;
  int open_ = 0;
  /// Around the commit count, how far the log is synced, and whether a sync is under way (one
  /// at a time, by whichever waiting writer came first).
  std::mutex syncMutex_;
  std::condition_variable syncDone_;
  uint64_t commits_ = 0;
  uint64_t synced_ = 0;
  bool syncing_ = false;
  int logFd_ = -1;
};
