#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

class ProfileDatabase;

/// The game's persistent state: int32, float and string values under string keys. Reads come from
/// memory; sets reach the disk at the next Flush.
class ProfileStore {
 public:
  enum class ValueType { Int, Float, String };  // in the order of Value's alternatives
  using Value = std::variant<int32_t, float, std::string>;
  /// Sees every set, changed value or not, so that a trace can record writes.
  using WriteObserver =
      std::function<void(const std::string& key, ValueType type, const Value& value)>;
  using Reporter = std::function<void(const std::string& message)>;

  /// Keeps nothing on disk; Flush does nothing.
  static std::unique_ptr<ProfileStore> InMemory();
  /// Opens or creates the database at `file`, creating its folders. A file that is not a readable
  /// profile database is renamed to "<file>.corrupt-<YYYYMMDD-HHMMSS>[-N]" with its -wal and -shm
  /// files, `report` gets one line naming both paths, and the store starts empty in a new file.
  /// Single rows that are not readable are salvaged or dropped (a copy of the file as it was is
  /// kept under such a name), with a line each. `report` also hears of failed flushes. Throws
  /// std::runtime_error only when no database can be opened at `file`.
  static std::unique_ptr<ProfileStore> Open(const std::filesystem::path& file,
                                            const Reporter& report);

  ProfileStore(const ProfileStore&) = delete;
  ProfileStore& operator=(const ProfileStore&) = delete;
  /// Flushes.
  ~ProfileStore();

  bool HasKey(const std::string& key) const;
  /// A key holding another type gives the default, as a missing one does.
  int32_t GetInt(const std::string& key, int32_t defaultValue = 0) const;
  float GetFloat(const std::string& key, float defaultValue = 0.0f) const;
  std::string GetString(const std::string& key, const std::string& defaultValue = "") const;

  /// A set may change the key's type. Setting the value a key already holds writes nothing.
  void SetInt(const std::string& key, int32_t value);
  void SetFloat(const std::string& key, float value);
  void SetString(const std::string& key, const std::string& value);

  /// Writes the keys set since the last flush in one transaction, and nothing when there are none.
  /// On failure they stay pending for the next Flush, and `report` hears of each distinct error
  /// once.
  void Flush();
  /// A change of `key` alone may wait up to kCommitInterval before it is written: a counter that
  /// ticks every second would otherwise cost a commit a second, which grows the log and wears a
  /// phone's flash. A change of any other key is written at the next FlushDue, with the waiting.
  void DeferKey(const std::string& key);
  /// Called at the end of every frame with the run's real time in seconds: flushes when a key
  /// that must not wait changed, or when the oldest deferred change is kCommitInterval old.
  /// After a failed flush the next try waits kRetryInterval.
  void FlushDue(double now);
  /// Everything now, deferred changes too (the game goes to the background), but paced after a
  /// failure as FlushDue is.
  void FlushNow(double now);
  static constexpr double kCommitInterval = 10.0;
  static constexpr double kRetryInterval = 1.0;
  /// The keys set since the last successful flush, sorted; empty when everything is on disk.
  std::vector<std::string> UnsavedKeys() const;
  /// Why the last flush failed, in plain words; empty after a successful one.
  const std::string& LastFlushError() const { return lastFlushError_; }
  const std::filesystem::path& File() const { return file_; }
  /// Write transactions committed so far, so tests can see what a Flush costs.
  int64_t TransactionCount() const;

  /// Counts the sets that changed a value: a view of the profile that saw this count last shows
  /// what the profile holds now.
  uint64_t Revision() const { return revision_; }

  void SetWriteObserver(WriteObserver observer);
  /// Sorted.
  std::vector<std::string> Keys() const;
  /// A key's value as it is held, of whichever type; none for a key never set.
  std::optional<Value> Get(const std::string& key) const;

 private:
  struct Entry {
    Value Data;
    bool Dirty = false;
  };
  using Node = std::pair<const std::string, Entry>;

  ProfileStore();
  template <typename T>
  const T* Find(const std::string& key) const;
  template <typename T>
  void Put(const std::string& key, const T& value);
  void Report(const std::string& message) const;

  std::filesystem::path file_;
  Reporter report_;
  WriteObserver observer_;
  std::unique_ptr<ProfileDatabase> db_;
  std::unordered_map<std::string, Entry> entries_;
  // Map nodes never move and keys are never erased, so these stay valid.
  std::vector<Node*> dirty_;
  std::string lastFlushError_;
  std::unordered_set<std::string> deferred_;
  bool urgent_ = false;         // a key that must not wait is among dirty_
  double pendingSince_ = -1.0;  // when FlushDue first saw dirty_ non-empty; -1: not yet
  double lastTry_ = -1.0e300;
  uint64_t revision_ = 0;
};
