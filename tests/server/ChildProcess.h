#pragma once

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace servertest {

/// A service a test runs as its child (a database, a cache). It dies with the test even when the
/// test is killed, so nothing outlives the run. As root, it runs as `user` (databases refuse
/// root).
class ChildProcess {
 public:
  ChildProcess() = default;
  ChildProcess(std::vector<std::string> args, const std::string& log,
               const std::string& user = "") {
    uid_t uid = 0;
    gid_t gid = 0;
    bool drop = !user.empty() && geteuid() == 0;
    if (drop) {
      passwd* pw = getpwnam(user.c_str());
      if (!pw) throw std::runtime_error("no user " + user);
      uid = pw->pw_uid;
      gid = pw->pw_gid;
    }
    pid_t parent = getpid();
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
      if (drop && (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)) _exit(126);
      // After the change of user, which clears it.
      prctl(PR_SET_PDEATHSIG, SIGQUIT);
      if (getppid() != parent) _exit(125);
      FILE* out = std::fopen(log.c_str(), "a");
      if (out) {
        dup2(fileno(out), STDOUT_FILENO);
        dup2(fileno(out), STDERR_FILENO);
      }
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
  }
  ~ChildProcess() { Stop(SIGTERM); }
  ChildProcess(ChildProcess&& other) noexcept : pid_(other.pid_) { other.pid_ = 0; }
  ChildProcess& operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
      Stop(SIGTERM);
      pid_ = other.pid_;
      other.pid_ = 0;
    }
    return *this;
  }

  bool Running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = 0;
      return false;
    }
    return true;
  }
  /// Sends `signal` and waits for the exit.
  void Stop(int signal) {
    if (pid_ <= 0) return;
    kill(pid_, signal);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = 0;
  }

 private:
  pid_t pid_ = 0;
};

}  // namespace servertest
