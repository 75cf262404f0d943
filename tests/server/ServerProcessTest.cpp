// The server as a process on loopback: what only the HTTP layer and the process can show.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "ServerProcess.h"
#include "ServerTestSupport.h"

namespace {

using nlohmann::json;
using servertest::TestDir;
namespace fs = std::filesystem;

/// A raw TCP connection, so that a test can send exactly the bytes it means to.
class Connection {
 public:
  // A failed connect is only recorded, not asserted, so that a test can also check that a port no
  // longer answers.
  explicit Connection(int port) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    // Bounds each recv, not a whole read: a silent peer ends the read after 5 s, while every piece
    // that arrives starts the wait anew.
    timeval tv{5, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  }
  ~Connection() { close(fd_); }
  bool Connected() const { return connected_; }
  void Send(const std::string& bytes) {
    // MSG_NOSIGNAL turns a write to a closed connection into a failed assertion; SIGPIPE would
    // kill the whole test process. The ASSERT leaves only Send, so the caller goes on.
    ASSERT_EQ(send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
  }
  /// Everything until the server closes (or 5 s pass).
  std::string ReadAll() {
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = recv(fd_, buf, sizeof buf, 0)) > 0) out.append(buf, static_cast<size_t>(n));
    return out;
  }
  /// One answer whose body has a Content-Length.
  std::string ReadResponse() {
    std::string out;
    char buf[4096];
    // Headers and body may arrive in any pieces, so the whole text is searched again after each
    // recv. With the blank line at offset 80 and a Content-Length of 15, it returns once 80 + 4 +
    // 15 = 99 bytes are in.
    for (;;) {
      size_t end = out.find("\r\n\r\n");
      if (end != std::string::npos) {
        size_t cl = out.find("Content-Length: ");
        size_t length = cl == std::string::npos ? 0 : std::stoul(out.substr(cl + 16));
        if (out.size() >= end + 4 + length) return out;
      }
      ssize_t n = recv(fd_, buf, sizeof buf, 0);
      // Close, timeout and error all end here with what has come so far; an empty result becomes
      // status 0 in StatusOf.
      if (n <= 0) return out;
      out.append(buf, static_cast<size_t>(n));
    }
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

int StatusOf(const std::string& response) {
  // In "HTTP/1.1 200 OK" the code is the three characters from offset 9. Anything too short to
  // hold it gives 0, which matches no expected status.
  return response.size() > 12 ? std::stoi(response.substr(9, 3)) : 0;
}
std::string BodyOf(const std::string& response) {
  size_t end = response.find("\r\n\r\n");
  return end == std::string::npos ? "" : response.substr(end + 4);
}

std::string Request(const std::string& method, const std::string& target,
                    const std::string& body = "", const std::string& extraHeaders = "") {
  // Each line in extraHeaders must bring its own CRLF, as Content-Length follows directly.
  return method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders +
         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string Exchange(int port, const std::string& request) {
  // ReadResponse stops at the body's end; ReadAll would sit out its 5 s whenever the server keeps
  // the connection open.
  Connection c(port);
  c.Send(request);
  return c.ReadResponse();
}

class ServerProcessTest : public servertest::BackendTest {};
SERVER_BACKENDS(ServerProcessTest);

// The log test searches for this same secret, 44 times 'k', so the two must change together.
const std::string kSignIn =
    json{{"device_id", "device-proc1"}, {"device_secret", std::string(44, 'k')}}.dump();

TEST_P(ServerProcessTest, OversizeBodiesAndHeadersAreRefusedBeforeTheyAreRead) {
  servertest::ServerProcess server(TestDir(), {}, NewServerArgs());
  struct Case {
    const char* what;
    std::string head;
    int status;
  };
  // The first three cases declare one byte over their limit: 3 MiB is 3145728, 1 KiB is 1024 and
  // 768 KiB is 786432.
  const Case cases[] = {
      {"a slot over 3 MiB",
       "PUT /v1/slots/CWSave/data HTTP/1.1\r\nHost: x\r\nContent-Length: 3145729\r\n\r\n", 413},
      {"a sign-in over 1 KiB",
       "POST /v1/auth/device HTTP/1.1\r\nHost: x\r\nContent-Length: 1025\r\n\r\n", 413},
      {"a score (with its run record) over 768 KiB",
       "POST /v1/leaderboards/x/scores HTTP/1.1\r\nHost: x\r\nContent-Length: 786433\r\n\r\n", 413},
      {"a body on a read", "GET /v1/slots HTTP/1.1\r\nHost: x\r\nContent-Length: 10\r\n\r\n", 413},
      {"20 KiB of headers",
       "GET /v1/health HTTP/1.1\r\nHost: x\r\nX-Pad: " + std::string(20000, 'p') + "\r\n\r\n", 431},
      {"not HTTP", "HELLO\r\n\r\n", 400},
  };
  for (const Case& c : cases) {
    Connection conn(server.Port());
    conn.Send(c.head);  // the body is never sent: the answer must come without it
    std::string response = conn.ReadAll();
    EXPECT_EQ(StatusOf(response), c.status) << c.what << ": " << response;
  }
  // A chunked body that grows past the limit is cut off as well.
  Connection chunked(server.Port());
  chunked.Send("POST /v1/auth/device HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n");
  // Chunk sizes are hex: 0x800 is 2048 bytes, already past the 1 KiB of a sign-in. The closing
  // zero chunk is never sent, so the answer can't wait for the body's end.
  std::string chunk = "800\r\n" + std::string(0x800, 'a') + "\r\n";
  chunked.Send(chunk);
  EXPECT_EQ(StatusOf(chunked.ReadAll()), 413);
  EXPECT_EQ(StatusOf(Exchange(server.Port(), Request("GET", "/v1/health"))), 200);
}

TEST_P(ServerProcessTest, SlowAndIdleConnectionsDoNotHoldTheServer) {
  servertest::ServerProcess server(TestDir(), {"--read-timeout-ms", "400", "--threads", "1"},
                                   NewServerArgs());
  // Held by pointer, since a copied Connection would close the same descriptor twice.
  std::vector<std::unique_ptr<Connection>> idle;
  for (int i = 0; i < 20; ++i) {
    idle.push_back(std::make_unique<Connection>(server.Port()));
    idle.back()->Send("GET /v1/health HTTP/1.1\r\nHost: x\r\n");  // never finished
  }
  // One thread, twenty stalled senders: a whole request is still answered at once. A server that
  // gave the thread to each connection in turn would answer after 20 deadlines, 8 s.
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(StatusOf(Exchange(server.Port(), Request("GET", "/v1/health"))), 200);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  // And each slow sender is cut off once its deadline passes.
  for (auto& c : idle) EXPECT_EQ(c->ReadAll(), "");
  // A sender that was never cut off would also read as "", but only after recv's own 5 s timeout.
  // This bound tells the two apart.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_P(ServerProcessTest, AFloodFromOneAddressGets429WithRetryAfter) {
  servertest::ServerProcess server(TestDir(), {"--rate-address", "20"}, NewServerArgs());
  // Whatever is not a 200 counts as limited; the last answer is then checked for its Retry-After.
  int ok = 0, limited = 0;
  std::string last;
  // One connection carries all 40 requests, so a refusal must leave it open for the next.
  Connection keepAlive(server.Port());
  for (int i = 0; i < 40; ++i) {
    keepAlive.Send(Request("GET", "/v1/health"));
    last = keepAlive.ReadResponse();
    (StatusOf(last) == 200 ? ok : limited)++;
  }
  EXPECT_EQ(ok, 20);
  EXPECT_EQ(limited, 20);
  EXPECT_NE(last.find("Retry-After: "), std::string::npos) << last;
}

TEST_P(ServerProcessTest, SigtermFinishesTheRequestInFlightAndExitsZero) {
  servertest::ServerProcess server(TestDir(), {}, NewServerArgs());
  Connection inFlight(server.Port());
  std::string request = Request("POST", "/v1/auth/device", kSignIn);
  // Holds back the last ten bytes, which lie inside the JSON body: the server has the full headers
  // and is waiting for the rest when SIGTERM comes.
  inFlight.Send(request.substr(0, request.size() - 10));
  // The pauses keep the order: the server gets the partial request before the signal, and the
  // signal before the last bytes.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  server.Terminate();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  inFlight.Send(request.substr(request.size() - 10));
  std::string response = inFlight.ReadAll();
  EXPECT_EQ(StatusOf(response), 200) << response;
  EXPECT_NE(response.find("Connection: close"), std::string::npos);
  EXPECT_EQ(server.Stop(), 0);
  EXPECT_FALSE(Connection(server.Port()).Connected());
}

// A supervisor may stop the server as soon as it has said its port.
TEST_P(ServerProcessTest, ASigtermRightAfterTheListeningLineExitsZero) {
  for (int i = 0; i < 5; ++i) {
    servertest::ServerProcess server(TestDir(), {}, NewServerArgs());
    // Stop sends a second SIGTERM and collects the exit code; a server killed by the signal would
    // give -15 instead of 0.
    server.Terminate();
    EXPECT_EQ(server.Stop(), 0) << "start " << i;
  }
}

// A supervisor may send SIGTERM again while the server closes its store.
TEST_P(ServerProcessTest, SigtermsWhileItStopsStillExitZero) {
  for (int i = 0; i < 5; ++i) {
    servertest::ServerProcess server(TestDir(), {}, NewServerArgs());
    // Signs in first, so that the store has been used before it is closed.
    ASSERT_EQ(StatusOf(Exchange(server.Port(), Request("POST", "/v1/auth/device", kSignIn))), 200);
    EXPECT_EQ(server.StopInsisting(), 0) << "stop " << i;
  }
}

TEST_P(ServerProcessTest, ARestartKeepsTokensAndTheLogHoldsNoSecret) {
  fs::path dir = TestDir();
  // Made once and given to both servers: another call would empty the test's folder again or name
  // a new database, and the restart would find nothing.
  std::vector<std::string> store = NewServerArgs();
  json tokens;
  {
    servertest::ServerProcess server(dir, {}, store);
    tokens =
        json::parse(BodyOf(Exchange(server.Port(), Request("POST", "/v1/auth/device", kSignIn))));
    std::string put = Request("PUT", "/v1/slots/CWSave/data", "the profile",
                              "Authorization: Bearer " + tokens["access_token"].get<std::string>() +
                                  "\r\nX-Played-Time-Ms: 1000\r\n");
    ASSERT_EQ(StatusOf(Exchange(server.Port(), put)), 201);
    // The first server must have exited before the second opens the same store.
    EXPECT_EQ(server.Stop(), 0);
  }
  servertest::ServerProcess again(dir, {}, store);
  std::string auth = "Authorization: Bearer " + tokens["access_token"].get<std::string>() + "\r\n";
  std::string data = Exchange(again.Port(), Request("GET", "/v1/slots/CWSave/data", "", auth));
  EXPECT_EQ(BodyOf(data), "the profile");
  std::string refresh = json{{"refresh_token", tokens["refresh_token"]}}.dump();
  EXPECT_EQ(StatusOf(Exchange(again.Port(), Request("POST", "/v1/auth/refresh", refresh))), 200);
  again.Stop();

  // Both servers log to the same file in dir. Only the first one served the PUT, so finding it
  // also shows that a restart keeps the earlier lines.
  std::string log = again.Log();
  // The log names the route's pattern, not the slot asked for.
  EXPECT_NE(log.find("PUT /v1/slots/{name}/data 201"), std::string::npos) << log;
  EXPECT_NE(log.find("account=1"), std::string::npos);
  for (const std::string& secret :
       {tokens["access_token"].get<std::string>(), tokens["refresh_token"].get<std::string>(),
        std::string(44, 'k')}) {
    EXPECT_EQ(log.find(secret), std::string::npos) << "a secret reached the log";
  }
}

TEST(ServerProcessTest, CommandLineMistakesAreNamed) {
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  // The mysql case expects *** where the argument has a password, so the message may quote the URL
  // only with that masked.
  const Case cases[] = {
      {{"--listen", "127.0.0.1:0"}, "--store sqlite:PATH (or postgres://...) is needed"},
      {{"--store", "postgres:x", "--listen", "127.0.0.1:0"}, "--store needs sqlite:PATH"},
      {{"--store", "mysql://u:hunter2@h/db", "--listen", "127.0.0.1:0"}, "mysql://u:***@h/db"},
      {{"--store", "sqlite:x", "--listen", "127.0.0.1:0", "--pool", "0"}, "--pool needs 1 to"},
      {{"--store", "sqlite:/tmp/x", "--listen", "nowhere"}, "--listen needs ADDRESS:PORT"},
      {{"--store", "sqlite:/tmp/x", "--listen", "127.0.0.1:0", "--rate-address", "-1"},
       "--rate-address needs"},
      {{"--bogus"}, "unknown option"},
  };
  for (const Case& c : cases) {
    std::string command = std::string(ROADGUNNER_SERVER_EXE);
    // The shell gets each argument in single quotes, so an argument here can't contain one.
    for (const auto& a : c.args) command += " '" + a + "'";
    // popen reads standard output alone, so the error text is joined to it. The read loop ends
    // only when the server exits, so each case must be a mistake that stops it at startup.
    command += " 2>&1";
    FILE* p = popen(command.c_str(), "r");
    std::string out;
    char buf[512];
    while (fgets(buf, sizeof buf, p)) out += buf;
    int status = pclose(p);
    EXPECT_EQ(WEXITSTATUS(status), 2) << command;
    EXPECT_NE(out.find(c.says), std::string::npos) << command << ": " << out;
  }
}

}  // namespace
