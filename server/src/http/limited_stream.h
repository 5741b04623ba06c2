#pragma once
// One connection's socket as cpp-httplib reads and writes it, under our limits: a request head
// must arrive whole within a deadline and a byte cap, a body within its byte budget and at a
// least rate (after the read timeout's grace, 1 KiB/s on average), and no read or write waits
// longer than its timeout. A read past a limit fails and says which limit it was.
#include <httplib.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <string>

namespace varnel::http {

struct StreamLimits {
  std::chrono::milliseconds head_timeout{10000};
  std::size_t head_bytes = 64u << 10;
  std::chrono::milliseconds read_timeout{30000};
  std::chrono::milliseconds write_timeout{30000};
  std::size_t body_bytes_per_second = 1024;
};

enum class StreamFailure { none, head_too_large, head_timeout, body_too_large, read_timeout };

class LimitedStream final : public httplib::Stream {
 public:
  LimitedStream(int fd, StreamLimits limits);

  // Starts the next request on this connection: its head deadline runs from now.
  void begin_request(std::size_t body_budget);
  void set_body_budget(std::size_t bytes) { body_budget_ = bytes; }
  StreamFailure failure() const { return failure_; }
  bool in_head() const { return in_head_; }
  bool has_buffered_input() const { return buffer_start_ < buffer_end_; }
  std::size_t written_this_request() const { return written_; }

  bool is_readable() const override;
  bool is_writable() const override;
  ssize_t read(char* ptr, std::size_t size) override;
  ssize_t write(const char* ptr, std::size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  socket_t socket() const override { return fd_; }

 private:
  enum class Fill { data, ended, timed_out };
  Fill fill(std::chrono::milliseconds wait);
  std::size_t take(char* ptr, std::size_t size);

  int fd_;
  StreamLimits limits_;
  std::array<char, 16384> buffer_{};
  std::size_t buffer_start_ = 0;
  std::size_t buffer_end_ = 0;
  std::chrono::steady_clock::time_point head_deadline_;
  bool in_head_ = true;
  std::size_t head_read_ = 0;
  std::size_t line_length_ = 0;  // bytes of the head's current line before its '\n'
  char previous_ = 0;
  std::chrono::steady_clock::time_point body_started_;
  std::size_t body_read_ = 0;
  std::size_t body_budget_ = 0;
  std::size_t written_ = 0;
  StreamFailure failure_ = StreamFailure::none;
};

// The text form of a socket address, as cpp-httplib reports it.
std::string address_text(const sockaddr_storage& address, int& port);

}  // namespace varnel::http
