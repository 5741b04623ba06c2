/*
 * Gives each test a private temporary folder, a supervisor set up to find the fake runtime in it,
 * and a sink that records host events. SetUp builds the folders and settings, and call then sends
 * requests through app_ and state_. Events may arrive from other threads, so the sink guards its
 * list with a mutex; tests read copies of it or block until enough events have come. TearDown
 * stops the supervisor before it removes the folder. A test may run TearDown and SetUp again on
 * the same object, but the sink keeps its earlier events.
 */
#include "sidecar_fixture.h"

#include <signal.h>
#include <stdlib.h>

#include <cerrno>
#include <fstream>
#include <thread>

namespace varnel::testing {

void RecordingSink::emit(std::string_view event, const nlohmann::json& payload) noexcept {
  std::lock_guard lock(mutex_);
  events_.push_back({std::string(event), payload});
  // Wakes every waiter, since each may wait for another name; the predicate in wait_for sorts out
  // which are done.
  arrived_.notify_all();
}

std::vector<RecordedEvent> RecordingSink::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

// Works on the copy from events(), which takes the lock itself. Locking mutex_ here as well would
// lock a non-recursive mutex twice.
std::vector<RecordedEvent> RecordingSink::named(std::string_view name) const {
  std::vector<RecordedEvent> out;
  for (auto& event : events()) {
    if (event.name == name) {
      out.push_back(event);
    }
  }
  return out;
}

// Counts from the sink's creation, not from this call: events that came earlier count, and asking
// for 2 after one has arrived waits for one more.
bool RecordingSink::wait_for(std::string_view name, std::size_t count,
                             std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return arrived_.wait_for(lock, limit, [&] {
    std::size_t seen = 0;
    for (const auto& event : events_) {
      seen += event.name == name ? 1 : 0;
    }
    return seen >= count;
  });
}

void SidecarTest::SetUp() {
  state_ = sidecar::SidecarState{};  // a TearDown before this one closed the previous state
  // Values from the developer's own shell or an earlier test would otherwise steer discovery away
  // from the folder built below.
  for (const char* name : {"VARNEL_SIDECAR_ENTRY", "VARNEL_SIDECAR_NODE", "VARNEL_PI_CONFIG_DIR",
                           "FAKE_NODE_VERSION", "FAKE_NODE_VERSION_STATUS"}) {
    ::unsetenv(name);
  }
  std::string pattern = (fs::temp_directory_path() / "varnel-sidecar-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern holds the real folder name afterwards.
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  root_ = pattern;
  resources_ = root_ / "resources";
  data_ = root_ / "data" / "com.varnel.desktop";
  fs::create_directories(resources_ / "sidecar");
  fs::create_directories(resources_ / "node-runtime");
  write_file(resources_ / "sidecar" / "index.mjs", "// fake runtime entry\n");
  fs::copy_file(VARNEL_FAKE_NODE, resources_ / "node-runtime" / "node");

  app_.events = sink_;
  app_.settings.resource_dir = [dir = resources_]() -> Result<fs::path, std::string> {
    return dir;
  };
  // The folder is named but not created, so tests can tell whether the code under test creates it.
  app_.settings.data_dir = [dir = data_]() -> std::optional<fs::path> { return dir; };
  app_.settings.response_timeout = 20s;  // generous for loaded machines; only timeouts wait it out
  app_.settings.exit_grace = 300ms;
  // The command true succeeds without opening a window.
  app_.settings.folder_opener = "true";
}

void SidecarTest::TearDown() {
  sidecar::shutdown(state_);
  // Readers must be done before the folder and the fixture's members go away.
  EXPECT_TRUE(state_.wait_for_readers(10s));
  std::error_code ec;
  // The error_code form keeps a failed cleanup from throwing out of TearDown.
  fs::remove_all(root_, ec);
}

Result<nlohmann::json, sidecar::SidecarFailure> SidecarTest::call(const std::string& method,
                                                                  const nlohmann::json& params) {
  return sidecar::send_request(app_, state_, method, params);
}

std::size_t SidecarTest::pending_count() { return state_.awaiting_count(); }

void SidecarTest::write_file(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

bool SidecarTest::process_exists(long pid) {
  // Signal 0 only asks whether the process is there. A refusal for lack of permission still counts
  // as existing, and so does a dead child not yet reaped, so false means killed and reaped.
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

// Checks before it looks at the clock, so done runs at least once even with a limit of zero. The
// limit does not interrupt a done that blocks.
bool SidecarTest::eventually(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

}  // namespace varnel::testing
