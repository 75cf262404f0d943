#pragma once

#include <string>

/// libcurl, opened when the game first talks to a games server rather than linked: most runs
/// never do, and linked, libcurl and the libraries it brings (TLS, Kerberos, LDAP, SSH) keep
/// some 5 MB of a window's memory resident. The curl_ functions the game calls are defined here
/// and pass each call on; without the library they fail as libcurl's own do when it cannot
/// start (curl_easy_init gives null).
class CurlLibrary {
 public:
  /// The library's soname, as the dynamic loader looks it up.
  static constexpr const char* kName = "libcurl.so.4";

  /// Opens the library the first time; the process keeps it (libcurl's global state is the
  /// process's too). False, with the loader's reason in Error(), when it cannot be opened or
  /// lacks a function.
  static bool Open();
  static const std::string& Error();
};
