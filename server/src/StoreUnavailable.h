#pragma once

#include <stdexcept>
#include <string>

/// The store cannot answer now but may soon: its connection was lost, it is restarting, a query
/// ran past its deadline, or every connection is busy. Nothing was applied that the caller was
/// not told of; the request may be retried (the API answers 503 with Retry-After).
class StoreUnavailable : public std::runtime_error {
 public:
  explicit StoreUnavailable(const std::string& what) : std::runtime_error(what) {}
};
