// roadgunner-load: simulated players against a games server on loopback. Each worker thread
// keeps one connection a player and plays its players in turn: sign in once, then over and over
// submit a score, read a leaderboard page, look up its rank and commit its slot (with --mix
// reads: submit once, then over and over read the top page, its rank and the page around it).
// With several --ports, player i plays on the i-th port in turn (instances side by side). Prints
// requests a second and p50/p99 latency by route, and every status that was not 2xx or 429.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Ports starts empty and main refuses to run without one; Board has no flag and is set only here.
struct Options {
  std::vector<int> Ports;
  bool ReadsOnly = false;
  int Players = 1000;
  int Threads = 8;
  double Seconds = 60;
  std::string Board = "Rg7aQm2XvL9tKp4WL1";
};

/// One player's keep-alive connection; reconnects when the server closes it.
class Player {
 public:
  Player(int port, int index) : port_(port), index_(index) {}
  ~Player() {
    if (fd_ >= 0) close(fd_);
  }

  /// Sends one request and reads its answer; the status (0 if the connection failed).
  int Exchange(const std::string& method, const std::string& target, const std::string& body,
               const std::string& headers, std::string* answer) {
    // The server may have closed an idle connection, which shows only when a send or read fails;
    // the second attempt then uses a new one. The request may thus arrive twice, but a repeated
    // score carries the same request_id.
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (fd_ < 0 && !Connect()) return 0;
      std::string request = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers +
                            (token_.empty() ? "" : "Authorization: Bearer " + token_ + "\r\n") +
                            "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
      // MSG_NOSIGNAL turns a write to a closed connection into an error here instead of a SIGPIPE
      // that would end the tool.
      if (send(fd_, request.data(), request.size(), MSG_NOSIGNAL) ==
          static_cast<ssize_t>(request.size())) {
        int status = Read(answer);
        if (status != 0) return status;
      }
      close(fd_);
      fd_ = -1;
    }
    return 0;
  }

  // The index counts across all threads, so ids are distinct: player 7 is load-device-100007.
  std::string DeviceId() const { return "load-device-" + std::to_string(100000 + index_); }
  // Empty until sign-in succeeds: Exchange then sends no Authorization header, and Work skips the
  // player after the sign-in loop.
  std::string token_;
  int64_t best_ = 0;
  int64_t played_ = 0;
  // The slot's last known ETag, sent as If-Match with the next write.
  std::string etag_;

 private:
  bool Connect() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port_));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Without this, small writes could be held back by Nagle's algorithm and distort the measured
    // latency.
    int one = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // After ten seconds without data recv fails and Read gives 0, so a silent server cannot hang a
    // worker forever.
    timeval tv{10, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      close(fd_);
      fd_ = -1;
      return false;
    }
    return true;
  }

  // Gathers bytes until the headers and the announced body are complete, then gives the status; 0
  // on a closed connection, error or timeout. The buffer is local, which suffices because a player
  // has one request in flight at a time. `answer` receives headers and body together, for Header
  // and Body to cut apart.
  int Read(std::string* answer) {
    std::string in;
    char buf[8192];
    for (;;) {
      size_t end = in.find("\r\n\r\n");
      if (end != std::string::npos) {
        size_t cl = in.find("Content-Length: ");
        // The header's name, colon and space take 16 characters. A match beyond `end` lies in the
        // body and is ignored, giving length 0.
        size_t length = cl == std::string::npos || cl > end ? 0 : std::stoul(in.substr(cl + 16));
        // The blank line's separator takes 4 bytes: with `end` at 100 and a body of 20, the answer
        // is complete at 124 bytes.
        if (in.size() >= end + 4 + length) {
          if (answer) *answer = in.substr(0, end + 4 + length);
          // A missing header gives npos, the largest size_t, so the comparison fails. Closing now
          // makes the next Exchange reconnect at once.
          if (in.find("Connection: close") < end) {
            close(fd_);
            fd_ = -1;
          }
          // In "HTTP/1.1 200 OK" the status is the three characters from position 9.
          return std::stoi(in.substr(9, 3));
        }
      }
      ssize_t n = recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) return 0;
      in.append(buf, static_cast<size_t>(n));
    }
  }

  int port_;
  int index_;
  int fd_ = -1;
};

// One worker's results, written by that thread alone and merged by main after the join, so no lock
// is needed. A call that Exchange had to send twice counts as one request.
struct Tally {
  std::map<std::string, std::vector<double>> Latency;  // ms by route
  std::map<std::string, int> Unexpected;               // "route status"
  int64_t Requests = 0;
  int64_t Limited = 0;
};

