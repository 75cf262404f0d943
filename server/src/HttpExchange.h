#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

/// A request as the handlers see it: read whole, within the limits the handler set for it.
struct HttpRequest {
  std::string Method;
  std::string Path;
  std::map<std::string, std::string> Query;
  /// Names in lower case.
  std::map<std::string, std::string> Headers;
  std::string Body;
  std::string RemoteAddress;

  const std::string* Header(const std::string& lowerName) const {
    auto it = Headers.find(lowerName);
    return it == Headers.end() ? nullptr : &it->second;
  }
};

struct HttpResponse {
  int Status = 200;
  std::string ContentType = "application/json";
  std::vector<std::pair<std::string, std::string>> Headers;
  std::string Body;
  /// For the request log: the route's pattern (no ids, no query) and the account, if any.
  std::string Route;
  int64_t AccountId = 0;
};

/// What the HTTP layer hands requests to. Both calls may come from several threads at once.
class HttpHandler {
 public:
  virtual ~HttpHandler() = default;
  /// The largest body the route of `method` `path` takes; a larger one is refused unread.
  virtual size_t BodyLimit(const std::string& method, const std::string& path) const = 0;
  virtual HttpResponse Handle(const HttpRequest& request) = 0;
  /// An answer for a request refused before a handler saw it (too large, malformed, too slow).
  virtual HttpResponse Refusal(int status, const std::string& message) const = 0;
};
