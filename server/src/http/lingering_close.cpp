/*
 * Drains and closes half-closed sockets on one background thread. adopt() shuts the sending side
 * and appends the descriptor to a list under the mutex; run() copies the descriptors out, polls
 * and reads them without the lock, then locks again to close and erase those that are finished or
 * past their deadline. While the thread runs, a listed descriptor is closed only by it, so the
 * numbers in its copy stay valid between the two locked sections.
 */
#include "http/lingering_close.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>

namespace varnel::http {

// thread_ is the last member declared, so everything run() touches is already constructed when the
// thread starts.
LingeringClose::LingeringClose(std::chrono::milliseconds linger, std::size_t most)
    : linger_(linger), most_(most), thread_([this] { run(); }) {}

LingeringClose::~LingeringClose() {
  {
    std::lock_guard lock(sockets_mutex_);
    stopping_ = true;
  }
  sockets_added_.notify_all();
  thread_.join();
  for (const auto& lingering : sockets_) ::close(lingering.fd);
}

void LingeringClose::adopt(int fd) {
  ::shutdown(fd, SHUT_WR);
  {
    std::lock_guard lock(sockets_mutex_);
    if (stopping_) {
      ::close(fd);
      return;
    }
    if (sockets_.size() >= most_) {
      // Closed by the lingering thread on its next round, so that its number cannot be reused
      // for a new socket while that round still holds it.
      for (auto& lingering : sockets_) {
        // Entries stand in order of adoption; skipping those already marked makes each further
        // adopt() give up the next oldest.
        if (lingering.deadline != std::chrono::steady_clock::time_point::min()) {
          lingering.deadline = std::chrono::steady_clock::time_point::min();
          break;
        }
      }
    }
    sockets_.push_back({fd, std::chrono::steady_clock::now() + linger_});
  }
  sockets_added_.notify_one();
}

void LingeringClose::run() {
  std::vector<pollfd> polled;
  std::array<char, 16384> discard{};
  for (;;) {
    {
      std::unique_lock lock(sockets_mutex_);
      sockets_added_.wait(lock, [this] { return stopping_ || !sockets_.empty(); });
      if (stopping_) return;
      polled.clear();
      for (const auto& lingering : sockets_) polled.push_back({lingering.fd, POLLIN, 0});
    }
    ::poll(polled.data(), polled.size(), 50);
    std::vector<int> finished;
    for (const auto& entry : polled) {
      if (entry.revents == 0) continue;
      const ssize_t n = ::recv(entry.fd, discard.data(), discard.size(), MSG_DONTWAIT);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) finished.push_back(entry.fd);
    }
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(sockets_mutex_);
    std::erase_if(sockets_, [&](const Lingering& lingering) {
      const bool done = lingering.deadline <= now ||
                        std::find(finished.begin(), finished.end(), lingering.fd) != finished.end();
      if (done) ::close(lingering.fd);
      return done;
    });
  }
}

}  // namespace varnel::http
