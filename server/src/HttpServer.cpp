/*
 * Runs an HTTP/1.1 server on one io_context shared by several threads. Accept gives each
 * connection a Session on its own strand, which goes through ReadHeader, OnHeader, ReadBody,
 * OnBody and Send, then back to ReadHeader while the connection is kept alive. Pending operations
 * hold a shared pointer to their session, so it lives until no handler needs it, and its
 * destructor reports to the server. BeginStop ends the accepting and the idle sessions; Run
 * returns once the context has no work left or the grace timer stops it.
 */
#include "HttpServer.h"

#include <signal.h>

#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <limits>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "ApiLimits.h"
#include "RequestLog.h"

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {
int FromHex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes percent escapes and turns '+' into a space. An incomplete or non-hex escape stays as it
// is: "%41+b%4" becomes "A b%4".
std::string Unescape(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && FromHex(s[i + 1]) >= 0 && FromHex(s[i + 2]) >= 0) {
      out += static_cast<char>(FromHex(s[i + 1]) * 16 + FromHex(s[i + 2]));
      i += 2;
    } else {
      out += s[i] == '+' ? ' ' : s[i];
    }
  }
  return out;
}

/// Splits a request target into its path (left escaped: names never need escaping, so an escape
/// makes a name the handler refuses) and its query.
void SplitTarget(std::string_view target, HttpRequest& request) {
  size_t q = target.find('?');
  request.Path = std::string(target.substr(0, q));
  if (q == std::string_view::npos) return;
  std::string_view query = target.substr(q + 1);
  while (!query.empty()) {
    size_t amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    size_t eq = pair.find('=');
    std::string key = Unescape(pair.substr(0, eq));
    // Pairs with an empty key are dropped, a key without '=' gets an empty value and a repeated
    // key keeps its last one: "a=1&b&=2&a=3" gives a=3 and an empty b.
    if (!key.empty()) {
      request.Query[key] = eq == std::string_view::npos ? "" : Unescape(pair.substr(eq + 1));
    }
    if (amp == std::string_view::npos) break;
    query = query.substr(amp + 1);
  }
}
}  // namespace

struct HttpServer::Impl : std::enable_shared_from_this<HttpServer::Impl> {
  class Session;

  Impl(HttpHandler& handler, RequestLog& log, Settings settings)
      : handler(handler),
        log(log),
        settings(std::move(settings)),
        acceptor(io),
        signals(io),
        grace(io) {}

  void Accept();
  void BeginStop();
  void SessionEnded();

  HttpHandler& handler;
  RequestLog& log;
  Settings settings;
  net::io_context io;
  tcp::acceptor acceptor;
  net::signal_set signals;
  net::steady_timer grace;
  std::atomic<bool> stopping{false};
  std::mutex sessionsMutex;
  // Weak, so that the set keeps no session alive; ordering by owner keeps an entry's place valid
  // after its session has gone.
  std::set<std::weak_ptr<Session>, std::owner_less<std::weak_ptr<Session>>> sessions;
};

// One connection. Its handlers run on the socket's strand, one at a time, so its fields need no
// lock even though the threads may change.
class HttpServer::Impl::Session : public std::enable_shared_from_this<Session> {
 public:
  Session(std::shared_ptr<Impl> server, tcp::socket socket)
      : server_(std::move(server)), stream_(std::move(socket)) {
    beast::error_code ec;
    auto endpoint = stream_.socket().remote_endpoint(ec);
    address_ = ec ? "?" : endpoint.address().to_string();
  }
  ~Session() { server_->SessionEnded(); }

