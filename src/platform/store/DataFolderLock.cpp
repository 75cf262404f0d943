/*
 * Takes an advisory flock on a file inside the data folder, without waiting, and ties it to one
 * open descriptor. The object owns that descriptor, so destroying it closes the file and gives the
 * lock up.
 */
#include "DataFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

std::filesystem::path DataFolderLock::LockFile(const std::filesystem::path& folder) {
  return folder / "roadgunner.lock";
}

std::unique_ptr<DataFolderLock> DataFolderLock::Take(const std::filesystem::path& folder,
                                                     Outcome& outcome, std::string& error) {
  const std::filesystem::path file = LockFile(folder);
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    outcome = Outcome::Failed;
    error = file.string() + ": " + std::strerror(errno);
    return nullptr;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved first, because close may overwrite errno before it is judged and reported.
    const int e = errno;
    ::close(fd);
    outcome = e == EWOULDBLOCK ? Outcome::Busy : Outcome::Failed;
    error = file.string() + ": " + std::strerror(e);
    return nullptr;
  }
  outcome = Outcome::Taken;
  return std::unique_ptr<DataFolderLock>(new DataFolderLock(fd));
}

DataFolderLock::~DataFolderLock() { ::close(fd_); }
