/*
 * Maps a store URL to an implementation by its scheme prefix and masks passwords before a URL goes
 * into a message. Open runs Check first, so past that point a URL that is not PostgreSQL must be a
 * sqlite: one.
 */
#include "StoreUrl.h"

#include <regex>

#include "SqliteStore.h"

std::string StoreUrl::Check(const std::string& url) {
  if (url.rfind("sqlite:", 0) == 0) {
    return url.size() > 7 ? "" : "sqlite: needs a file's path";
  }
  if (IsPostgres(url)) return "";
  return "--store needs sqlite:PATH or postgres://USER@HOST/DATABASE, got \"" + Redacted(url) +
         "\"";
}

bool StoreUrl::IsPostgres(const std::string& url) {
  return url.rfind("postgres://", 0) == 0 || url.rfind("postgresql://", 0) == 0;
}

std::unique_ptr<Store> StoreUrl::Open(const std::string& url, PostgresStore::Settings postgres) {
  if (std::string why = Check(url); !why.empty()) throw std::runtime_error(why);
  if (IsPostgres(url)) {
    postgres.Url = url;
    return std::make_unique<PostgresStore>(postgres);
  }
  // Drops the seven characters of "sqlite:", so sqlite:/tmp/a.db opens /tmp/a.db; Check has
  // already refused an empty path.
  return std::make_unique<SqliteStore>(url.substr(7));
}

std::string StoreUrl::Redacted(const std::string& url) {
  // user:password@ becomes user:***@; a password=... parameter likewise.
  static const std::regex userinfo("^([a-z]+://[^:/@]*):[^@/]*@");
  static const std::regex param("([?&]password=)[^&]*");
  return std::regex_replace(std::regex_replace(url, userinfo, "$1:***@"), param, "$1***");
}
