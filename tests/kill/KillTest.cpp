// Headless battles killed with SIGKILL at random moments, each followed by an integrity check of
// the profile and a boot: nothing that only rises ever goes back, and the profile is never reset.
// Usage: roadgunner_killtest [KILLS [SEED]]; the game is the one built beside it.
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Profile = std::map<std::string, std::string>;

// Runs the game with `args`; kills it after `killAfterMs` unless it ended first. The exit status.
int Run(const std::vector<std::string>& args, int killAfterMs, bool& killed) {
  // The child inherits unflushed output, and its freopen would write that text a second time.
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    execv(argv[0], argv.data());
    // Reached only if execv fails. _exit skips the exit handlers copied from the parent, and 127
    // then shows up as a failed start.
    _exit(127);
  }
  killed = false;
  int status = 0;
  // With -1 this moment is already past, but the sign is tested first below, so the run is waited
  // for without a limit.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(killAfterMs);
  // With WNOHANG, 0 means the child is still running; any other result ends the loop.
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (killAfterMs >= 0 && std::chrono::steady_clock::now() >= until) {
      kill(pid, SIGKILL);
      // Blocks until the killed process is really gone, so its file locks are released before the
      // profile is read.
      waitpid(pid, &status, 0);
      killed = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return status;
}

// The rows as text, after SQLite's own check of the whole file; empty with `error` set when the
// file is not sound.
Profile Read(const fs::path& file, std::string& error) {
  Profile rows;
  sqlite3* db = nullptr;
  // Without the create flag a missing file is an error, not a new empty database. Write access
  // lets SQLite roll back a transaction that the kill cut short.
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    error = "cannot open: " + std::string(sqlite3_errmsg(db));
    // SQLite needs the handle closed even after a failed open, and the message has to be copied
    // out before that.
    sqlite3_close(db);
    return rows;
  }
  sqlite3_busy_timeout(db, 2000);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr);
  // A sound file yields the single row "ok"; otherwise the rows describe the damage.
  if (sqlite3_step(st) != SQLITE_ROW ||
      std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) != "ok")
    error = "integrity check failed";
  sqlite3_finalize(st);
  sqlite3_prepare_v2(db, "SELECT key, value FROM profile", -1, &st, nullptr);
  while (sqlite3_step(st) == SQLITE_ROW) {
    // SQL NULL arrives as a null pointer, which must not be used to build a string.
    const auto* v = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
    rows[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))] = v ? v : "";
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return rows;
}

// A missing key counts as 0, so a key that first appears in the later reading can only have risen
// from there.
long long Number(const Profile& p, const std::string& key) {
  auto it = p.find(key);
  return it == p.end() ? 0 : std::atoll(it->second.c_str());
}

// What went back between two readings; empty when nothing did.
std::string WentBack(const Profile& before, const Profile& after) {
  for (const auto& [key, value] : before)
    if (!after.count(key)) return "key " + key + " disappeared";
  std::vector<std::string> rising = {"Currency", "Gems", "UnlockedGameModes", "TimePlayed"};
  for (int n = 1; n <= 5; ++n) rising.push_back("Achievement" + std::to_string(n));
  for (const auto& key : rising)
    if (Number(after, key) < Number(before, key))
      return key + " went from " + std::to_string(Number(before, key)) + " to " +
             std::to_string(Number(after, key));
  const std::string a = before.count("UnlockedLevels") ? before.at("UnlockedLevels") : "";
  const std::string b = after.count("UnlockedLevels") ? after.at("UnlockedLevels") : "";
  // Compares place by place, separators included: "1|1|0" becoming "1|0|0" is caught at index 2. A
  // 0 turning into 1 is progress and passes.
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (a[i] == '1' && b[i] != '1') return "a won level was lost: " + a + " -> " + b;
  return "";
}

