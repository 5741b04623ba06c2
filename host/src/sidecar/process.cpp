/*
 * Starts child processes with posix_spawn, waits for them or kills them, and moves bytes through
 * their pipes. spawn_child is the base: it returns the pid and the host's pipe ends, and its
 * caller must reap that pid later. run_captured and run_to_end build on it for programs that run
 * to completion, and do the reaping themselves. UniqueFd closes descriptors on early returns, but
 * a pid has no such owner.
 */
#include "sidecar/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

extern char** environ;

namespace varnel::sidecar {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    reset(other.release());
  }
  return *this;
}

// Gives up ownership without closing; the caller must close the descriptor from here on.
int UniqueFd::release() {
  int fd = fd_;
  fd_ = -1;
  return fd;
}

void UniqueFd::reset(int fd) {
  if (fd_ >= 0) {
    ::close(fd_);
  }
  fd_ = fd;
}

namespace {

std::string error_text(int err) { return std::strerror(err); }

// Limits what run_captured stores, not what it reads.
constexpr std::size_t kCapturedLimit = std::size_t{64} * 1024;

struct PipePair {
  UniqueFd read;
  UniqueFd write;
};

// Both ends close on exec, so no other child inherits them and end-of-file arrives when ours ends.
Result<PipePair, std::string> make_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    return Err{error_text(errno)};
  }
  return PipePair{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

// Ties the file actions to a scope, so each early return in spawn_child frees them. Copying is off
// because two objects would destroy the same data.
class SpawnActions {
 public:
  SpawnActions() { posix_spawn_file_actions_init(&actions_); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_{};
};

class SpawnAttributes {
 public:
  SpawnAttributes() { posix_spawnattr_init(&attr_); }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attr_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  posix_spawnattr_t* get() { return &attr_; }

 private:
  posix_spawnattr_t attr_{};
};

}  // namespace

Result<SpawnedChild, std::string> spawn_child(const SpawnSpec& spec) {
  SpawnActions actions;
  SpawnedChild child;
  // The child's ends stay open until the spawn is done and close when this function returns. If
  // the host kept a write end, reading the child's output would never reach end-of-file.
  UniqueFd child_ends[3];
  const bool piped[3] = {spec.pipe_stdin, spec.pipe_stdout, spec.pipe_stderr};
  for (int stream = 0; stream < 3; ++stream) {
    // A stream without a pipe goes to /dev/null, so the child neither reads the host's input nor
    // writes to its output.
    if (!piped[stream]) {
      posix_spawn_file_actions_addopen(actions.get(), stream, "/dev/null",
                                       stream == 0 ? O_RDONLY : O_WRONLY, 0);
      continue;
    }
    auto pipe = make_pipe();
    if (!pipe) {
      return Err{pipe.error()};
    }
    UniqueFd& host_end = stream == 0   ? child.stdin_fd
                         : stream == 1 ? child.stdout_fd
                                       : child.stderr_fd;
    // Direction depends on the stream: the host writes to standard input and reads from the other
    // two.
    if (stream == 0) {
      host_end = std::move(pipe.value().write);
      child_ends[stream] = std::move(pipe.value().read);
    } else {
      host_end = std::move(pipe.value().read);
      child_ends[stream] = std::move(pipe.value().write);
    }
    // dup2 clears close-on-exec on the copy, so only the standard streams reach the child.
    posix_spawn_file_actions_adddup2(actions.get(), child_ends[stream].get(), stream);
  }
  // The directory changes in the child only; the host's own stays as it is.
  if (spec.working_directory) {
    posix_spawn_file_actions_addchdir_np(actions.get(), spec.working_directory->c_str());
  }

  // The child starts with default signal handling and no blocked signals, whatever the host uses.
  SpawnAttributes attributes;
  sigset_t defaults;
  sigemptyset(&defaults);
  // An ignored signal stays ignored across exec, so without this the child would inherit the
  // effect of ignore_sigpipe.
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  posix_spawnattr_setsigdefault(attributes.get(), &defaults);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(attributes.get(), &none);
  short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  if (spec.own_process_group) {
    // Group 0 makes the child the leader of a new group whose id is its pid, which lets
    // run_captured signal the whole group through -pid.
    posix_spawnattr_setpgroup(attributes.get(), 0);
    flags |= POSIX_SPAWN_SETPGROUP;
  }
  posix_spawnattr_setflags(attributes.get(), flags);

  // The pointers refer to strings inside spec, which must stay unchanged until the spawn call
  // returns. The program name comes first and a null pointer ends the list.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(spec.program.c_str()));
  for (const auto& arg : spec.args) {
    argv.push_back(const_cast<char*>(arg.c_str()));
  }
  argv.push_back(nullptr);
  std::vector<char*> envp;
  if (spec.environment) {
    for (const auto& entry : *spec.environment) {
      envp.push_back(const_cast<char*>(entry.c_str()));
    }
    envp.push_back(nullptr);
  }
  // No environment means the host's is inherited; a given but empty list starts the child with no
  // variables at all.
  char** env = spec.environment ? envp.data() : environ;

  pid_t pid = -1;
  // A bare name such as "xdg-open" is searched for in PATH, while a name with a slash is used as a
  // path.
  const bool search_path = spec.program.find('/') == std::string::npos;
  int rc = search_path ? posix_spawnp(&pid, spec.program.c_str(), actions.get(), attributes.get(),
                                      argv.data(), env)
                       : posix_spawn(&pid, spec.program.c_str(), actions.get(), attributes.get(),
                                     argv.data(), env);
  // posix_spawn returns the error number instead of setting errno.
  if (rc != 0) {
    return Err{error_text(rc)};
  }
  child.pid = pid;
  return child;
}

// raw is the packed wait status, so the macros must test the kind before reading a value: on Linux
// 768 is exit code 3, and 9 is death by signal 9. A signal never counts as success.
bool ExitStatus::success() const { return WIFEXITED(raw) && WEXITSTATUS(raw) == 0; }

std::string ExitStatus::describe() const {
  if (WIFEXITED(raw)) {
    return "exit status: " + std::to_string(WEXITSTATUS(raw));
  }
  if (WIFSIGNALED(raw)) {
    return "signal: " + std::to_string(WTERMSIG(raw));
  }
  return "wait status: " + std::to_string(raw);
}

ChildState peek_child(pid_t pid) {
  siginfo_t info{};
  // WNOWAIT leaves an ended child unreaped, so a later wait can still collect its status. With
  // WNOHANG the call also succeeds when nothing has ended, and si_pid is then 0.
  if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
    return ChildState::kUnknown;
  }
  return info.si_pid == 0 ? ChildState::kRunning : ChildState::kEnded;
}

