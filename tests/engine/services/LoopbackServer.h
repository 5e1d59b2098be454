/*
 * Runs a small HTTP server on its own thread, so that tests can make real requests without a
 * network. The accept loop reads a request, passes it to the test's handler, optionally waits, and
 * sends the reply. The handler runs on the server thread, so data it shares with the test needs
 * synchronisation.
 */
#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 for tests: one connection at a time, Connection: close.
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kastel::test {

struct HttpExchange {
  // Filled in before the handler runs. headers holds the whole head, request line included.
  std::string method, path, headers, body;
  int status = 200;
  std::string reply;
  std::string contentType = "text/plain";
  // Pasted just before the blank line, so each header here must end with \r\n.
  std::string extraHeaders;
  double delaySeconds = 0;  // hold the answer back (time-out tests)
};

class LoopbackServer {
 public:
  using Handler = std::function<void(HttpExchange&)>;
  explicit LoopbackServer(Handler h) : handler_(std::move(h)) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free one, and getsockname below reads which it was.
    a.sin_port = 0;
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    listen(fd_, 8);
    thread_ = std::thread([this] { Loop(); });
  }
  // Setting the flag under the lock keeps a delayed reply from missing the wake-up. The shutdown
  // makes a blocked accept fail, which ends the loop and lets join return.
  ~LoopbackServer() {
    {
      std::lock_guard<std::mutex> l(mu_);
      stop_ = true;
    }
    cv_.notify_all();
    shutdown(fd_, SHUT_RDWR);
    close(fd_);
    thread_.join();
  }
  int port() const { return port_; }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  int requests() const { return requests_.load(); }

  // A port on loopback where nobody listens.
  static int ClosedPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    // Bound but not listened on, so connections to this number are refused.
    close(fd);
    return ntohs(a.sin_port);
  }

 private:
  void Loop() {
    for (;;) {
      int c = accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      Serve(c);
      close(c);
    }
  }
  void Serve(int c) {
    std::string in;
    char buf[4096];
    size_t headerEnd = std::string::npos;
    while ((headerEnd = in.find("\r\n\r\n")) == std::string::npos) {
      ssize_t n = recv(c, buf, sizeof buf, 0);
      if (n <= 0) return;
      in.append(buf, static_cast<size_t>(n));
    }
    HttpExchange ex;
    std::string head = in.substr(0, headerEnd);
    size_t sp1 = head.find(' '), sp2 = head.find(' ', sp1 + 1);
    ex.method = head.substr(0, sp1);
    // For "GET /a HTTP/1.1" the spaces are at 3 and 6, which gives the two characters "/a".
    ex.path = head.substr(sp1 + 1, sp2 - sp1 - 1);
    ex.headers = head;
    size_t want = 0;
    for (const char* key : {"Content-Length: ", "content-length: "}) {
      auto at = head.find(key);
      if (at != std::string::npos) want = std::stoul(head.substr(at + std::strlen(key)));
    }
    // Part of the body may have arrived with the head; the loop reads the rest.
    ex.body = in.substr(headerEnd + 4);
    while (ex.body.size() < want) {
      ssize_t n = recv(c, buf, sizeof buf, 0);
      if (n <= 0) break;
      ex.body.append(buf, static_cast<size_t>(n));
    }
    requests_++;
    handler_(ex);
    if (ex.delaySeconds > 0) {
      std::unique_lock<std::mutex> l(mu_);
      // A condition wait instead of a sleep, so the destructor can cut it short.
      cv_.wait_for(l, std::chrono::duration<double>(ex.delaySeconds), [this] { return stop_; });
      if (stop_) return;
    }
    std::string out = "HTTP/1.1 " + std::to_string(ex.status) + " X\r\nContent-Type: " + ex.contentType +
                      "\r\nContent-Length: " + std::to_string(ex.reply.size()) + "\r\nConnection: close\r\n" +
                      ex.extraHeaders + "\r\n" + ex.reply;
    // MSG_NOSIGNAL turns a write to a client that has hung up into an error, where SIGPIPE would
    // end the process.
    send(c, out.data(), out.size(), MSG_NOSIGNAL);
  }

  Handler handler_;
  int fd_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool stop_ = false;
  std::atomic<int> requests_{0};
};

}  // namespace kastel::test
