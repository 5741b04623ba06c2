#pragma once
// Closes connections whose client may still be sending: closing a socket with unread input
// makes the kernel answer with a reset, which can destroy the answer we just wrote. Each adopted
// socket has its sending side shut, its input read and dropped until the client closes or a
// short deadline passes, and only then is closed; one thread serves them all.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

namespace varnel::http {

class LingeringClose {
 public:
  explicit LingeringClose(std::chrono::milliseconds linger = std::chrono::milliseconds(2000),
                          std::size_t most = 512);
  ~LingeringClose();
  LingeringClose(const LingeringClose&) = delete;
  LingeringClose& operator=(const LingeringClose&) = delete;

  // Takes ownership of `fd`; past `most` sockets the oldest is closed without lingering.
  void adopt(int fd);

 private:
  struct Lingering {
    int fd = -1;
    std::chrono::steady_clock::time_point deadline;
  };
  void run();

  std::chrono::milliseconds linger_;
  std::size_t most_;
  std::mutex sockets_mutex_;  // guards sockets_ and stopping_
  std::condition_variable sockets_added_;
  std::vector<Lingering> sockets_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace varnel::http
