#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace servertest {

/// One HTTP exchange on a fresh loopback connection: the status (0 when the server is gone),
/// the body and the headers.
struct Answer {
  int Status = 0;
  std::string Head, Body;
};

inline Answer Send(int port, const std::string& method, const std::string& target,
                   const std::string& token = "", const std::string& body = "",
                   const std::string& headers = "") {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The ten seconds bound each recv, not the whole exchange; a timeout ends the read loop just as
  // a close does.
  timeval tv{10, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  Answer a;
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return a;
  }
  // `headers` goes in as it stands, so each line in it must bring its own "\r\n".
  std::string request = method + " " + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" +
                        (token.empty() ? "" : "Authorization: Bearer " + token + "\r\n") + headers +
                        "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  for (size_t sent = 0; sent < request.size();) {
    ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  std::string out;
  char buf[65536];
  ssize_t n;
  while ((n = recv(fd, buf, sizeof buf, 0)) > 0) out.append(buf, static_cast<size_t>(n));
  close(fd);
  size_t end = out.find("\r\n\r\n");
  if (out.size() < 12 || end == std::string::npos) return a;
  // In "HTTP/1.1 200" the digits sit at 9 to 11, hence the 12 bytes required above.
  a.Status = std::stoi(out.substr(9, 3));
  a.Head = out.substr(0, end);
  a.Body = out.substr(end + 4);
  return a;
}

}  // namespace servertest
