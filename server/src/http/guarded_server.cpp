/*
 * Each accepted socket passes from the accepting thread into a bounded worker queue, and a worker
 * then runs that connection's requests one after another in a single loop over a LimitedStream.
 * Handlers reach the request they serve through a thread-local pointer, so the static calls take
 * effect only on the worker's own thread while process_request runs. A connection ends either in a
 * plain shutdown and close, or by handing the descriptor to closer_ when input may be left unread.
 * The worker queue exists only once cpp-httplib has called new_task_queue.
 */
#include "http/guarded_server.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "http/lingering_close.h"
#include "http/socket_worker_queue.h"

namespace varnel::http {

namespace {

// The request being served on this thread; set only while process_request runs.
struct CurrentRequest {
  LimitedStream* stream = nullptr;
  bool close_after = false;
};
// Points at a local variable of serve, so it must be null again before that variable goes out of
// scope. Being thread-local, it needs no lock while other workers serve their own requests.
thread_local CurrentRequest* current = nullptr;

// cpp-httplib hands each accepted socket to its task queue; ours passes it on at once, on the
// accepting thread, to process_and_close_socket, which queues it in the server's own pool.
class HandOff final : public httplib::TaskQueue {
 public:
  explicit HandOff(std::function<void()> on_shutdown) : on_shutdown_(std::move(on_shutdown)) {}
  void enqueue(std::function<void()> fn) override { fn(); }
  void shutdown() override { on_shutdown_(); }

 private:
  std::function<void()> on_shutdown_;
};

void send_all(int fd, const std::string& text) {
  std::size_t sent = 0;
  while (sent < text.size()) {
    // The 503 is sent from the accepting thread, so MSG_DONTWAIT drops the rest of an answer
    // rather than hold up new connections. MSG_NOSIGNAL turns a vanished peer into an error
    // instead of SIGPIPE.
    const ssize_t n =
        ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

// The message is placed in the JSON unescaped, so callers must pass text without quotes,
// backslashes or control characters.
std::string canned_answer(int status, const char* reason, const std::string& message, bool retry) {
  const std::string body = "{\"error\":\"" + message + "\"}";
  std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n";
  if (retry) head += "Retry-After: 1\r\n";
  return head +
         "Content-Type: application/json\r\nCache-Control: no-store\r\nConnection: close\r\n"
         "Content-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Waits until the connection has input, the keep-alive time passes, the server stops, or
// (when `give_way`) other connections are waiting for a worker and this one stayed idle for a
// moment: a client that sends its next request at once keeps its connection.
bool wait_for_next_request(int fd, std::chrono::milliseconds keep_alive,
                           const std::atomic<socket_t>& listening,
                           const std::function<bool()>& give_way) {
  const auto deadline = std::chrono::steady_clock::now() + keep_alive;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || listening == INVALID_SOCKET) return false;
    pollfd entry{fd, POLLIN, 0};
    // With 5000 ms left this still sleeps at most 50 ms, so a stopped server or a waiting
    // connection is noticed soon.
    const int ready = ::poll(&entry, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 50)));
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
    if (give_way()) return false;
  }
}

}  // namespace

GuardedServer::GuardedServer(ConnectionLimits limits)
    : limits_(limits), closer_(std::make_unique<LingeringClose>()) {
  // cpp-httplib calls this when it starts to listen and owns the returned HandOff. The pool itself
  // stays in workers_, because serve and process_and_close_socket use it directly.
  new_task_queue = [this] {
    workers_ = std::make_unique<SocketWorkerQueue>(limits_.workers, limits_.max_waiting,
                                                   [this](int fd) { serve(fd); });
    return new HandOff([this] { workers_->stop(); });
  };
}

// Defined here because destroying the unique_ptr members needs the complete types, which the
// header only forward-declares.
GuardedServer::~GuardedServer() = default;

void GuardedServer::raise_listen_backlog() {
  // Read once into a local, so that a stop between the test and the call cannot change the value
  // passed to listen.
  const socket_t sock = svr_sock_;
  if (sock != INVALID_SOCKET) ::listen(sock, limits_.listen_backlog);
}

void GuardedServer::set_request_setup(std::function<void(httplib::Request&)> setup) {
  setup_ = std::move(setup);
}

void GuardedServer::limit_request_body(std::size_t bytes) {
  // Bytes already read for this request still count against the new budget. Without a current
  // request the call does nothing.
  if (current != nullptr && current->stream != nullptr) current->stream->set_body_budget(bytes);
}

StreamFailure GuardedServer::request_failure() {
  return current != nullptr && current->stream != nullptr ? current->stream->failure()
                                                          : StreamFailure::none;
}

void GuardedServer::close_after_response() {
  if (current != nullptr) current->close_after = true;
}

bool GuardedServer::process_and_close_socket(socket_t sock) {
  // Without a pool, or when offer declines, the descriptor is still ours and gets the 503.
  if (!workers_ || !workers_->offer(sock)) answer_busy(sock);
  return true;
}

void GuardedServer::answer_busy(int fd) {
  send_all(fd, canned_answer(503, "Service Unavailable", "服务器繁忙，请稍后再试", true));
  // Closing a socket with unread input can make TCP send a reset that discards the answer, so
  // closer_ takes the descriptor instead.
  closer_->adopt(fd);
}

void GuardedServer::serve(int fd) {
  const int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);  // answers leave without delay
  LimitedStream stream(fd, limits_.stream);
  const auto give_way = [this] { return workers_->waiting() > 0; };
  bool clean_end = true;
  for (std::size_t served = 0; served < limits_.keep_alive_requests; ++served) {
    // Pipelined bytes may already sit in the stream's buffer, where poll cannot see them, so the
    // wait is skipped then.
    if (served > 0 && !stream.has_buffered_input() &&
        !wait_for_next_request(fd, limits_.keep_alive, svr_sock_, give_way)) {
      break;
    }
    stream.begin_request(limits_.body_budget);
    CurrentRequest request{&stream};
    current = &request;
    bool client_closes = false;
    // Tells cpp-httplib to announce the close with this answer: at a limit of 1000 that is the
    // request with served == 999.
    const bool last = served + 1 == limits_.keep_alive_requests || svr_sock_ == INVALID_SOCKET;
    const bool answered =
        process_request(stream, last, client_closes, [this](httplib::Request& req) {
          if (setup_) setup_(req);
        });
    current = nullptr;
    const auto failure = stream.failure();
    // A canned answer may go out only when nothing was written; after a partial response it would
    // land in the middle of that one.
    if (!answered && stream.written_this_request() == 0) {
      // The head never arrived whole: cpp-httplib gives up without a word, we answer.
      if (failure == StreamFailure::head_too_large) {
        send_all(fd, canned_answer(431, "Request Header Fields Too Large", "请求头过大", false));
      } else if (failure == StreamFailure::head_timeout) {
        send_all(fd, canned_answer(408, "Request Timeout", "请求发送超时", false));
      }
    }
    if (!answered || client_closes || request.close_after || failure != StreamFailure::none) {
      // A peer that simply closed leaves no failure and ends cleanly. After a 431 the failure is
      // head_too_large, so the descriptor goes to closer_.
      clean_end = failure == StreamFailure::none && !request.close_after;
      break;
    }
  }
  if (clean_end) {
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
  } else {
    closer_->adopt(fd);
  }
}

std::size_t GuardedServer::waiting_connections() const {
  return workers_ ? workers_->waiting() : 0;
}

}  // namespace varnel::http