// The value up to the end of its line, or empty when the name, spelled exactly so, is not found.
std::string Header(const std::string& answer, const std::string& name) {
  size_t at = answer.find(name + ": ");
  if (at == std::string::npos) return "";
  size_t end = answer.find("\r\n", at);
  return answer.substr(at + name.size() + 2, end - at - name.size() - 2);
}

std::string Body(const std::string& answer) {
  size_t end = answer.find("\r\n\r\n");
  return end == std::string::npos ? "" : answer.substr(end + 4);
}

// Plays players `first` to `first` + `count` - 1 in turn on one thread. At most one request a
// thread is in flight, so Threads sets the concurrency and Players the number of connections.
// Sign-in is tallied like the other requests and does not look at `until`.
void Work(const Options& o, int first, int count, Clock::time_point until, Tally& tally) {
  std::vector<std::unique_ptr<Player>> players;
  for (int i = 0; i < count; ++i) {
    int index = first + i;
    // With two ports, player 5 goes to the second, as 5 % 2 is 1.
    players.push_back(
        std::make_unique<Player>(o.Ports[static_cast<size_t>(index) % o.Ports.size()], index));
  }
  std::string answer;
  // Each complete reply overwrites the shared `answer`, so a caller must read it before the next
  // call. A failed exchange leaves the old text there, so the status must be checked first.
  // Latency is kept for failures and 429s too.
  auto timed = [&](const char* route, Player& p, const std::string& method,
                   const std::string& target, const std::string& body, const std::string& headers) {
    auto start = Clock::now();
    int status = p.Exchange(method, target, body, headers, &answer);
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    ++tally.Requests;
    if (status == 429) {
      ++tally.Limited;
    } else if (status < 200 || status >= 300) {
      // A slot conflict is expected, for example when the slot already exists and the player has
      // no ETag yet.
      if (!(std::string(route) == "PUT slot" && status == 409)) {
        ++tally.Unexpected[std::string(route) + " " + std::to_string(status)];
      }
    }
    tally.Latency[route].push_back(ms);
    return status;
  };
  const std::string scores = "/v1/leaderboards/" + o.Board + "/scores";
  for (auto& p : players) {
    std::string secret(43, 'z');
    secret += std::to_string(first);
    nlohmann::json body{{"device_id", p->DeviceId()}, {"device_secret", secret}};
    if (timed("POST auth/device", *p, "POST", "/v1/auth/device", body.dump(), "") == 200) {
      p->token_ = nlohmann::json::parse(Body(answer))["access_token"];
    }
  }
  if (o.ReadsOnly) {
    for (auto& p : players) {
      if (p->token_.empty()) continue;
      // The request id is the same in each run, so against a store that already has it the score
      // changes nothing.
      nlohmann::json s{{"score", ((first * 7919) % 250000) * 4}, {"request_id", "once"}};
      timed("POST scores", *p, "POST", scores, s.dump(), "");
    }
    while (Clock::now() < until) {
      for (auto& p : players) {
        // Checked before each player, not just each round, so a worker overruns by one player's
        // requests at most.
        if (Clock::now() >= until) break;
        if (p->token_.empty()) continue;
        timed("GET scores", *p, "GET", scores + "?limit=20", "", "");
        timed("GET scores/me", *p, "GET", scores + "/me", "", "");
        timed("GET around-me", *p, "GET", scores + "/around-me?limit=5", "", "");
      }
    }
    return;
  }
  for (int64_t round = 0; Clock::now() < until; ++round) {
    for (auto& p : players) {
      if (Clock::now() >= until) break;
      if (p->token_.empty()) continue;
      p->played_ += 60000;
      // Moves by 28 a round within 0 to 1996: with `first` 125, round 0 gives 500 and round 1
      // gives 528.
      int64_t score = ((round * 7 + first) % 500) * 4;
      nlohmann::json s{{"score", score}, {"request_id", "r" + std::to_string(round)}};
      timed("POST scores", *p, "POST", scores, s.dump(), "");
      timed("GET scores", *p, "GET", scores + "?limit=20", "", "");
      timed("GET scores/me", *p, "GET", scores + "/me", "", "");
      std::string headers = "X-Played-Time-Ms: ";
      headers += std::to_string(p->played_);
      headers += "\r\nX-Description: load\r\n";
      // Without a known ETag the write goes out with no precondition.
      if (!p->etag_.empty()) headers += "If-Match: " + p->etag_ + "\r\n";
      int status =
          timed("PUT slot", *p, "PUT", "/v1/slots/CWSave/data", std::string(2048, 'p'), headers);
      // A conflict's ETag is taken as well, so the next round can write against the current
      // version instead of conflicting again. Other statuses leave the old one.
      if (status == 200 || status == 201 || status == 409) p->etag_ = Header(answer, "ETag");
    }
  }
}