bool HasMovedAside(const fs::path& dir) {
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().find(".corrupt-") != std::string::npos) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const int kills = argc > 1 ? std::atoi(argv[1]) : 200;
  // A fixed default repeats the same battles and delays, though where in the game's work a kill
  // lands still depends on the machine.
  const unsigned seed = argc > 2 ? static_cast<unsigned>(std::atoll(argv[2])) : 20261223u;
  const fs::path exe = fs::path(argv[0]).parent_path() / "roadgunner";
  // The process id keeps two runs at the same time out of each other's folder.
  const fs::path dir =
      fs::temp_directory_path() / ("roadgunner-killtest-" + std::to_string(getpid()));
  fs::remove_all(dir);
  const std::string data = dir.string();
  std::mt19937 random(seed);
  std::printf("kill test: %d kills, seed %u, data folder %s\n", kills, seed, data.c_str());

  bool killed = false;
  // Runs to its end unkilled, so that a complete profile exists as the first reading to compare
  // with.
  const int first =
      Run({exe.string(), "--headless", "--frames", "2", "--data-dir", data}, -1, killed);
  // WEXITSTATUS means something only after a normal exit, so WIFEXITED is asked first.
  if (!WIFEXITED(first) || WEXITSTATUS(first) != 0) {
    std::printf("kill test: the first start failed (status %d)\n", first);
    return 1;
  }
  std::string error;
  Profile last = Read(dir / "profile.db", error);
  const size_t keysAtStart = last.size();
  int killedRuns = 0;
  for (int i = 0; i < kills; ++i) {
    // Battles of every mode and level, killed anywhere from the boot to deep in the fight.
    const int mode = static_cast<int>(random() % 4);
    // Mode 3 is played at level 1 only; the others draw from 1 to 10.
    const int level = mode == 3 ? 1 : static_cast<int>(random() % 10) + 1;
    const std::string battle = std::to_string(mode) + ":" + std::to_string(level);
    const int at = static_cast<int>(random() % 500);
    // The battle length is far beyond the longest delay of 499 ms. The status is ignored, as a run
    // that ended by itself is checked in the same way.
    Run({exe.string(), "--headless", "--battle", battle, "--seconds", "100000", "--seed",
         std::to_string(random()), "--data-dir", data},
        at, killed);
    // Added up now, because the boot below reuses the flag and sets it to false.
    killedRuns += killed;

    // Read before the boot, to see what the kill left behind rather than what a start may have
    // changed.
    Profile now = Read(dir / "profile.db", error);
    std::string fault = error;
    if (fault.empty()) fault = WentBack(last, now);
    if (fault.empty() && now.size() < keysAtStart) fault = "the profile was reset";
    if (fault.empty()) {
      const int boot =
          Run({exe.string(), "--headless", "--frames", "2", "--data-dir", data}, -1, killed);
      if (!WIFEXITED(boot) || WEXITSTATUS(boot) != 0)
        fault = "the boot after it failed (status " + std::to_string(boot) + ")";
    }
    if (fault.empty() && HasMovedAside(dir)) fault = "the profile was moved aside";
    if (!fault.empty()) {
      std::printf("kill test: kill %d (battle %s at %d ms): %s; the files are in %s\n", i + 1,
                  battle.c_str(), at, fault.c_str(), data.c_str());
      return 1;
    }
    Profile booted = Read(dir / "profile.db", error);
    // Compared with the reading just after the kill, so a loss here is down to the boot alone.
    if (const std::string back = WentBack(now, booted); !back.empty() || !error.empty()) {
      std::printf("kill test: the boot after kill %d: %s%s\n", i + 1, error.c_str(), back.c_str());
      return 1;
    }
    // The baseline moves up each round, so progress made in one battle must survive all the later
    // kills.
    last = booted;
  }
  std::printf(
      "kill test: %d runs killed (the others ended first), nothing lost; %s %lld, %s %lld\n",
      killedRuns, "Currency", Number(last, "Currency"), "TimePlayed", Number(last, "TimePlayed"));
  // Reached only on success; a failure after a kill returns earlier and leaves the files for
  // inspection.
  fs::remove_all(dir);
  return 0;
}
