// The bot's headless battles and garage purchases killed with SIGKILL, each followed by an
// integrity check of the profile and a boot: nothing that only rises ever goes back, a purchase is
// all there or not at all, and the profile is never reset. A kill that lands anywhere else (an
// idle process behind an advertisement, a run already over) fails the test.
// Usage: roadgunner_killtest [KILLS [SEED]]; the game is the one built beside it.
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Profile = std::map<std::string, std::string>;

// Where a run was when it was killed, as its trace tells.
enum class Landed { Battle, Purchase, Elsewhere, Ended };

struct Killed {
  Landed Where = Landed::Ended;
  std::string Purchase;  // the trace line of the purchase (or level start) it was killed in
};

std::string Field(const std::string& line, const std::string& name) {
  const std::string key = "\"" + name + "\":";
  const size_t at = line.find(key);
  if (at == std::string::npos) return "";
  size_t begin = at + key.size();
  if (begin < line.size() && line[begin] == '"')
    return line.substr(begin + 1, line.find('"', begin + 1) - begin - 1);
  return line.substr(begin, line.find_first_of(",}", begin) - begin);
}

bool Is(const std::string& line, const char* event) {
  return line.find(std::string("\"event\":\"") + event + "\"") != std::string::npos;
}

// Runs the game with `args` and `trace` as its trace. A battle run is killed `delayMs` after its
// first bike rides, or at once when the battle's end is decided first; a garage run `delayMs`
// after the bot makes its first purchase or starts a level (which charges the boosts).
Killed Run(const std::vector<std::string>& args, const fs::path& trace, int delayMs, bool battle) {
  fs::remove(trace);
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  Killed result;
  std::string pending;
  std::FILE* file = nullptr;
  std::optional<std::chrono::steady_clock::time_point> due;
  int status = 0;
  const auto kill9 = [&] {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  };
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (!file) file = std::fopen(trace.c_str(), "r");
    if (file) {
      char chunk[65536];
      size_t n = 0;
      while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) pending.append(chunk, n);
      std::clearerr(file);
      for (size_t eol; (eol = pending.find('\n')) != std::string::npos; pending.erase(0, eol + 1)) {
        const std::string line = pending.substr(0, eol);
        if (battle && !due && Is(line, "bike")) {
          due = std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs);
        } else if (battle && Is(line, "outcome")) {
          due = std::chrono::steady_clock::now();
        } else if (!battle && !due && (Is(line, "purchase") || Is(line, "level_start"))) {
          due = std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs);
          result.Purchase = line;
        }
      }
    }
    if (due && std::chrono::steady_clock::now() >= *due) {
      kill9();
      break;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  if (file) std::fclose(file);
  if (!result.Purchase.empty()) {
    // The game runs on between the line that was read and the kill landing: the purchase it
    // interrupted is the last one the trace holds (every line is flushed as it is written).
    std::ifstream in(trace);
    for (std::string line; std::getline(in, line);)
      if (Is(line, "purchase") || Is(line, "level_start")) result.Purchase = line;
  }
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) {
    result.Where = result.Purchase.empty() ? Landed::Elsewhere : Landed::Purchase;
    if (result.Where == Landed::Elsewhere) {
      // In a battle: the battle scene open, its bikes riding and no interstitial over it.
      std::ifstream in(trace);
      std::string line;
      bool inBattle = false, riding = false, covered = false;
      while (std::getline(in, line)) {
        if (Is(line, "scene")) {
          inBattle = Field(line, "index") == "2";
          riding = false;
        }
        if (Is(line, "bike")) riding = true;
        if (Is(line, "ad") && Field(line, "kind") == "interstitial")
          covered = Field(line, "action") == "shown";
      }
      if (inBattle && riding && !covered) result.Where = Landed::Battle;
    }
  } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    result.Where = Landed::Elsewhere;
  }
  return result;
}

