/*
 * Judges a claimed score by playing its run record again in a child process. VersionOf inflates
 * the start of the record to find the game version, which picks the executable; Play then writes
 * the record into a fresh folder, forks, and confines the child before the exec. The parent
 * watches until the child is reaped, killing it on cancel, deadline or memory, and only then
 * weighs stop reason, signal, exit code and printed score, in that order.
 */
#include "RunVerifier.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <vector>

namespace fs = std::filesystem;

namespace {
// The header is the first line; it holds the generator's state, a few kilobytes.
constexpr size_t kMaxHeaderBytes = 64 * 1024;
constexpr size_t kMaxOutputBytes = 4096;

// How often the parent looks at the child's resident size and the clock.
constexpr int kLookMilliseconds = 10;

// Waits up to one look for the child's output and appends what came; false when nothing did.
// `open` goes false at the pipe's end.
bool ReadSome(int fd, std::string& output, bool& open) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, kLookMilliseconds) <= 0) return false;
  char chunk[512];
  const ssize_t n = read(fd, chunk, sizeof chunk);
  // Past the cap, bytes are still read but dropped, so a child that prints without end neither
  // fills the server's memory nor blocks on a full pipe.
  if (n > 0 && output.size() < kMaxOutputBytes) output.append(chunk, static_cast<size_t>(n));
  if (n == 0 || (n < 0 && errno != EINTR)) open = false;
  return n > 0;
}

// VmHWM of /proc/PID/status, in bytes; 0 when it does not read (the child has just exited).
int64_t PeakResidentBytes(const std::string& statusFile) {
  const int fd = open(statusFile.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[4096];
  const ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  if (n <= 0) return 0;
  text[n] = '\0';
  // A line `VmHWM: 5120 kB` gives 5120 * 1024 = 5242880 bytes: strtoll skips the blanks after the
  // label and stops at the unit.
  const char* line = std::strstr(text, "VmHWM:");
  return line ? std::strtoll(line + 6, nullptr, 10) * 1024 : 0;
}

// Removes the folder and all the replay left in it when Play returns. An empty Path, as when
// mkdtemp failed, removes nothing. The child leaves by exec or _exit, which run no destructors, so
// only the parent cleans up.
struct TempFolder {
  fs::path Path;
  ~TempFolder() {
    std::error_code ec;
    if (!Path.empty()) fs::remove_all(Path, ec);
  }
};
}  // namespace

// Scans the executables once, so that Play need only look a path up.
RunVerifier::RunVerifier(Settings settings) : settings_(std::move(settings)) {
  for (const auto& [version, exe] : settings_.Games) {
    if (ReservesAddressSpace(exe)) sanitized_.insert(exe);
  }
}

bool RunVerifier::ReservesAddressSpace(const fs::path& exe) {
  // The runtime's entry point is named in the executable (its dynamic symbols or, linked in, its
  // own table): a look at the bytes needs no ELF reader.
  static const std::string kMarks[] = {"__asan_init", "__hwasan_init", "__msan_init",
                                       "__tsan_init"};
  std::ifstream in(exe, std::ios::binary);
  // The last 16 bytes of a window are carried into the next, so a mark cut by a chunk's end is
  // still found: the longest, `__hwasan_init`, has 13 characters, of which at most 12 can fall
  // before the cut.
  constexpr size_t kChunk = 1 << 20, kOverlap = 16;
  std::string window;
  std::vector<char> chunk(kChunk);
  while (in) {
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    window.append(chunk.data(), static_cast<size_t>(in.gcount()));
    for (const auto& mark : kMarks) {
      if (window.find(mark) != std::string::npos) return true;
    }
    if (window.size() > kOverlap) window.erase(0, window.size() - kOverlap);
  }
  return false;
}

std::string RunVerifier::Describe() const {
  std::string text = sandbox_.Describe();
  for (const auto& exe : sanitized_) {
    text += "\nverifier " + exe.string() +
            " is a sanitizer's build: its memory is held by its resident size alone";
  }
  return text;
}

std::string RunVerifier::VersionOf(const std::string& record) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return {};
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(record.data()));
  z.avail_in = static_cast<uInt>(record.size());
  std::string text(kMaxHeaderBytes, '\0');
  z.next_out = reinterpret_cast<Bytef*>(text.data());
  z.avail_out = static_cast<uInt>(text.size());
  // Output stops at 64 KiB however much the record would inflate to; a longer header line shows no
  // newline and gives an empty version.
  const int result = inflate(&z, Z_SYNC_FLUSH);
  text.resize(text.size() - z.avail_out);
  inflateEnd(&z);
  // Running out of room or input is no failure, as only the first line is wanted.
  if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) return {};
  const size_t end = text.find('\n');
  if (end == std::string::npos) return {};
  auto j = nlohmann::json::parse(text.substr(0, end), nullptr, false);
  if (!j.is_object() || !j.contains("version") || !j["version"].is_string()) return {};
  return j["version"].get<std::string>();
}

