/*
 * Turns the command line into a ServerOptions. Parse walks the arguments once, left to right; a
 * branch that needs a value takes it through the `value` or `number` lambda, and the first bad one
 * ends the walk with nullopt and a message in `error`. What no single option can show, such as a
 * missing store, is checked after the walk. A repeated option overwrites the earlier one, save
 * that --verifier keeps one entry for each version.
 */
#include "ServerOptions.h"

#include <charconv>

#include "RedisRanks.h"
#include "StoreUrl.h"

namespace {
// Reads the whole text as one number, so `12x` is refused: from_chars stops at the x, short of the
// end. Leading blanks and a plus sign are refused too, as is a value below `min` or above `max`.
// `out` changes only on success, so a default survives a failure. T is deduced from three
// arguments, which must agree exactly; hence the 0u and 1LL at the calls.
template <class T>
bool Number(const std::string& text, T& out, T min, T max) {
  T v{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || v < min || v > max) return false;
  out = v;
  return true;
}
}  // namespace

std::optional<ServerOptions> ServerOptions::Parse(const std::vector<std::string>& args,
                                                  std::string& error) {
  ServerOptions o;
  bool haveListen = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument and moves `i` onto it, so the loop's own step goes on to the
    // following option. Whatever comes next is taken, even if it looks like an option: in `--log
    // --migrate` the log path is `--migrate`.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    // `a` still refers to the option after `value` has moved `i`, so the message names it:
    // `--threads 0` gives `--threads needs 1 to 256, got "0"`.
    auto number = [&](auto& out, auto min, auto max, const char* what) {
      std::string text;
      if (!value(text)) return false;
      if (!Number(text, out, min, max)) {
        error = a + " needs " + what + ", got \"" + text + "\"";
        return false;
      }
      return true;
    };
    std::string text;
    // Only noted here: the walk goes on, and a bad option further along is still an error.
    if (a == "--help" || a == "-h") {
      o.Help = true;
    } else if (a == "--version") {
      o.Version = true;
    } else if (a == "--store") {
      if (!value(text)) return std::nullopt;
      if (std::string why = StoreUrl::Check(text); !why.empty()) {
        error = why;
        return std::nullopt;
      }
      o.Store = text;
    } else if (a == "--listen") {
      if (!value(text)) return std::nullopt;
      // The last colon splits off the port, so an IPv6 address keeps its own: `[::1]:8080` gives
      // port 8080 and `[::1]`, which loses its brackets below to become `::1`. A text that starts
      // with its only colon, such as `:8080`, has no address and is refused.
      size_t colon = text.rfind(':');
      unsigned port = 0;
      if (colon == std::string::npos || colon == 0 ||
          !Number(text.substr(colon + 1), port, 0u, 65535u)) {
        error = "--listen needs ADDRESS:PORT, got \"" + text + "\"";
        return std::nullopt;
      }
      o.Http.Address = text.substr(0, colon);
      if (o.Http.Address.size() > 2 && o.Http.Address.front() == '[') {
        o.Http.Address = o.Http.Address.substr(1, o.Http.Address.size() - 2);
      }
      o.Http.Port = static_cast<uint16_t>(port);
      haveListen = true;
    } else if (a == "--catalog") {
      if (!value(o.CatalogPath)) return std::nullopt;
    } else if (a == "--log") {
      if (!value(o.LogPath)) return std::nullopt;
    } else if (a == "--threads") {
      if (!number(o.Http.Threads, 1, 256, "1 to 256")) return std::nullopt;
    } else if (a == "--read-timeout-ms") {
      long long ms = 0;
      if (!number(ms, 1LL, 600000LL, "1 to 600000")) return std::nullopt;
      o.Http.ReadTimeout = std::chrono::milliseconds(ms);
    } else if (a == "--rate-address") {
      if (!number(o.Limits.PerAddressPerMinute, 0.0, 1e9, "requests a minute (0: no limit)"))
        return std::nullopt;
    } else if (a == "--rate-account") {
      if (!number(o.Limits.PerAccountPerMinute, 0.0, 1e9, "requests a minute (0: no limit)"))
        return std::nullopt;
    } else if (a == "--rate-sign-in") {
      if (!number(o.Limits.SignInPerAddressPerMinute, 0.0, 1e9, "requests a minute (0: no limit)"))
        return std::nullopt;
    } else if (a == "--access-token-seconds") {
      if (!number(o.Limits.AccessTokenSeconds, int64_t{1}, int64_t{86400}, "1 to 86400"))
        return std::nullopt;
    } else if (a == "--pool") {
      if (!number(o.Postgres.PoolSize, 1, 1000, "1 to 1000")) return std::nullopt;
    } else if (a == "--statement-timeout-ms") {
      if (!number(o.Postgres.StatementTimeoutMs, 1, 600000, "1 to 600000")) return std::nullopt;
    } else if (a == "--rank") {
      if (!value(text)) return std::nullopt;
      if (std::string why = RedisRanks::CheckUrl(text); !why.empty()) {
        error = why;
        return std::nullopt;
      }
      o.RankUrl = text;
    } else if (a == "--rank-prefix") {
      if (!value(o.RankPrefix)) return std::nullopt;
      // A colon or brace would blur where the prefix ends in a key, and Redis Cluster takes text
      // in braces as the part that picks a key's slot.
      if (o.RankPrefix.empty() || o.RankPrefix.size() > 64 ||
          o.RankPrefix.find_first_of("{}: \t\r\n") != std::string::npos) {
        error = "--rank-prefix needs 1 to 64 characters without braces, colons or spaces";
        return std::nullopt;
      }
    } else if (a == "--rebuild-ranks") {
      o.RebuildRanks = true;
    } else if (a == "--migrate") {
      o.MigrateOnly = true;
    } else if (a == "--verifier") {
      if (!value(text)) return std::nullopt;
      // The first `=` splits, so a path may hold more of them but a version may not:
      // `1.2=/opt/a=b` maps `1.2` to `/opt/a=b`. Giving a version again replaces its path.
      const size_t eq = text.find('=');
      if (eq == std::string::npos || eq == 0 || eq + 1 == text.size()) {
        error = "--verifier needs VERSION=PATH, got \"" + text + "\"";
        return std::nullopt;
      }
      o.Verifier.Games[text.substr(0, eq)] = text.substr(eq + 1);
    } else if (a == "--verify-cpu-seconds") {
      if (!number(o.Verifier.CpuSeconds, 1, 3600, "1 to 3600")) return std::nullopt;
    } else if (a == "--verify-memory-mb") {
      long long mb = 0;
      if (!number(mb, 0LL, 1LL << 20, "megabytes (0: no limit)")) return std::nullopt;
      // Megabytes to bytes: 1024 becomes 1073741824, and the largest value let through, 1 << 20,
      // becomes 1 << 40, well within 64 bits.
      o.Verifier.MemoryBytes = mb << 20;
    } else if (a == "--verify-wall-seconds") {
      if (!number(o.Verifier.WallSeconds, 1, 3600, "1 to 3600")) return std::nullopt;
    } else if (a == "--seed-scores") {
      // The least value is 1, so 0 is free to mean that no seeding was asked for, as the check
      // after the loop reads it.
      if (!number(o.SeedScores, 1LL, 100000000LL, "1 to 100000000")) return std::nullopt;
    } else {
      error = "unknown option \"" + a + "\" (--help lists them)";
      return std::nullopt;
    }
  }
  // Comes before the checks below, so that --help and --version work without a store or an
  // address.
  if (o.Help || o.Version) return o;
  if (o.Store.empty()) {
    error = "--store sqlite:PATH (or postgres://...) is needed";
    return std::nullopt;
  }
  // Seeding and migrating need the store but serve nobody, so only they may go without an address.
  if (!haveListen && o.SeedScores == 0 && !o.MigrateOnly) {
    error = "--listen ADDRESS:PORT is needed";
    return std::nullopt;
  }
  return o;
}

