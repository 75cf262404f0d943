#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace servertest {

/// roadgunner-server on 127.0.0.1 and a free port, stopped with SIGTERM when the test ends. Its
/// store is an SQLite file in `dir` unless `storeArgs` name one ("--store", URL, ...).
class ServerProcess {
 public:
  ServerProcess(const std::filesystem::path& dir, std::vector<std::string> extra = {},
                std::vector<std::string> storeArgs = {})
      : dir_(dir) {
    std::filesystem::create_directories(dir);
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe");
    if (storeArgs.empty()) storeArgs = {"--store", "sqlite:" + (dir / "games.db").string()};
    std::vector<std::string> args{ROADGUNNER_SERVER_EXE, "--listen", "127.0.0.1:0", "--log",
                                  (dir / "requests.log").string()};
    args.insert(args.end(), storeArgs.begin(), storeArgs.end());
    args.insert(args.end(), extra.begin(), extra.end());
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      close(out[1]);
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(out[1]);
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    size_t colon = line.rfind(':');
    if (line.rfind("listening on ", 0) != 0 || colon == std::string::npos) {
      Stop();
      throw std::runtime_error("the server did not start: \"" + line + "\"");
    }
    port_ = std::stoi(line.substr(colon + 1));
  }
  ~ServerProcess() { Stop(); }

  /// SIGTERM and wait; the exit code (or -signal). A server that has not exited after 30 s is
  /// killed, so that a hang fails the test instead of holding the run.
  int Stop() { return StopWith(false); }
  /// As Stop, with SIGTERM sent again every millisecond until the server has exited, as an
  /// impatient supervisor does.
  int StopInsisting() { return StopWith(true); }
  void Terminate() { kill(pid_, SIGTERM); }
  /// Stops answering (the connections stay open), as a server that hangs does; Resume goes on.
  void Pause() { kill(pid_, SIGSTOP); }
  void Resume() { kill(pid_, SIGCONT); }
  /// As a crash would: at once, finishing nothing.
  void Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = 0;
    exit_ = -SIGKILL;
  }
  int Port() const { return port_; }
  pid_t Pid() const { return pid_; }
  std::string Log() const {
    std::ifstream in(dir_ / "requests.log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  int StopWith(bool insist) {
    if (pid_ <= 0) return exit_;
    kill(pid_, SIGTERM);
    int status = 0;
    pid_t done = 0;
    for (int i = 0; i < 30000 && (done = waitpid(pid_, &status, WNOHANG)) == 0; ++i) {
      if (insist) kill(pid_, SIGTERM);
      usleep(1000);
    }
    if (done == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
    pid_ = 0;
    exit_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    return exit_;
  }

  std::filesystem::path dir_;
  pid_t pid_ = 0;
  int port_ = 0;
  int exit_ = -1;
};

}  // namespace servertest