RunVerifier::Outcome RunVerifier::Play(const std::string& record, int64_t claimed,
                                       const std::atomic<bool>* cancel) const {
  Outcome out;
  if (record.empty()) {
    out.Reason = "sent without its run record";
    return out;
  }
  const std::string version = VersionOf(record);
  if (version.empty()) {
    out.Reason = "the run record does not read";
    return out;
  }
  auto game = settings_.Games.find(version);
  if (game == settings_.Games.end()) {
    out.Reason = "no verifier for game version " + version.substr(0, 64);
    return out;
  }
  std::error_code ec;
  const fs::path base = settings_.TempDir.empty() ? fs::temp_directory_path(ec) : settings_.TempDir;
  std::string pattern = (base / "roadgunner-run-XXXXXX").string();
  TempFolder folder;
  if (!mkdtemp(pattern.data())) {
    out.Reason = "the verifier cannot make its folder";
    return out;
  }
  folder.Path = pattern;
  const fs::path file = folder.Path / "run.rgrun";
  {
    std::ofstream f(file, std::ios::binary);
    f.write(record.data(), static_cast<std::streamsize>(record.size()));
    if (!f) {
      out.Reason = "the verifier cannot write the record";
      return out;
    }
  }
  // The output, and a pipe that closes at the exec: until then the child is a copy of the
  // server, whose resident size is not the replay's.
  int pipeFds[2];
  int execFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) {
    out.Reason = "the verifier cannot start";
    return out;
  }
  if (pipe2(execFds, O_CLOEXEC) != 0) {
    close(pipeFds[0]);
    close(pipeFds[1]);
    out.Reason = "the verifier cannot start";
    return out;
  }
  // Built before the fork, since allocating memory is not async-signal-safe and the child must not
  // do it.
  const std::string exe = game->second.string();
  const std::string folderArg = folder.Path.string();
  const std::string recordArg = file.string();
  const std::string dataArg = (folder.Path / "data").string();
  const std::string logArg = (folder.Path / "game.log").string();
  const bool addressLimit = settings_.MemoryBytes > 0 && !sanitized_.count(game->second);
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child < 0) {
    for (int fd : {pipeFds[0], pipeFds[1], execFds[0], execFds[1]}) close(fd);
    out.Reason = "the verifier cannot start";
    return out;
  }
  if (child == 0) {
    // Only async-signal-safe calls from here to exec.
    dup2(pipeFds[1], STDOUT_FILENO);
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, STDIN_FILENO);
      dup2(null, STDERR_FILENO);
    }
    // Drops the descriptors inherited from the server, but keeps the exec pipe, whose closing must
    // mark the exec itself.
    for (int fd = 3; fd < 1024; ++fd)
      if (fd != execFds[1]) close(fd);
    // With a group of its own, one signal from the parent also reaches processes the replay
    // starts.
    setpgid(0, 0);
    // A server that dies (even by SIGKILL) takes its replay with it; the run stays queued.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The death signal comes only for a parent that dies after the prctl; one that died before it
    // shows here as a changed parent.
    if (getppid() != parent) _exit(126);
    if (chdir(folderArg.c_str()) != 0) _exit(126);
    rlimit cpu{static_cast<rlim_t>(settings_.CpuSeconds),
               static_cast<rlim_t>(settings_.CpuSeconds)};
    setrlimit(RLIMIT_CPU, &cpu);
    if (addressLimit) {
      // A limit of 1 GiB becomes 2147483648 bytes, since address space counts mappings whether
      // touched or not.
      const rlim_t bytes = static_cast<rlim_t>(settings_.MemoryBytes + (int64_t{1} << 30));
      rlimit mem{bytes, bytes};
      setrlimit(RLIMIT_AS, &mem);
    }
    rlimit files{static_cast<rlim_t>(64) << 20, static_cast<rlim_t>(64) << 20};
    setrlimit(RLIMIT_FSIZE, &files);
    if (!sandbox_.Enter(folderArg.c_str())) _exit(126);
    const char* argv[] = {exe.c_str(),     "--verify",   recordArg.c_str(), "--data-dir",
                          dataArg.c_str(), "--log-file", logArg.c_str(),    nullptr};
    // No display, no sound device, no server: what the verify mode needs is the record.
    const char* envp[] = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy",
                          "ASAN_OPTIONS=detect_leaks=0", nullptr};
    // The environment is replaced whole, so none of the server's own variables reach the game.
    execve(exe.c_str(), const_cast<char* const*>(argv), const_cast<char* const*>(envp));
    _exit(127);
  }
  // The parent must close its copies of the write ends, or neither pipe would ever read as ended.
  // The read below then returns once the child's exec, or an earlier _exit, closes the last one;
  // nothing is ever written to it.
  close(pipeFds[1]);
  close(execFds[1]);
  char ignored;
  while (read(execFds[0], &ignored, 1) < 0 && errno == EINTR) {
  }
  close(execFds[0]);
  std::string output;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(settings_.WallSeconds);
  const std::string statusFile = "/proc/" + std::to_string(child) + "/status";
  enum class Stop { None, Wall, Memory, Cancel } stop = Stop::None;
  int status = 0;
  bool open = true;
  for (;;) {
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) break;
    if (done < 0 && errno != EINTR) break;
    if (stop == Stop::None) {
      if (cancel && cancel->load()) {
        stop = Stop::Cancel;
      } else if (std::chrono::steady_clock::now() >= deadline) {
        stop = Stop::Wall;
      } else if (settings_.MemoryBytes > 0 &&
                 PeakResidentBytes(statusFile) > settings_.MemoryBytes) {
        stop = Stop::Memory;
      }
      // The child is not reaped yet, so its number cannot have passed to another process. The loop
      // goes on until waitpid collects it, and `stop` keeps the first cause.
      if (stop != Stop::None) kill(-child, SIGKILL), kill(child, SIGKILL);
    }
    // Short looks: the resident size is watched between them.
    if (open) {
      ReadSome(pipeFds[0], output, open);
    } else {
      usleep(kLookMilliseconds * 1000);
    }
  }
  // A child that wrote its score and exited between two looks left the line in the pipe.
  const auto drainEnd = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  // Ends at the first look that finds nothing, and after about a second in any case, so a
  // descendant still holding the pipe cannot keep Play here.
  while (open && std::chrono::steady_clock::now() < drainEnd &&
         ReadSome(pipeFds[0], output, open)) {
  }
  close(pipeFds[0]);
  // The parent's own stop comes before the exit status, or its SIGKILL would be taken for the CPU
  // limit below.
  switch (stop) {
    case Stop::Cancel:
      out.Cancelled = true;
      out.Reason = "stopped before it ended";
      return out;
    case Stop::Wall:
      out.Reason = "the replay ran past " + std::to_string(settings_.WallSeconds) + " s";
      return out;
    case Stop::Memory:
      out.Reason = "the replay went over its " + std::to_string(settings_.MemoryBytes >> 20) +
                   " MB of memory";
      return out;
    case Stop::None:
      break;
  }
  if (WIFSIGNALED(status)) {
    const int sig = WTERMSIG(status);
    // With the soft and hard CPU limits equal, Linux may send SIGKILL in place of SIGXCPU, so both
    // read as that limit.
    out.Reason =
        sig == SIGXCPU || sig == SIGKILL
            ? "the replay ran past its " + std::to_string(settings_.CpuSeconds) + " s of CPU time"
            : std::string("the replay stopped on signal ") + strsignal(sig);
    return out;
  }
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  long long reached = -1;
  // The words must open the output: `score 1200` gives 1200, while output without them leaves
  // Score at -1.
  if (std::sscanf(output.c_str(), "score %lld", &reached) == 1) out.Score = reached;
  // With 1200 claimed, a replay that reaches 1200 is verified and one that reaches 1150 is refused
  // with both numbers in the reason.
  if ((code == 0 || code == 4) && out.Score >= 0) {
    out.Verified = out.Score == claimed;
    if (!out.Verified) {
      out.Reason =
          "the replay reached " + std::to_string(out.Score) + ", not " + std::to_string(claimed);
    }
    return out;
  }
  if (code == 4) {
    out.Reason = "the replay reached no score";
  } else if (code == 5) {
    out.Reason = "the record is of another game version";
  } else if (code == 2) {
    out.Reason = "the run record does not read";
  } else {
    // Code 0 without a score ends here too, as do the child's own 126 and 127 from before the game
    // ran.
    out.Reason = "the replay failed (exit code " + std::to_string(code) + ")";
  }
  return out;
}