// Unlike peek_child this collects the child and discards its status; after kEnded the pid must not
// be used again, as the system may reuse it.
ChildState try_reap(pid_t pid) {
  int status = 0;
  pid_t rc = ::waitpid(pid, &status, WNOHANG);
  if (rc == 0) {
    return ChildState::kRunning;
  }
  return rc == pid ? ChildState::kEnded : ChildState::kUnknown;
}

std::optional<ExitStatus> wait_child(pid_t pid) {
  int status = 0;
  for (;;) {
    pid_t rc = ::waitpid(pid, &status, 0);
    if (rc == pid) {
      return ExitStatus{status};
    }
    if (rc < 0 && errno == EINTR) {
      continue;
    }
    return std::nullopt;
  }
}

// Polls with pauses of 1, 2, 4, 8, 16 and then 20 ms, and leaves the child unreaped. A pid that
// can't be queried counts as ended, and a limit of zero still gets one check.
bool wait_ended(pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    if (peek_child(pid) != ChildState::kRunning) {
      return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(20));
  }
}

void kill_child(pid_t pid) {
  // Zero and negative values address whole groups of processes in kill, so they are refused.
  if (pid > 0) {
    ::kill(pid, SIGKILL);
  }
}

Result<CapturedRun, std::string> run_captured(const SpawnSpec& spec,
                                              std::chrono::milliseconds limit) {
  SpawnSpec captured = spec;
  captured.pipe_stdin = false;
  captured.pipe_stdout = true;
  captured.pipe_stderr = false;
  // With a group of its own, a timeout can also end the processes the program started.
  captured.own_process_group = true;
  auto child = spawn_child(captured);
  if (!child) {
    return Err{child.error()};
  }
  const pid_t pid = child.value().pid;
  UniqueFd output_fd = std::move(child.value().stdout_fd);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  CapturedRun run;
  char buffer[4096];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      run.timed_out = true;
      break;
    }
    pollfd ready{output_fd.get(), POLLIN, 0};
    // Each wait lasts at most a second, which keeps the cast to int in range; the deadline is
    // checked again on every round.
    const int polled = ::poll(&ready, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
    if (polled < 0 && errno != EINTR) {
      break;
    }
    // Nothing was ready or a signal interrupted the wait.
    if (polled <= 0) {
      continue;
    }
    const ssize_t n = ::read(output_fd.get(), buffer, sizeof buffer);
    if (n > 0) {
      // The rest is read and dropped, so a chatty program neither blocks nor fills the memory.
      const std::size_t room = kCapturedLimit - std::min(kCapturedLimit, run.output.size());
      // With 65000 bytes stored there is room for 536, so a read of 4096 adds 536 and drops the
      // rest.
      run.output.append(buffer, std::min(room, static_cast<std::size_t>(n)));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  output_fd.reset();
  // The output ended, but the program may still run (or have left a child holding nothing).
  if (!run.timed_out) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // If the time ran out just as the output ended, the zero limit still lets a finished program
    // pass as on time.
    run.timed_out = !wait_ended(pid, std::max(left, std::chrono::milliseconds(0)));
  }
  // The kill comes before the reaping, because until then the pid, and with it the group id, can't
  // be reused for another process.
  if (run.timed_out) {
    ::kill(-pid, SIGKILL);
  }
  auto status = wait_child(pid);
  if (!status) {
    return Err{error_text(errno)};
  }
  run.status = *status;
  return run;
}

