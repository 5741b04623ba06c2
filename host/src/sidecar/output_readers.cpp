/*
 * Two detached threads each drain one pipe of a child and split the bytes into lines, passing
 * standard output to the protocol handlers and standard error straight to the event sink. Each
 * thread owns its pipe end and its own copies of what it uses, so the starting call can return at
 * once. The standard output thread also sees the child off: it handles the rest, closes the pipe,
 * reaps and then reports the exit.
 */
#include "sidecar/output_readers.h"

#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string_view>
#include <system_error>
#include <thread>

#include "sidecar/line_framing.h"
#include "sidecar/request.h"
#include "sidecar/text.h"

namespace varnel::sidecar {

namespace {

using nlohmann::json;

constexpr std::size_t kReadBuffer = 8192;

// Reads the pipe to its end, handing each chunk on until `chunk` answers false.
void read_pipe(const UniqueFd& pipe, const std::function<bool(std::string_view)>& chunk) {
  char buffer[kReadBuffer];
  for (;;) {
    const ssize_t n = ::read(pipe.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    // Zero means the write ends are closed; a read error ends the loop the same way.
    if (n <= 0 || !chunk(std::string_view(buffer, static_cast<std::size_t>(n)))) {
      return;
    }
  }
}

void read_stdout(SidecarState& state, EventSink& events, UniqueFd pipe, std::uint64_t generation,
                 std::chrono::milliseconds grace) {
  LineFraming framing;
  bool broken = false;
  read_pipe(pipe, [&](std::string_view chunk) {
    // A line that is not UTF-8 is a read error: the stream ends there.
    broken = !handle_output_chunk(state, events, framing, chunk);
    return !broken;
  });
  if (!broken) {
    handle_output_end(state, events, framing);
  }
  // Closing comes before reaping: if reading stopped early, a child that still writes then gets an
  // error instead of blocking on a full pipe.
  pipe.reset();
  state.reap_child(generation, grace);
  json payload = json::object();
  payload["reason"] = "stdout_closed";
  events.emit(kEventAiExit, payload);
}

// Forwards one standard error line; false for a line that is not UTF-8.
bool forward_line(EventSink& events, const std::string& line) {
  // By default nlohmann::json throws when it serialises invalid UTF-8, so such a line must not
  // enter a payload.
  if (!is_valid_utf8(line)) {
    return false;
  }
  json payload = json::object();
  payload["line"] = line;
  events.emit(kEventAiStderr, payload);
  return true;
}

void read_stderr(EventSink& events, UniqueFd pipe) {
  LineFraming framing(LineFraming::Spaces::kKeep);
  bool broken = false;
  read_pipe(pipe, [&](std::string_view chunk) {
    for (const auto& line : framing.feed(chunk)) {
      if (!forward_line(events, line)) {
        broken = true;
        return false;
      }
    }
    return true;
  });
  // After a broken line the buffered rest is dropped, not forwarded.
  if (auto rest = framing.finish(); !broken && !rest.empty()) {
    forward_line(events, rest);
  }
}

}  // namespace

bool start_output_readers(const SidecarState& state, const AppHandle& app, UniqueFd stdout_pipe,
                          UniqueFd stderr_pipe, std::uint64_t generation) {
  try {
    // The ticket is taken on the calling thread, so the reader is counted before it starts to run.
    std::thread([ticket = state.count_reader(), shared = state, events = app.events,
                 pipe = std::move(stdout_pipe), generation,
                 grace = app.settings.exit_grace]() mutable {
      read_stdout(shared, *events, std::move(pipe), generation, grace);
    }).detach();
    std::thread([ticket = state.count_reader(), events = app.events,
                 pipe = std::move(stderr_pipe)]() mutable {
      read_stderr(*events, std::move(pipe));
    }).detach();
  } catch (const std::system_error&) {
    // The first reader may already be running at this point; it keeps its pipe and goes on until
    // that stream ends.
    return false;
  }
  return true;
}

}  // namespace varnel::sidecar