double Percentile(std::vector<double>& v, double q) {
  if (v.empty()) return 0;
  size_t k = std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())));
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
  return v[k];
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i], v = argv[i + 1];
    if (a == "--port" || a == "--ports") {
      // For "8001,8002" the first pass ends at the comma and the second at the end of the text;
      // `at` then lies past the end and stops the loop.
      for (size_t at = 0; at < v.size();) {
        size_t comma = v.find(',', at);
        if (comma == std::string::npos) comma = v.size();
        o.Ports.push_back(std::stoi(v.substr(at, comma - at)));
        at = comma + 1;
      }
    } else if (a == "--mix" && (v == "all" || v == "reads"))
      o.ReadsOnly = v == "reads";
    else if (a == "--players")
      o.Players = std::stoi(v);
    else if (a == "--threads")
      o.Threads = std::stoi(v);
    else if (a == "--seconds")
      o.Seconds = std::stod(v);
    else {
      std::fprintf(stderr,
                   "usage: roadgunner-load --port P[,P...] [--players N] [--threads T] "
                   "[--seconds S] [--mix all|reads]\n");
      return 2;
    }
  }
  bool portsOk = !o.Ports.empty();
  for (int port : o.Ports) portsOk = portsOk && port > 0 && port < 65536;
  if (!portsOk || o.Players < 1 || o.Threads < 1 || o.Seconds <= 0 || o.Seconds > 600) {
    std::fprintf(stderr, "roadgunner-load: --port is needed; --seconds at most 600\n");
    return 2;
  }
  // Gives each worker at least one player.
  o.Threads = std::min(o.Threads, o.Players);
  // Sized before any thread starts, because each worker holds a reference to its element and
  // growth would move them.
  std::vector<Tally> tallies(static_cast<size_t>(o.Threads));
  std::vector<std::thread> threads;
  auto start = Clock::now();
  auto until =
      start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(o.Seconds));
  // The first `extra` workers take one player more: 10 players on 4 threads make 3, 3, 2 and 2,
  // starting at 0, 3, 6 and 8.
  int per = o.Players / o.Threads, extra = o.Players % o.Threads, first = 0;
  for (int t = 0; t < o.Threads; ++t) {
    int count = per + (t < extra ? 1 : 0);
    threads.emplace_back(Work, std::cref(o), first, count, until,
                         std::ref(tallies[static_cast<size_t>(t)]));
    first += count;
  }
  for (auto& t : threads) t.join();
  // Read after the joins, so the rate's time includes sign-in and the last requests past the
  // deadline.
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  Tally all;
  for (auto& t : tallies) {
    all.Requests += t.Requests;
    all.Limited += t.Limited;
    // Raw latencies are joined because percentiles of separate threads cannot be combined into
    // one.
    for (auto& [route, v] : t.Latency)
      all.Latency[route].insert(all.Latency[route].end(), v.begin(), v.end());
    for (auto& [what, n] : t.Unexpected) all.Unexpected[what] += n;
  }
  std::printf("players %d, threads %d, %.1f s, %lld requests, %.0f requests/s, %lld answered 429\n",
              o.Players, o.Threads, seconds, static_cast<long long>(all.Requests),
              static_cast<double>(all.Requests) / seconds, static_cast<long long>(all.Limited));
  std::printf("%-18s %10s %10s %10s\n", "route", "requests", "p50 ms", "p99 ms");
  for (auto& [route, v] : all.Latency) {
    size_t n = v.size();
    double p50 = Percentile(v, 0.50), p99 = Percentile(v, 0.99);
    std::printf("%-18s %10zu %10.2f %10.2f\n", route.c_str(), n, p50, p99);
  }
  for (auto& [what, n] : all.Unexpected) std::printf("unexpected: %s x%d\n", what.c_str(), n);
  // Lets a script detect trouble; 429s and slot conflicts do not fail the run.
  return all.Unexpected.empty() ? 0 : 1;
}
