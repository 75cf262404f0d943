#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

/// One line a request, to stderr or a file: time, address, method, route pattern, status,
/// milliseconds, account. Only those: never a header, a body or a query, where secrets travel.
class RequestLog {
 public:
  /// Empty `path`: stderr. Throws std::runtime_error when the file cannot be opened.
  explicit RequestLog(const std::string& path = "");
  ~RequestLog();
  RequestLog(const RequestLog&) = delete;
  RequestLog& operator=(const RequestLog&) = delete;

  void Request(const std::string& address, const std::string& method, const std::string& route,
               int status, double milliseconds, int64_t accountId);
  /// A line of the server's own (start, stop, a failure).
  void Note(const std::string& text);

 private:
  void Write(const std::string& line);

  std::mutex mutex_;
  std::FILE* file_ = nullptr;
  bool own_ = false;
};
