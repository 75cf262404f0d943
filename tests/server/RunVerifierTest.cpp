// What a verifier's child may not do, whatever it is: the sandbox is the server's, set before
// the exec, so a script in the game's place shows it holds (no test hook in the game).
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <fstream>
#include <vector>

#include "RunVerifier.h"
#include "ServerTestSupport.h"

namespace {

namespace fs = std::filesystem;

// A record whose header names `version`: all the server reads before it starts the child.
std::string RecordOf(const std::string& version) {
  const std::string text = "{\"version\":\"" + version + "\"}\n";
  uLongf size = compressBound(static_cast<uLong>(text.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size,
            reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size()), 9);
  out.resize(size);
  return out;
}

// A listener on loopback that the test alone knows of; it is never accepted from.
struct Listener {
  int Fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  int Port = 0;
  Listener() {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    if (bind(Fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && listen(Fd, 8) == 0 &&
        getsockname(Fd, reinterpret_cast<sockaddr*>(&addr), &length) == 0) {
      Port = ntohs(addr.sin_port);
    }
  }
  ~Listener() { close(Fd); }
  // Whether anyone has connected since.
  bool Reached() const {
    const int c = accept(Fd, nullptr, nullptr);
    if (c >= 0) close(c);
    return c >= 0;
  }
};

TEST(RunVerifierTest, TheChildHasNoNetworkWritesOnlyInItsFolderAndIsHeldToItsMemory) {
  const fs::path dir = servertest::TestDir();
  Listener listener;
  ASSERT_GT(listener.Port, 0);
  const fs::path outside = dir / "escaped";
  // A server bigger than the limit: until its exec the child is a copy of it, which is not the
  // replay's memory.
  std::vector<char> ballast(size_t{64} << 20, 1);
  // Each script prints "score 1" when what it tries is refused, and 2 when it gets through.
  struct Case {
    const char* What;
    std::string Script;
    bool Verified;
    const char* Reason;
  };
  const Case cases[] = {
      {"a TCP connection to loopback",
       "if exec 3<>/dev/tcp/127.0.0.1/" + std::to_string(listener.Port) +
           "; then echo 'score 2'; else echo 'score 1'; fi",
       true, ""},
      {"a file outside its folder, one inside",
       "if echo x > " + outside.string() +
           "; then echo 'score 2'; exit; fi\n"
           "echo x > inside && echo 'score 1'",
       true, ""},
      {"200 MB with 48 MB allowed", "printf -v big '%*s' 200000000 ''; echo 'score 1'", false,
       "the replay went over its 48 MB of memory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const fs::path script = dir / "verifier.sh";
    std::ofstream(script) << "#!/bin/bash\n" << c.Script << "\n";
    fs::permissions(script, fs::perms::owner_all);
    RunVerifier::Settings settings;
    settings.Games["sandboxed"] = script;
    settings.CpuSeconds = 10;
    settings.MemoryBytes = int64_t{48} << 20;
    settings.WallSeconds = 30;
    settings.TempDir = dir;
    const RunVerifier::Outcome out = RunVerifier(settings).Play(RecordOf("sandboxed"), 1);
    EXPECT_EQ(out.Verified, c.Verified) << out.Reason;
    EXPECT_EQ(out.Reason, c.Reason);
  }
  EXPECT_EQ(ballast[ballast.size() / 2], 1);
  EXPECT_FALSE(listener.Reached());
  EXPECT_FALSE(fs::exists(outside));
}

// A verifier that prints its score and exits at once is often gone before the server has read
// the line: what it wrote still counts.
TEST(RunVerifierTest, AScoreWrittenJustBeforeTheExitIsRead) {
  const fs::path dir = servertest::TestDir();
  const fs::path script = dir / "verifier.sh";
  std::ofstream(script) << "#!/bin/sh\necho 'score 3'\n";
  fs::permissions(script, fs::perms::owner_all);
  RunVerifier::Settings settings;
  settings.Games["quick"] = script;
  settings.CpuSeconds = 10;
  settings.WallSeconds = 30;
  settings.TempDir = dir;
  RunVerifier verifier(settings);
  for (int i = 0; i < 50; ++i) {
    const RunVerifier::Outcome out = verifier.Play(RecordOf("quick"), 3);
    ASSERT_TRUE(out.Verified) << i << ": " << out.Reason;
  }
}

}  // namespace
