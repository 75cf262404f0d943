/*
 * Sends each line to the outputs that are switched on: stderr, the open file and the captured
 * list. Only the file's copy gets a time stamp; it passes through WriteFile, which keeps a running
 * size and has Rotate start a new file before a line that would pass the limit. If the file cannot
 * be reopened, file_ stays null and file output stops until OpenFile succeeds, while the other
 * outputs go on.
 */
#include "Log.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <system_error>

namespace fs = std::filesystem;

namespace {
// Local date and time, to the millisecond when `millis`: "2026-05-01 14:03:07.512".
std::string LocalStamp(bool millis) {
  // Read once, so the seconds and the milliseconds belong to the same moment.
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[40];
  size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  if (millis) {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::snprintf(text + n, sizeof text - n, ".%03d", static_cast<int>(ms));
  }
  return text;
}
}  // namespace

Log::~Log() {
  if (file_) std::fclose(file_);
}

void Log::Info(const std::string& text) { Write(false, text); }
void Log::Error(const std::string& text) { Write(true, text); }

bool Log::OpenFile(const fs::path& file) {
  std::error_code ec;
  const uintmax_t size = fs::file_size(file, ec);
  // A file that does not exist sets ec and so counts as not full.
  const bool full = !ec && size >= sizeLimit_;
  if (full) {
    fs::rename(file, fs::path(file.string() + ".1"), ec);
    if (ec) fs::remove(file, ec);
  }
  // Opened before the old file is closed, so on failure the log already in use stays open.
  std::FILE* f = std::fopen(file.c_str(), "a");
  if (!f) {
    std::fprintf(stderr, "roadgunner: cannot open log file %s: %s\n", file.c_str(),
                 std::strerror(errno));
    return false;
  }
  if (file_) std::fclose(file_);
  file_ = f;
  path_ = file;
  writeFailed_ = false;
  size_ = full ? 0 : fs::file_size(file, ec);
  if (ec) size_ = 0;
  return true;
}

void Log::Header(const std::string& version, const fs::path& dataDir) {
  if (file_ && size_ > 0) WriteFile("\n");
  Info("==== roadgunner " + version + ", run started " + LocalStamp(false) + " ====");
  Info("data dir: " + dataDir.string());
}

bool Log::HasLine(const std::string& text) const {
  return std::any_of(captured_.begin(), captured_.end(),
                     [&](const Line& l) { return l.Text == text; });
}

void Log::Write(bool error, const std::string& text) {
  if (echo_) std::fprintf(stderr, "%s\n", text.c_str());
  if (file_) WriteFile(LocalStamp(true) + (error ? " ERROR " : " ") + text + "\n");
  if (capture_) captured_.push_back({error, text});
}

void Log::WriteFile(const std::string& line) {
  // An empty file takes even a line longer than the limit, since rotating would not help. With a
  // limit of 100 and 90 bytes used, a 20-byte line rotates first.
  if (size_ + line.size() > sizeLimit_ && size_ > 0) Rotate();
  // Rotate leaves file_ null when the new file cannot be opened.
  if (!file_) return;
  const bool written = std::fputs(line.c_str(), file_) >= 0;
  // Flushed per line so the log survives a crash.
  if ((std::fflush(file_) != 0 || !written) && !writeFailed_) {
    writeFailed_ = true;
    std::fprintf(stderr, "roadgunner: cannot write the log file %s: %s\n", path_.c_str(),
                 std::strerror(errno));
  }
  std::clearerr(file_);
  size_ += line.size();
}

void Log::Rotate() {
  std::fclose(file_);
  file_ = nullptr;
  std::error_code ec;
  fs::rename(path_, fs::path(path_.string() + ".1"), ec);
  // After a failed rename the full file is still at path_, so "w" empties it to keep the limit.
  // Either way the file starts empty, which is why size_ becomes 0.
  file_ = std::fopen(path_.c_str(), ec ? "w" : "a");
  size_ = 0;
}
