#pragma once

#include <filesystem>
#include <memory>
#include <string>

/// An exclusive lock on a data folder for as long as the object lives, so that two copies of the
/// game never write one profile. The system drops it when the process ends, however it ends.
class DataFolderLock {
 public:
  enum class Outcome { Taken, Busy, Failed };

  /// Locks "<folder>/roadgunner.lock". Busy: another process holds it; Failed: `error` says why.
  static std::unique_ptr<DataFolderLock> Take(const std::filesystem::path& folder, Outcome& outcome,
                                              std::string& error);
  static std::filesystem::path LockFile(const std::filesystem::path& folder);

  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;
  ~DataFolderLock();

 private:
  explicit DataFolderLock(int fd) : fd_(fd) {}
  int fd_;
};
