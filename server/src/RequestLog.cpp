/*
 * Writes each request or server note as one timestamped line; Request and Note only build the
 * text, and Write puts it out under one lock.
 */
#include "RequestLog.h"

#include <cstdio>
#include <stdexcept>

#include "Api.h"
#include "Periods.h"

RequestLog::RequestLog(const std::string& path) {
  if (path.empty()) {
    file_ = stderr;
    return;
  }
  file_ = std::fopen(path.c_str(), "a");
  if (!file_) throw std::runtime_error(path + ": cannot open the log for appending");
  // Set only once fopen has succeeded, so the destructor closes a file and never stderr.
  own_ = true;
}

RequestLog::~RequestLog() {
  if (own_) std::fclose(file_);
}

void RequestLog::Request(const std::string& address, const std::string& method,
                         const std::string& route, int status, double milliseconds,
                         int64_t accountId) {
  char ms[32];
  std::snprintf(ms, sizeof ms, "%.2f", milliseconds);
  // Status 200, 3.14159 ms and account 0 end the line as `200 3.14ms account=-`.
  Write(Periods::Iso(Api::SystemClock()) + " " + address + " " + method + " " + route + " " +
        std::to_string(status) + " " + ms +
        "ms account=" + (accountId ? std::to_string(accountId) : std::string("-")));
}

void RequestLog::Note(const std::string& text) {
  Write(Periods::Iso(Api::SystemClock()) + " roadgunner-server: " + text);
}

void RequestLog::Write(const std::string& line) {
  // Held over text, newline and flush, so lines of several threads never mix.
  std::lock_guard lock(mutex_);
  std::fputs(line.c_str(), file_);
  std::fputc('\n', file_);
  std::fflush(file_);
}
