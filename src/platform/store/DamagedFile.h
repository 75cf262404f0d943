#pragma once

#include <filesystem>
#include <string>

/// What the stores do with a database file they cannot use: keep it, under another name.
struct DamagedFile {
  /// Renames `file` and its -wal and -shm companions to an unused
  /// "<file>.corrupt-<YYYYMMDD-HHMMSS>[-N]" (local time) and returns the new name. Throws
  /// std::runtime_error, naming `what` ("profile database") and both paths, when it cannot.
  static std::filesystem::path MoveAside(const std::filesystem::path& file,
                                         const std::string& what);
  /// The name MoveAside would choose now: a copy of `file` may be kept there.
  static std::filesystem::path UnusedName(const std::filesystem::path& file);
  /// `text` as one log line: a newline reads as a space, other control bytes (a NUL would end the
  /// line early) as \xNN. For messages that quote a damaged file's keys, names or values.
  static std::string OneLine(const std::string& text);
};
