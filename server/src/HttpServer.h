#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "HttpExchange.h"

class RequestLog;

/// HTTP/1.1 over TCP for an HttpHandler: one session a connection, keep-alive honoured. Every
/// read and write has a deadline, headers are capped, and a body larger than its route takes is
/// refused before it is read. SIGTERM and SIGINT (or Stop) stop the accepting, let the requests in
/// flight finish and then return from Run.
class HttpServer {
 public:
  struct Settings {
    std::string Address = "127.0.0.1";
    /// 0: any free port (Port() tells which).
    uint16_t Port = 0;
    int Threads = 4;
    std::chrono::milliseconds ReadTimeout{10000};
    std::chrono::milliseconds WriteTimeout{10000};
    /// How long requests in flight may take to finish after a stop.
    std::chrono::milliseconds StopGrace{10000};
  };

  /// Binds at once; throws std::runtime_error when it cannot.
  HttpServer(HttpHandler& handler, RequestLog& log, Settings settings);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  uint16_t Port() const;
  /// Serves until stopped.
  void Run();
  /// Thread-safe.
  void Stop();
  /// After Run: SIGTERM and SIGINT are ignored from now on, for the whole process. Without it
  /// they go back to their default with this object, and a supervisor's second SIGTERM would end
  /// the process while its caller still closes what the server served from.
  void IgnoreStopSignals();

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};
