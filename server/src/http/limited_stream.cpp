/*
 * Socket input lands in one buffer, and take hands it out while watching for the blank line that
 * ends the head; from there on bytes count against the body's budget. A read first checks for an
 * earlier failure, then the deadline if it needs the socket, then the limits on size. The first
 * limit hit stays in failure_ until begin_request, which must run before each request. The stream
 * does not close its descriptor, and its state has no lock.
 */
#include "http/limited_stream.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>

namespace varnel::http {

namespace {

bool wait_for(int fd, short events, std::chrono::milliseconds wait) {
  pollfd entry{fd, events, 0};
  // poll takes a negative timeout as endless, so a deadline already past becomes zero.
  const int timeout = static_cast<int>(std::max<std::int64_t>(wait.count(), 0));
  int ready = 0;
  do {
    ready = ::poll(&entry, 1, timeout);
  } while (ready < 0 && errno == EINTR);
  return ready > 0;
}

}  // namespace

// Other address families give empty text and leave port untouched, which is why the callers set it
// to 0 first.
std::string address_text(const sockaddr_storage& address, int& port) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address);
    inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
    port = ntohs(v4->sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address);
    inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
    port = ntohs(v6->sin6_port);
  }
  return text;
}

LimitedStream::LimitedStream(int fd, StreamLimits limits) : fd_(fd), limits_(limits) {
  begin_request(0);
}

// The buffer positions are kept on purpose: the start of a pipelined request may already have been
// received with the previous one.
void LimitedStream::begin_request(std::size_t body_budget) {
  head_deadline_ = std::chrono::steady_clock::now() + limits_.head_timeout;
  in_head_ = true;
  head_read_ = 0;
  line_length_ = 0;
  previous_ = 0;
  body_read_ = 0;
  body_budget_ = body_budget;
  written_ = 0;
  failure_ = StreamFailure::none;
}

bool LimitedStream::is_readable() const {
  return has_buffered_input() || wait_for(fd_, POLLIN, limits_.read_timeout);
}

bool LimitedStream::is_writable() const { return wait_for(fd_, POLLOUT, limits_.write_timeout); }

// Overwrites the buffer from its start, so it may be called only when all buffered bytes have been
// handed out.
LimitedStream::Fill LimitedStream::fill(std::chrono::milliseconds wait) {
  if (!wait_for(fd_, POLLIN, wait)) return Fill::timed_out;
  ssize_t n = 0;
  do {
    n = ::recv(fd_, buffer_.data(), buffer_.size(), 0);
  } while (n < 0 && errno == EINTR);
  // A receive error is reported like a peer that closed, so neither sets a failure.
  if (n <= 0) return Fill::ended;
  buffer_start_ = 0;
  buffer_end_ = static_cast<std::size_t>(n);
  return Fill::data;
}

// Hands out buffered bytes; while in the head, stops right after its blank line so that the
// body's bytes are counted against the body's budget.
std::size_t LimitedStream::take(char* ptr, std::size_t size) {
  std::size_t count = std::min(size, buffer_end_ - buffer_start_);
  if (in_head_) {
    for (std::size_t i = 0; i < count; ++i) {
      const char c = buffer_[buffer_start_ + i];
      if (c == '\n') {
        // A blank line is a lone '\r' before the '\n'. Both fields outlive the call, so a line end
        // split across two reads is still recognised.
        const bool blank = line_length_ == 1 && previous_ == '\r';
        line_length_ = 0;
        if (blank) {
          in_head_ = false;
          body_started_ = std::chrono::steady_clock::now();
          // Includes the '\n' itself; body bytes behind it stay buffered for the next read, which
          // counts them as body.
          count = i + 1;
          break;
        }
      } else {
        ++line_length_;
      }
      previous_ = c;
    }
  }
  std::memcpy(ptr, buffer_.data() + buffer_start_, count);
  buffer_start_ += count;
  return count;
}

ssize_t LimitedStream::read(char* ptr, std::size_t size) {
  if (size == 0) return 0;
  // Once a limit was hit, later reads fail at once, so the first reason is the one reported.
  if (failure_ != StreamFailure::none) return -1;
  if (!has_buffered_input()) {
    // The head has a fixed deadline; the body one that moves on with every KiB received.
    const auto deadline =
        in_head_
            ? head_deadline_
            : body_started_ + limits_.read_timeout +
                  std::chrono::milliseconds(static_cast<std::int64_t>(
                      body_read_ * 1000 / std::max<std::size_t>(limits_.body_bytes_per_second, 1)));
    // By default, 10240 body bytes read move the deadline from 30 s to 40 s after the end of the
    // head.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      failure_ = in_head_ ? StreamFailure::head_timeout : StreamFailure::read_timeout;
      return -1;
    }
    // Capping the wait by the time left keeps a client that trickles bytes from stretching the
    // head past its deadline.
    const auto wait = std::min(limits_.read_timeout, left);
    switch (fill(wait)) {
      case Fill::data:
        break;
      case Fill::ended:
        return 0;  // the peer closed: an ordinary end of the connection
      case Fill::timed_out:
        failure_ = in_head_ ? StreamFailure::head_timeout : StreamFailure::read_timeout;
        return -1;
    }
  }
  // Taken before take, which may clear in_head_: the bytes that finish the head still count as
  // head.
  const bool was_in_head = in_head_;
  std::size_t allowed = size;
  if (!was_in_head) {
    if (body_read_ >= body_budget_) {
      failure_ = StreamFailure::body_too_large;
      return -1;
    }
    // With a budget of 100 and 90 bytes read, a request for 50 is cut to 10; the next body read
    // then fails as body_too_large.
    allowed = std::min(size, body_budget_ - body_read_);
  }
  const std::size_t count = take(ptr, allowed);
  if (was_in_head) {
    head_read_ += count;
    // Tested after the bytes are taken, so a head of exactly head_bytes passes.
    if (head_read_ > limits_.head_bytes) {
      failure_ = StreamFailure::head_too_large;
      return -1;
    }
  } else {
    body_read_ += count;
  }
  return static_cast<ssize_t>(count);
}

ssize_t LimitedStream::write(const char* ptr, std::size_t size) {
  if (!is_writable()) return -1;
  ssize_t n = 0;
  do {
    n = ::send(fd_, ptr, size, MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  // A send may take fewer bytes than offered. The sum tells serve whether any part of an answer
  // has left.
  if (n > 0) written_ += static_cast<std::size_t>(n);
  return n;
}

void LimitedStream::get_remote_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  port = 0;
  ip.clear();
  // If the lookup fails, the caller gets an empty address and port 0.
  if (::getpeername(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    ip = address_text(address, port);
  }
}

void LimitedStream::get_local_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  port = 0;
  ip.clear();
  if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    ip = address_text(address, port);
  }
}

}  // namespace varnel::http
