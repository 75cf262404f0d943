#include "RunVerifier.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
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

struct TempFolder {
  fs::path Path;
  ~TempFolder() {
    std::error_code ec;
    if (!Path.empty()) fs::remove_all(Path, ec);
  }
};
}  // namespace

RunVerifier::RunVerifier(Settings settings) : settings_(std::move(settings)) {}

std::string RunVerifier::VersionOf(const std::string& record) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return {};
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(record.data()));
  z.avail_in = static_cast<uInt>(record.size());
  std::string text(kMaxHeaderBytes, '\0');
  z.next_out = reinterpret_cast<Bytef*>(text.data());
  z.avail_out = static_cast<uInt>(text.size());
  const int result = inflate(&z, Z_SYNC_FLUSH);
  text.resize(text.size() - z.avail_out);
  inflateEnd(&z);
  if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) return {};
  const size_t end = text.find('\n');
  if (end == std::string::npos) return {};
  auto j = nlohmann::json::parse(text.substr(0, end), nullptr, false);
  if (!j.is_object() || !j.contains("version") || !j["version"].is_string()) return {};
  return j["version"].get<std::string>();
}

RunVerifier::Outcome RunVerifier::Play(const std::string& record, int64_t claimed) const {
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
  int pipeFds[2];
  if (pipe(pipeFds) != 0) {
    out.Reason = "the verifier cannot start";
    return out;
  }
  const std::string exe = game->second.string();
  const std::string recordArg = file.string();
  const std::string dataArg = (folder.Path / "data").string();
  const std::string logArg = (folder.Path / "game.log").string();
  const pid_t child = fork();
  if (child < 0) {
    close(pipeFds[0]);
    close(pipeFds[1]);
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
    for (int fd = 3; fd < 1024; ++fd) close(fd);
    setpgid(0, 0);
    rlimit cpu{static_cast<rlim_t>(settings_.CpuSeconds),
               static_cast<rlim_t>(settings_.CpuSeconds)};
    setrlimit(RLIMIT_CPU, &cpu);
    if (settings_.MemoryBytes > 0) {
      rlimit mem{static_cast<rlim_t>(settings_.MemoryBytes),
                 static_cast<rlim_t>(settings_.MemoryBytes)};
      setrlimit(RLIMIT_AS, &mem);
    }
    rlimit files{static_cast<rlim_t>(64) << 20, static_cast<rlim_t>(64) << 20};
    setrlimit(RLIMIT_FSIZE, &files);
    const char* argv[] = {exe.c_str(),     "--verify",   recordArg.c_str(), "--data-dir",
                          dataArg.c_str(), "--log-file", logArg.c_str(),    nullptr};
    // No display, no sound device, no server: what the verify mode needs is the record.
    const char* envp[] = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy",
                          "ASAN_OPTIONS=detect_leaks=0", nullptr};
    execve(exe.c_str(), const_cast<char* const*>(argv), const_cast<char* const*>(envp));
    _exit(127);
  }
  close(pipeFds[1]);
  std::string output;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(settings_.WallSeconds);
  bool timedOut = false;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) {
      timedOut = true;
      break;
    }
    pollfd p{pipeFds[0], POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(std::min<int64_t>(left, 1000)));
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    char chunk[512];
    const ssize_t n = read(pipeFds[0], chunk, sizeof chunk);
    if (n <= 0) break;
    if (output.size() < kMaxOutputBytes) output.append(chunk, static_cast<size_t>(n));
  }
  close(pipeFds[0]);
  if (timedOut) kill(-child, SIGKILL), kill(child, SIGKILL);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (timedOut) {
    out.Reason = "the replay ran past " + std::to_string(settings_.WallSeconds) + " s";
    return out;
  }
  if (WIFSIGNALED(status)) {
    const int sig = WTERMSIG(status);
    out.Reason =
        sig == SIGXCPU || sig == SIGKILL
            ? "the replay ran past its " + std::to_string(settings_.CpuSeconds) + " s of CPU time"
            : std::string("the replay stopped on signal ") + strsignal(sig);
    return out;
  }
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  long long reached = -1;
  if (std::sscanf(output.c_str(), "score %lld", &reached) == 1) out.Score = reached;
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
    out.Reason = "the replay failed (exit code " + std::to_string(code) + ")";
  }
  return out;
}