// Sets no time limit: the caller blocks for as long as the program runs.
Result<ExitStatus, std::string> run_to_end(const SpawnSpec& spec) {
  SpawnSpec quiet = spec;
  quiet.pipe_stdin = quiet.pipe_stdout = quiet.pipe_stderr = false;
  auto child = spawn_child(quiet);
  if (!child) {
    return Err{child.error()};
  }
  auto status = wait_child(child.value().pid);
  if (!status) {
    return Err{error_text(errno)};
  }
  return *status;
}

Result<void, std::string> write_all(int fd, std::string_view bytes) {
  // One write may take only part of the bytes, so the loop goes on with the rest; empty input
  // writes nothing.
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return Err{error_text(errno)};
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

std::vector<std::string> environment_without(const std::vector<std::string_view>& names) {
  std::vector<std::string> out;
  for (char** entry = environ; entry && *entry; ++entry) {
    std::string_view text(*entry);
    // Names are compared whole: removing "PATH" keeps "PATH_EXTRA=1". An entry without "=" counts
    // as a name in full.
    std::string_view name = text.substr(0, text.find('='));
    bool drop = false;
    for (auto removed : names) {
      drop = drop || name == removed;
    }
    if (!drop) {
      out.emplace_back(text);
    }
  }
  return out;
}

// Applies to the whole process: a write to a pipe with no reader then fails with EPIPE, which
// write_all returns as an error, instead of ending the host.
void ignore_sigpipe() {
  static std::once_flag once;
  std::call_once(once, [] { ::signal(SIGPIPE, SIG_IGN); });
}

}  // namespace varnel::sidecar
