/*
 * Sets an unusable database aside under a free, time-stamped name and turns text quoted from it
 * into a single log line. A move picks the free name first, so the main file and its companions
 * all get the same new stem. Nothing is kept between calls.
 */
#include "DamagedFile.h"

#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

bool Taken(const fs::path& path) {
  // A path that cannot be examined yields a type other than not_found and so counts as taken. A
  // dangling symlink does too, because links are not followed.
  std::error_code ec;
  return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

fs::path WithSuffix(const fs::path& path, const std::string& suffix) {
  return fs::path(path.string() + suffix);
}

}  // namespace

fs::path DamagedFile::MoveAside(const fs::path& file, const std::string& what) {
  const fs::path target = UnusedName(file);
  const auto move = [&](const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec) {
      throw std::runtime_error("Cannot move damaged " + what + " " + from.string() + " to " +
                               to.string() + ": " + ec.message());
    }
  };
  // Companions first: a WAL left behind on its own would be replayed into the new database.
  for (const char* suffix : {"-wal", "-shm"}) {
    if (Taken(WithSuffix(file, suffix))) move(WithSuffix(file, suffix), WithSuffix(target, suffix));
  }
  move(file, target);
  return target;
}

fs::path DamagedFile::UnusedName(const fs::path& file) {
  const std::time_t now = std::time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const fs::path base = WithSuffix(file, std::string(".corrupt-") + stamp);
  const auto taken = [](const fs::path& p) {
    return Taken(p) || Taken(WithSuffix(p, "-wal")) || Taken(WithSuffix(p, "-shm"));
  };
  // While the base name or either companion name is in use, -1, -2 and so on are tried, until all
  // three are free.
  fs::path target = base;
  // Appended rather than "-" + ...: GCC 12 misreads that as an overlapping copy (-Wrestrict).
  for (int n = 1; taken(target); ++n)
    target = WithSuffix(base, std::string("-").append(std::to_string(n)));
  return target;
}

std::string DamagedFile::OneLine(const std::string& text) {
  std::string line;
  line.reserve(text.size());
  for (const char c : text) {
    // Where char is signed, UTF-8 bytes from 0x80 up would be negative and pass for control bytes
    // without this cast.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n') {
      line += ' ';
    } else if (byte < 0x20 || byte == 0x7f) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      line += escaped;
    } else {
      line += c;
    }
  }
  return line;
}
