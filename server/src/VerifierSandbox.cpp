#include "VerifierSandbox.h"

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/landlock.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// The kernel's ruleset as of its sixth version; older kernels take a prefix of it.
struct Ruleset {
  uint64_t HandledFs;
  uint64_t HandledNet;
  uint64_t Scoped;
};
struct PathBeneath {
  uint64_t Allowed;
  int32_t ParentFd;
} __attribute__((packed));

// Every right that writes, by the version that brought it (the system's header may be older).
uint64_t WriteRights(int abi) {
  uint64_t rights = LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_REMOVE_DIR |
                    LANDLOCK_ACCESS_FS_REMOVE_FILE | LANDLOCK_ACCESS_FS_MAKE_CHAR |
                    LANDLOCK_ACCESS_FS_MAKE_DIR | LANDLOCK_ACCESS_FS_MAKE_REG |
                    LANDLOCK_ACCESS_FS_MAKE_SOCK | LANDLOCK_ACCESS_FS_MAKE_FIFO |
                    LANDLOCK_ACCESS_FS_MAKE_BLOCK | LANDLOCK_ACCESS_FS_MAKE_SYM;
  if (abi >= 2) rights |= uint64_t{1} << 13;  // refer: link or rename across folders
  if (abi >= 3) rights |= uint64_t{1} << 14;  // truncate
  return rights;
}
constexpr uint64_t kTcpBindAndConnect = (uint64_t{1} << 0) | (uint64_t{1} << 1);
constexpr uint64_t kScopeAbstractSocketsAndSignals = (uint64_t{1} << 0) | (uint64_t{1} << 1);

size_t RulesetSize(int abi) {
  if (abi >= 6) return sizeof(Ruleset);
  if (abi >= 4) return offsetof(Ruleset, Scoped);
  return offsetof(Ruleset, HandledNet);
}

#if defined(__x86_64__)
constexpr uint32_t kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr uint32_t kArch = AUDIT_ARCH_AARCH64;
#else
constexpr uint32_t kArch = 0;
#endif

// Which namespace flags a child of ours may unshare: a network namespace alone where we may
// (root), else with a user namespace of its own; 0 when neither.
int ProbeNamespace(std::string& refused) {
  for (int flags : {CLONE_NEWNET, CLONE_NEWUSER | CLONE_NEWNET}) {
    const pid_t child = fork();
    if (child < 0) break;
    if (child == 0) _exit(unshare(flags) == 0 ? 0 : errno);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return flags;
    refused = WIFEXITED(status) ? std::strerror(WEXITSTATUS(status)) : "the probe died";
  }
  return 0;
}

}  // namespace

VerifierSandbox::VerifierSandbox() {
  std::string refused;
  namespaceFlags_ = ProbeNamespace(refused);
  const long abi = syscall(SYS_landlock_create_ruleset, nullptr, 0,
                           static_cast<uint32_t>(LANDLOCK_CREATE_RULESET_VERSION));
  landlockAbi_ = abi > 0 ? static_cast<int>(abi) : 0;

  unsigned short n = 0;
  auto put = [&](sock_filter f) { filter_[n++] = f; };
  if (kArch != 0) {
    put(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)));
    put(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0));
    put(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS));
    put(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
#if defined(__x86_64__)
    // The x32 calls are numbered from here and would pass the checks below.
    put(BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, 0x40000000, 0, 1));
    put(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS));
#endif
    // A ring's requests open sockets too, unseen by the filter.
    put(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_io_uring_setup, 0, 1));
    put(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS));
    // No socket of any family: a replay talks to no one (pairs of its own stay possible).
    put(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_socket, 0, 1));
    put(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EACCES));
    put(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  }
  filterLength_ = n;

  description_ = "verifier sandbox: ";
  description_ += namespaceFlags_ == 0
                      ? "no network namespace here (" + refused + "), "
                      : std::string(namespaceFlags_ & CLONE_NEWUSER
                                        ? "a network namespace in a user namespace, "
                                        : "a network namespace, ");
  description_ += filterLength_ > 0 ? "sockets refused by a filter, " : "no socket filter here, ";
  description_ += landlockAbi_ > 0
                      ? "writes only in its folder (Landlock " + std::to_string(landlockAbi_) + ")"
                      : "no Landlock here (writes are held by the file-size limit only)";
}

bool VerifierSandbox::Enter(const char* folder) const {
  if (namespaceFlags_ != 0) unshare(namespaceFlags_);
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return false;
  if (landlockAbi_ > 0) {
    Ruleset rules{WriteRights(landlockAbi_), landlockAbi_ >= 4 ? kTcpBindAndConnect : 0,
                  landlockAbi_ >= 6 ? kScopeAbstractSocketsAndSignals : 0};
    const long ruleset = syscall(SYS_landlock_create_ruleset, &rules, RulesetSize(landlockAbi_), 0);
    if (ruleset < 0) return false;
    const int dir = open(folder, O_PATH | O_CLOEXEC | O_DIRECTORY);
    if (dir < 0) return false;
    PathBeneath inside{rules.HandledFs, dir};
    if (syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &inside, 0) != 0 ||
        syscall(SYS_landlock_restrict_self, ruleset, 0) != 0) {
      return false;
    }
    close(dir);
    close(static_cast<int>(ruleset));
  }
  if (filterLength_ > 0) {
    sock_fprog program{filterLength_, const_cast<sock_filter*>(filter_.data())};
    if (prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) return false;
  }
  return true;
}