  // Separate from the constructor because shared_from_this works only once a shared_ptr owns the
  // session.
  void Start() {
    net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->ReadHeader(); });
  }

  /// From any thread: a session waiting for its next request closes; a busy one finishes first.
  void StopIfIdle() {
    net::post(stream_.get_executor(), [self = shared_from_this()] {
      // Read on the strand, so OnHeader cannot run in between. Closing ends the pending read with
      // an error, which lets the session go. A head still arriving counts as idle.
      if (self->idle_) {
        beast::error_code ec;
        self->stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
        self->stream_.socket().close(ec);
      }
    });
  }

 private:
  void ReadHeader() {
    // Also catches a session accepted too late for BeginStop to find it in the set.
    if (server_->stopping) return Close();
    idle_ = true;
    // A parser takes one message, so each request gets a new one. buffer_ stays, as it may already
    // hold bytes that follow the last request.
    header_.emplace();
    header_->header_limit(static_cast<uint32_t>(ApiLimits::kHeaderBytes));
    // The route's own limit is set once the head is known; until then Beast's default must not
    // answer for it.
    header_->body_limit(std::numeric_limits<std::uint64_t>::max());
    stream_.expires_after(server_->settings.ReadTimeout);
    http::async_read_header(
        stream_, buffer_, *header_,
        [self = shared_from_this()](beast::error_code ec, size_t) { self->OnHeader(ec); });
  }

  void OnHeader(beast::error_code ec) {
    idle_ = false;
    // These end the connection without an answer; a client closing between two requests arrives
    // here as end_of_stream.
    if (ec == http::error::end_of_stream || ec == beast::error::timeout ||
        ec == net::error::operation_aborted || ec == net::error::connection_reset) {
      return Close();
    }
    // Taken once the head has arrived, so the logged time leaves out the wait for it.
    started_ = std::chrono::steady_clock::now();
    if (ec == http::error::header_limit) return Refuse(431, "the request's headers are too large");
    if (ec) return Refuse(400, "the request is not HTTP/1.1: " + ec.message());
    const auto& head = header_->get();
    method_ = std::string(head.method_string());
    SplitTarget(std::string_view(head.target().data(), head.target().size()), request_);
    size_t limit = server_->handler.BodyLimit(method_, request_.Path);
    // A declared length is refused here, before ReadBody. A chunked body declares none and meets
    // the same limit in OnBody.
    if (header_->content_length() && *header_->content_length() > limit) {
      return Refuse(
          413, "the body is larger than this route takes (" + std::to_string(limit) + " bytes)");
    }
    // The string parser takes over the parsed head and reads on from there; header_ is moved from
    // after this.
    body_.emplace(std::move(*header_));
    body_->body_limit(limit);
    // Such a client holds its body back until this interim answer comes, so it goes out before
    // ReadBody. The handler's copy of the pointer keeps the response alive during the write.
    if (beast::iequals(body_->get()[http::field::expect], "100-continue")) {
      auto go = std::make_shared<http::response<http::empty_body>>(http::status::continue_, 11);
      stream_.expires_after(server_->settings.WriteTimeout);
      return http::async_write(stream_, *go,
                               [self = shared_from_this(), go](beast::error_code ec, size_t) {
                                 if (ec) return self->Close();
                                 self->ReadBody();
                               });
    }
    ReadBody();
  }

  void ReadBody() {
    stream_.expires_after(server_->settings.ReadTimeout);
    http::async_read(
        stream_, buffer_, *body_,
        [self = shared_from_this()](beast::error_code ec, size_t) { self->OnBody(ec); });
  }

  void OnBody(beast::error_code ec) {
    if (ec == http::error::body_limit)
      return Refuse(413, "the body is larger than this route takes");
    if (ec == beast::error::timeout || ec == net::error::operation_aborted ||
        ec == http::error::end_of_stream || ec == net::error::connection_reset) {
      return Close();
    }
    if (ec) return Refuse(400, "the request is not HTTP/1.1: " + ec.message());
    auto message = body_->release();
    request_.Method = method_;
    request_.RemoteAddress = address_;
    // Names are lower-cased so that the handler can look them up in one form; of a repeated field
    // the last value stays.
    for (const auto& field : message) {
      std::string name(field.name_string());
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      request_.Headers[name] = std::string(field.value());
    }
    request_.Body = std::move(message.body());
    // Runs on the io thread itself, so a slow handler occupies one of the serving threads until it
    // returns.
    HttpResponse response = server_->handler.Handle(request_);
    Send(std::move(response), message.keep_alive());
  }

  /// Answers a request that went no further than its head, and closes: the rest of it is unread.
  void Refuse(int status, const std::string& message) {
    HttpResponse response = server_->handler.Refusal(status, message);
    response.Route = "-";
    // A refusal that comes before OnHeader stored the method takes it from what was parsed, for
    // the log.
    if (method_.empty() && header_) method_ = std::string(header_->get().method_string());
    Send(std::move(response), false);
  }

  void Send(HttpResponse response, bool keepAlive) {
    auto res = std::make_shared<http::response<http::string_body>>(
        static_cast<http::status>(response.Status), 11);
    res->set(http::field::server, "roadgunner-server");
    res->set(http::field::content_type, response.ContentType);
    for (const auto& [name, value] : response.Headers) res->set(name, value);
    res->body() = std::move(response.Body);
    // Once a stop has begun the response announces the close, and a busy session ends after this
    // answer.
    res->keep_alive(keepAlive && !server_->stopping);
    // Derives Content-Length from the body, so the body must be in place first.
    res->prepare_payload();
    double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started_)
            .count();
    server_->log.Request(address_, method_.empty() ? "-" : method_, response.Route, response.Status,
                         ms, response.AccountId);
    stream_.expires_after(server_->settings.WriteTimeout);
    http::async_write(stream_, *res,
                      [self = shared_from_this(), res](beast::error_code ec, size_t) {
                        if (ec || !res->keep_alive()) return self->Close();
                        // SplitTarget only adds to Query and OnBody only to Headers, so without
                        // this, leftovers would carry over into the next request.
                        self->request_ = HttpRequest{};
                        self->method_.clear();
                        self->ReadHeader();
                      });
  }

  void Close() {
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
    stream_.socket().close(ec);
  }

  std::shared_ptr<Impl> server_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::empty_body>> header_;
  std::optional<http::request_parser<http::string_body>> body_;
  HttpRequest request_;
  std::string method_;
  std::string address_;
  std::chrono::steady_clock::time_point started_;
  std::atomic<bool> idle_{false};
};