// The defaults and options are written out by hand, so a change to either, or to a branch of
// Parse, must be made here as well.
std::string ServerOptions::Usage() {
  return "usage: roadgunner-server --store STORE --listen ADDRESS:PORT [options]\n"
         "The games server: accounts, leaderboards, achievements and saved games over HTTP.\n"
         "  --store sqlite:PATH      the SQLite file (created and migrated at start)\n"
         "  --store postgres://USER@HOST/DB  PostgreSQL (migrated at start when USER may)\n"
         "  --pool N                 PostgreSQL connections of this instance (default 8)\n"
         "  --statement-timeout-ms MS  PostgreSQL's limit on one statement (default 2000)\n"
         "  --migrate                apply the store's migrations and exit\n"
         "  --rank redis://HOST:PORT  keep the ranks in Redis, shared by every instance\n"
         "                           (also unix:///PATH; default: in this process's memory)\n"
         "  --rank-prefix P          the prefix of the ranks' Redis keys (default rg)\n"
         "  --rebuild-ranks          fill Redis from the store at start, whatever it holds\n"
         "  --listen ADDRESS:PORT    where to listen; port 0 takes a free one\n"
         "  --catalog FILE           achievements and leaderboards (default: the built-in one)\n"
         "  --log FILE               the request log (default: stderr)\n"
         "  --threads N              network threads (default 4)\n"
         "  --read-timeout-ms MS     deadline for each read of a request (default 10000)\n"
         "  --rate-address N         requests a minute by address (default 1200; 0: none)\n"
         "  --rate-account N         requests a minute by account (default 600; 0: none)\n"
         "  --rate-sign-in N         sign-ins a minute by address (default 60; 0: none)\n"
         "  --access-token-seconds S how long an access token lasts (default 3600)\n"
         "  --verifier VERSION=PATH  the game's executable that plays runs of that version\n"
         "                           again (repeatable); with one, Extreme scores are ranked\n"
         "                           only once their run records replay to them\n"
         "  --verify-cpu-seconds S   CPU time a replay may take (default 20)\n"
         "  --verify-memory-mb M     resident memory a replay may take (default 1024; 0: none)\n"
         "  --verify-wall-seconds S  wall-clock time a replay may take (default 60)\n"
         "  --seed-scores N          add N scores (and accounts) to the first leaderboard, exit\n"
         "  --help, --version\n"
         "The first line on stdout is \"listening on ADDRESS:PORT\". SIGTERM finishes the\n"
         "requests in flight and exits 0.\n";
}
