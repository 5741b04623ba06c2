#pragma once
// The small POSIX process layer under the supervisor: owned file descriptors, spawning a child with
// piped standard streams, an edited environment and a working directory, and waiting for it.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sidecar/result.h"

namespace varnel::sidecar {

// Owns one file descriptor and closes it.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release();
  void reset(int fd = -1);

 private:
  int fd_ = -1;
};

struct SpawnSpec {
  std::string program;  // a path, or a bare name looked up on PATH
  std::vector<std::string> args;
  std::optional<std::filesystem::path> working_directory;
  std::optional<std::vector<std::string>> environment;  // "K=V" entries; nullopt inherits
  bool pipe_stdin = true;
  bool pipe_stdout = true;
  bool pipe_stderr = true;
  // The child leads a process group of its own, so that killing the group also ends what it ran.
  bool own_process_group = false;
};

// A started child. The pipe ends are the host's sides; a stream that was not piped is /dev/null.
struct SpawnedChild {
  pid_t pid = -1;
  UniqueFd stdin_fd;
  UniqueFd stdout_fd;
  UniqueFd stderr_fd;
};

// Errors are the operating system's error text.
Result<SpawnedChild, std::string> spawn_child(const SpawnSpec& spec);

// How a child ended, as the wait status of waitpid.
struct ExitStatus {
  int raw = 0;
  bool success() const;
  // "exit status: 1" or "signal: 9".
  std::string describe() const;
};

enum class ChildState { kRunning, kEnded, kUnknown };
// Asks without waiting and without reaping whether the child has ended.
ChildState peek_child(pid_t pid);
// Reaps the child if it has ended; kUnknown when the question fails.
ChildState try_reap(pid_t pid);
// Waits for the child to end and reaps it.
std::optional<ExitStatus> wait_child(pid_t pid);
// Waits until the child has ended, without reaping it; false when the time ran out.
bool wait_ended(pid_t pid, std::chrono::milliseconds limit);
void kill_child(pid_t pid);

// Runs a program to its end and captures the first 64 KiB of its standard output (standard error
// is discarded). A program still running after `limit` is killed together with its process group
// and reaped.
struct CapturedRun {
  ExitStatus status;
  std::string output;
  bool timed_out = false;
};
Result<CapturedRun, std::string> run_captured(const SpawnSpec& spec,
                                              std::chrono::milliseconds limit);

// Runs a program to its end with its standard streams on /dev/null.
Result<ExitStatus, std::string> run_to_end(const SpawnSpec& spec);

// Writes all of `bytes`; errors are the operating system's error text.
Result<void, std::string> write_all(int fd, std::string_view bytes);

// The host's environment as "K=V" entries, less the named variables.
std::vector<std::string> environment_without(const std::vector<std::string_view>& names);

// The calling process must not die of SIGPIPE when a child closes its standard input.
void ignore_sigpipe();

}  // namespace varnel::sidecar