void HttpServer::Impl::Accept() {
  acceptor.async_accept(net::make_strand(io),
                        [self = shared_from_this()](beast::error_code ec, tcp::socket socket) {
                          if (self->stopping || !self->acceptor.is_open()) return;
                          if (!ec) {
                            auto session = std::make_shared<Session>(self, std::move(socket));
                            {
                              std::lock_guard lock(self->sessionsMutex);
                              self->sessions.insert(session);
                            }
                            session->Start();
                          }
                          // A failed accept is passed over; without this call no further
                          // connection would be taken.
                          self->Accept();
                        });
}

void HttpServer::Impl::BeginStop() {
  // Lets only the first stop through, whether it comes from a signal or from Stop.
  if (stopping.exchange(true)) return;
  log.Note("stopping: finishing the requests in flight");
  beast::error_code ec;
  acceptor.close(ec);
  // A pending signal wait counts as work and would keep io.run() from returning.
  signals.cancel(ec);
  // Declared outside the lock's scope: dropping a last reference runs SessionEnded, which takes
  // the same mutex.
  std::vector<std::shared_ptr<Session>> live;
  {
    std::lock_guard lock(sessionsMutex);
    for (const auto& weak : sessions) {
      if (auto s = weak.lock()) live.push_back(std::move(s));
    }
  }
  for (auto& s : live) s->StopIfIdle();
  bool none = live.empty();
  live.clear();
  if (none) return;
  grace.expires_after(settings.StopGrace);
  grace.async_wait([self = shared_from_this()](beast::error_code ec) {
    if (!ec) {
      self->log.Note("requests still open after the grace period; closing them");
      self->io.stop();
    }
  });
}

void HttpServer::Impl::SessionEnded() {
  std::lock_guard lock(sessionsMutex);
  // Called from a session's destructor, when its weak pointer has already expired, so this removes
  // its own entry.
  std::erase_if(sessions, [](const auto& weak) { return weak.expired(); });
  if (stopping && sessions.empty()) {
    // Ends the grace wait with an error, so that Run need not sit out the rest of the grace period
    // after the last session has gone.
    net::post(io, [self = shared_from_this()] { self->grace.cancel(); });
  }
}

HttpServer::HttpServer(HttpHandler& handler, RequestLog& log, Settings settings)
    : impl_(std::make_shared<Impl>(handler, log, std::move(settings))) {
  beast::error_code ec;
  auto address = net::ip::make_address(impl_->settings.Address, ec);
  if (ec)
    throw std::runtime_error("--listen: \"" + impl_->settings.Address + "\" is not an IP address");
  tcp::endpoint endpoint(address, impl_->settings.Port);
  impl_->acceptor.open(endpoint.protocol(), ec);
  // Each step runs only if those before it succeeded, so ec keeps the first failure. reuse_address
  // lets a restarted server bind while old connections linger in TIME_WAIT.
  if (!ec) impl_->acceptor.set_option(net::socket_base::reuse_address(true), ec);
  if (!ec) impl_->acceptor.bind(endpoint, ec);
  if (!ec) impl_->acceptor.listen(net::socket_base::max_listen_connections, ec);
  if (ec) {
    throw std::runtime_error("cannot listen on " + impl_->settings.Address + ":" +
                             std::to_string(impl_->settings.Port) + ": " + ec.message());
  }
  // Taken from here on, not from Run(): whoever sees the port may signal at once, and a signal
  // before the wait is held for it rather than ending the process mid-request.
  impl_->signals.add(SIGTERM);
  impl_->signals.add(SIGINT);
}

HttpServer::~HttpServer() = default;

// Asks the socket, so a configured port of 0 gives the one the system chose. Throws once a stop
// has closed the acceptor.
uint16_t HttpServer::Port() const { return impl_->acceptor.local_endpoint().port(); }

void HttpServer::Run() {
  impl_->signals.async_wait([impl = impl_](beast::error_code ec, int) {
    if (!ec) impl->BeginStop();
  });
  impl_->Accept();
  std::vector<std::thread> threads;
  // Starts at 1 because the calling thread serves too: with Threads = 4 three are added, with 1
  // none.
  for (int i = 1; i < impl_->settings.Threads; ++i)
    threads.emplace_back([this] { impl_->io.run(); });
  impl_->io.run();
  for (auto& t : threads) t.join();
}

void HttpServer::Stop() {
  // Posted, so BeginStop runs on a thread serving io; a stop that comes before Run waits in the
  // queue.
  net::post(impl_->io, [impl = impl_] { impl->BeginStop(); });
}

void HttpServer::IgnoreStopSignals() {
  // Blocked here while the set gives them back to their default and they are ignored, so that
  // one sent in between waits and is then dropped.
  sigset_t stops, was;
  sigemptyset(&stops);
  sigaddset(&stops, SIGTERM);
  sigaddset(&stops, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stops, &was);
  beast::error_code ec;
  impl_->signals.clear(ec);
  std::signal(SIGTERM, SIG_IGN);
  std::signal(SIGINT, SIG_IGN);
  // Puts the caller's own mask back, so that signals it had blocked itself stay blocked.
  pthread_sigmask(SIG_SETMASK, &was, nullptr);
}
