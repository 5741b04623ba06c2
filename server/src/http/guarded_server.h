#pragma once
// cpp-httplib's server with our own handling of each connection, so that no client can hold a
// worker or the server's memory for long: a request head must arrive whole within a deadline
// and a size cap, a body within its route's budget; connections beyond the workers wait in a
// bounded queue, and past it get a 503 with Retry-After instead of a reset; idle keep-alive
// connections give way when others wait; the listen backlog is sized for bursts.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

#include "http/limited_stream.h"

namespace varnel::http {

class SocketWorkerQueue;
class LingeringClose;

struct ConnectionLimits {
  std::size_t workers = 64;
  std::size_t max_waiting = 256;
  int listen_backlog = 1024;
  StreamLimits stream;
  std::chrono::milliseconds keep_alive{5000};
  std::size_t keep_alive_requests = 1000;
  std::size_t body_budget = 8u << 20;  // until a handler sets the route's own
};

class GuardedServer : public httplib::Server {
 public:
  explicit GuardedServer(ConnectionLimits limits);
  ~GuardedServer() override;
  GuardedServer(const GuardedServer&) = delete;
  GuardedServer& operator=(const GuardedServer&) = delete;

  // After binding: lets bursts of connections wait in the kernel instead of being reset.
  void raise_listen_backlog();
  // Runs on every request after its head is read, before any handler (client address rewrites).
  void set_request_setup(std::function<void(httplib::Request&)> setup);

  // For handlers, about the request on the calling thread:
  // the most body bytes (as sent, framing included) the connection may read for it,
  static void limit_request_body(std::size_t bytes);
  // which limit cut its reading short, if any (the head's size or time, the body's size),
  static StreamFailure request_failure();
  // and that the connection closes after its answer (its body was left unread).
  static void close_after_response();

  // Accepted connections waiting for a free worker.
  std::size_t waiting_connections() const;

 private:
  bool process_and_close_socket(socket_t sock) override;
  void serve(int fd);
  void answer_busy(int fd);

  ConnectionLimits limits_;
  std::function<void(httplib::Request&)> setup_;
  std::unique_ptr<LingeringClose> closer_;
  std::unique_ptr<SocketWorkerQueue> workers_;
};

}  // namespace varnel::http
