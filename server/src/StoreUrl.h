#pragma once

#include <memory>
#include <string>

#include "PostgresStore.h"
#include "Store.h"

/// Which store `--store` names: "sqlite:PATH" (the embedded one) or a PostgreSQL URI
/// ("postgres://..." or "postgresql://...").
class StoreUrl {
 public:
  /// Empty when `url` names a store this server has; otherwise what is wrong.
  static std::string Check(const std::string& url);
  static bool IsPostgres(const std::string& url);
  /// Opens (and migrates) the store; throws std::runtime_error naming what failed.
  /// `postgres` gives the pool's settings; its Url is replaced by `url`.
  static std::unique_ptr<Store> Open(const std::string& url, PostgresStore::Settings postgres);
  /// The URL without a password, for logs.
  static std::string Redacted(const std::string& url);
};