// Boots the game once; true when it ends well.
bool Boot(const fs::path& exe, const std::string& data) {
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    execl(exe.c_str(), exe.c_str(), "--headless", "--frames", "2", "--data-dir", data.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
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

// What went back between two readings; empty when nothing did. The balances only rise when
// nothing was bought in between.
std::string WentBack(const Profile& before, const Profile& after, bool spent) {
  for (const auto& [key, value] : before)
    if (!after.count(key)) return "key " + key + " disappeared";
  std::vector<std::string> rising = {"UnlockedGameModes", "TimePlayed"};
  if (!spent) rising.insert(rising.end(), {"Currency", "Gems"});
  for (int n = 1; n <= 5; ++n) rising.push_back("Achievement" + std::to_string(n));
  for (const auto& key : rising)
    if (Number(after, key) < Number(before, key))
      return key + " went from " + std::to_string(Number(before, key)) + " to " +
             std::to_string(Number(after, key));
  const std::string a = before.count("UnlockedLevels") ? before.at("UnlockedLevels") : "";
  const std::string b = after.count("UnlockedLevels") ? after.at("UnlockedLevels") : "";
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (a[i] == '1' && b[i] != '1') return "a won level was lost: " + a + " -> " + b;
  return "";
}

// The profile at each frame's end from the one before `purchase`'s frame to the last frame the
// trace holds, each paired with its frame: `start` with every write the trace shows up to then.
// Every change but those of the keys that may wait reaches the disk at the end of its frame, in
// one transaction, and the game runs on for some frames between the line being read and the kill
// landing (many on a loaded machine), so the disk holds one of these.
std::vector<std::pair<long long, Profile>> FrameEnds(const Profile& start, const fs::path& trace,
                                                     const std::string& purchase) {
  const long long frame = std::atoll(Field(purchase, "frame").c_str());
  std::vector<std::pair<long long, Profile>> ends{{frame - 1, start}};
  std::ifstream in(trace);
  for (std::string line; std::getline(in, line);) {
    const long long at = std::atoll(Field(line, "frame").c_str());
    if (at >= frame && at > ends.back().first) ends.push_back({at, ends.back().second});
    if (Is(line, "profile")) ends.back().second[Field(line, "key")] = Field(line, "value");
  }
  return ends;
}

// A purchase killed half-way must be all there or not at all: the profile on disk as it was at
// the end of one frame, the one before the purchase or a later one (then with the balances the
// trace line says after it, the item owned, the stat points added). Compared are the whole numbers
// of every key but the play time, which may wait.
std::string HalfDone(const std::vector<std::pair<long long, Profile>>& ends, const Profile& after,
                     const std::string& line, bool& saved) {
  const long long frame = std::atoll(Field(line, "frame").c_str());
  const auto whole = [](const std::string& v) {
    return !v.empty() && v.find_first_not_of("-0123456789") == std::string::npos;
  };
  const Profile& last = ends.back().second;
  Profile all = after;
  all.insert(last.begin(), last.end());
  std::vector<std::string> keys;
  for (const auto& [key, value] : all)
    if (key != "TimePlayed" && (!after.count(key) || whole(after.at(key))) &&
        (!last.count(key) || whole(last.at(key))))
      keys.push_back(key);
  const auto at = [&](const Profile& p) {
    for (const auto& key : keys)
      if (Number(p, key) != Number(after, key)) return false;
    return true;
  };
  for (const auto& [end, profile] : ends) {
    if (!at(profile)) continue;
    saved = end >= frame;
    if (!saved) return "";
    // Paid: the purchase's frame, as far as the trace holds it, holds all of the purchase.
    const Profile& before = ends.front().second;
    const Profile& paid = ends[1].second;
    if (Number(paid, "Currency") != std::atoll(Field(line, "currency").c_str()) ||
        Number(paid, "Gems") != std::atoll(Field(line, "gems").c_str()))
      return "the balances are not those of " + line;
    const std::string item = Field(line, "item");
    std::string key;
    if (item.rfind("car", 0) == 0) key = "Car" + item.substr(3);
    if (item.rfind("gun", 0) == 0) key = "Gun" + item.substr(3);
    if (item.rfind("projectile", 0) == 0) key = "Projectile" + item.substr(10);
    if (!key.empty() && Number(paid, key) != 1)
      return key + " is " + std::to_string(Number(paid, key)) + " after " + line;
    const long long points = item.rfind("stats", 0) == 0 ? std::atoll(item.substr(5).c_str()) : 0;
    if (Number(paid, "StatsToSpend") - Number(before, "StatsToSpend") != points)
      return "StatsToSpend went from " + std::to_string(Number(before, "StatsToSpend")) + " to " +
             std::to_string(Number(paid, "StatsToSpend")) + " by " + line;
    return "";
  }
  std::string differs;
  for (const auto& key : keys)
    if (Number(last, key) != Number(after, key))
      differs += " " + key + " " + std::to_string(Number(after, key)) + " (trace " +
                 std::to_string(Number(last, key)) + ")";
  return "the profile is at no frame's end from the one before " + line + " on:" + differs;
}

bool HasMovedAside(const fs::path& dir) {
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().find(".corrupt-") != std::string::npos) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const int kills = argc > 1 ? std::atoi(argv[1]) : 200;
  const unsigned seed = argc > 2 ? static_cast<unsigned>(std::atoll(argv[2])) : 20261223u;
  const fs::path exe = fs::path(argv[0]).parent_path() / "roadgunner";
  const fs::path dir =
      fs::temp_directory_path() / ("roadgunner-killtest-" + std::to_string(getpid()));
  fs::remove_all(dir);
  const fs::path trace =
      fs::temp_directory_path() / ("roadgunner-killtest-" + std::to_string(getpid()) + ".jsonl");
  const std::string data = dir.string();
  std::mt19937 random(seed);
  std::printf("kill test: %d kills, seed %u, data folder %s\n", kills, seed, data.c_str());

  if (!Boot(exe, data)) {
    std::printf("kill test: the first start failed\n");
    return 1;
  }
  // A rich player, so that the bot has things to buy in the garage runs.
  sqlite3* db = nullptr;
  if (sqlite3_open((dir / "profile.db").c_str(), &db) != SQLITE_OK ||
      sqlite3_exec(db,
                   "UPDATE profile SET value = 2000000 WHERE key = 'Currency'; "
                   "UPDATE profile SET value = 200000 WHERE key = 'Gems'",
                   nullptr, nullptr, nullptr) != SQLITE_OK) {
    std::printf("kill test: cannot fill the purse: %s\n", sqlite3_errmsg(db));
    return 1;
  }
  sqlite3_close(db);
  std::string error;
  Profile last = Read(dir / "profile.db", error);
  const size_t keysAtStart = last.size();
  int inBattles = 0, inPurchases = 0, inLevelStarts = 0;
  long long ranOn = 0;  // the most frames a purchase's run went on before its kill landed
  int saves = 0;        // purchases and level starts found on disk after their kill
  for (int i = 0; i < kills; ++i) {
    // The bot plays: every third run from the garage, killed at or after its first purchase or
    // level start; the others in battles of every mode and level, killed anywhere in the fight.
    const bool battle = i % 3 != 0;
    const int mode = static_cast<int>(random() % 4);
    const int level = mode == 3 ? 1 : static_cast<int>(random() % 10) + 1;
    const std::string where =
        battle ? "battle " + std::to_string(mode) + ":" + std::to_string(level) : "garage";
    const int at = static_cast<int>(random() % 400);
    std::vector<std::string> args = {
        exe.string(), "--headless", "--autoplay", "--seed",      std::to_string(random()),
        "--data-dir", data,         "--trace",    trace.string()};
    if (battle)
      args.insert(args.end(), {"--battle", std::to_string(mode) + ":" + std::to_string(level)});
    // Half the garage runs are killed as soon as the line is read, mostly inside the purchase's
    // frame; the others up to 40 ms later, after it is saved and into what the bot does next.
    const Killed killed = Run(args, trace, battle ? at : std::max(0, at - 200) / 5, battle);

    Profile now = Read(dir / "profile.db", error);
    std::string fault = error;
    if (fault.empty() && killed.Where == Landed::Ended) fault = "the run ended before the kill";
    if (fault.empty() && killed.Where == Landed::Elsewhere)
      fault = "the kill landed in neither a battle nor a purchase";
    if (fault.empty()) fault = WentBack(last, now, !battle);
    if (fault.empty() && killed.Where == Landed::Purchase) {
      const auto ends = FrameEnds(last, trace, killed.Purchase);
      bool saved = false;
      fault = HalfDone(ends, now, killed.Purchase, saved);
      saves += saved ? 1 : 0;
      ranOn = std::max(ranOn, ends.back().first - ends.front().first - 1);
    }
    if (fault.empty() && now.size() < keysAtStart) fault = "the profile was reset";
    if (fault.empty() && !Boot(exe, data)) fault = "the boot after it failed";
    if (fault.empty() && HasMovedAside(dir)) fault = "the profile was moved aside";
    if (!fault.empty()) {
      std::printf("kill test: kill %d (%s, %d ms): %s; the files are in %s, the trace %s\n", i + 1,
                  where.c_str(), at, fault.c_str(), data.c_str(), trace.c_str());
      return 1;
    }
    if (killed.Where == Landed::Battle)
      ++inBattles;
    else
      ++(Is(killed.Purchase, "level_start") ? inLevelStarts : inPurchases);
    Profile booted = Read(dir / "profile.db", error);
    if (const std::string back = WentBack(now, booted, false); !back.empty() || !error.empty()) {
      std::printf("kill test: the boot after kill %d: %s%s\n", i + 1, error.c_str(), back.c_str());
      return 1;
    }
    last = booted;
  }
  std::printf(
      "kill test: %d kills, %d in battles, %d in purchases and %d in level starts (%d found saved, "
      "kills up to %lld frames after the line), nothing lost; Currency %lld, TimePlayed %lld\n",
      kills, inBattles, inPurchases, inLevelStarts, saves, ranOn, Number(last, "Currency"),
      Number(last, "TimePlayed"));
  fs::remove_all(dir);
  fs::remove(trace);
  return 0;
}
