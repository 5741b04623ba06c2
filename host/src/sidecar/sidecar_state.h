#pragma once
// The supervisor of the AI runtime child ("sidecar"): discovery of Node and the entry script,
// start, the two reader threads, shutdown, the host status and the data-folder command.
//
// Locks of SidecarState::Inner, each guarding one member. Where two are held at once the order is:
// process slot, then entry cache (start only); process slot, then retiring children.
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "sidecar/event_sink.h"
#include "sidecar/failure.h"
#include "sidecar/node_source.h"
#include "sidecar/process.h"
#include "sidecar/reply_channel.h"
#include "sidecar/result.h"

namespace varnel::sidecar {

namespace fs = std::filesystem;

// What the supervisor needs from the application; tests shorten the time limits.
struct SidecarSettings {
  // The folder with "sidecar/index.mjs" and "node-runtime/node", or the reason it was not found.
  std::function<Result<fs::path, std::string>()> resource_dir;
  // The per-user data directory (…/com.varnel.desktop), when it can be determined.
  std::function<std::optional<fs::path>()> data_dir;
  std::chrono::milliseconds response_timeout{60'000};
  // How long a child whose standard output has ended may linger before it is killed.
  std::chrono::milliseconds exit_grace{5'000};
  // How long "node --version" may run before the start gives up on that executable.
  std::chrono::milliseconds version_probe_limit{5'000};
  // The program that opens a folder in the file manager.
  std::string folder_opener = "xdg-open";
};

struct AppHandle {
  SidecarSettings settings;
  std::shared_ptr<EventSink> events;
};

// The default locations: resources beside the executable in a build tree, in
// <prefix>/share/varnel once installed; data under $XDG_DATA_HOME (or ~/.local/share).
Result<fs::path, std::string> default_resource_dir();
std::optional<fs::path> default_data_dir();
SidecarSettings default_settings();

// One running child.
struct SidecarProcess {
  fs::path entry;
  std::string node;
  NodeSource node_source = NodeSource::kBundled;
  std::optional<std::string> node_version;
  pid_t pid = -1;
  UniqueFd stdin_fd;  // dropping the record closes the child's standard input
  std::uint64_t generation = 0;
};

struct HostStatus {
  bool running = false;
  std::optional<long> pid;
  std::optional<std::string> node;
  std::optional<std::string> node_source;
  std::optional<std::string> node_version;
  std::optional<std::string> entry;
  std::optional<std::string> pi_config_dir;
};
// Keys always present, in the order running, pid, node, node_source, node_version, entry,
// pi_config_dir.
nlohmann::ordered_json to_json(const HostStatus& status);

class SidecarState {
 public:
  struct Inner {
    std::mutex pending_mutex;
    std::unordered_map<std::string, ReplySender> pending;

    std::mutex process_mutex;
    std::optional<SidecarProcess> process;

    std::atomic<std::uint64_t> request_counter{0};

    // Set once the host begins to exit: no child starts and no request waits after that, so a
    // request racing the exit ends at once instead of waiting out its reply limit.
    std::atomic<bool> closing{false};

    std::mutex entry_mutex;
    std::optional<fs::path> entry;

    // Children that left the slot without being reaped; each child's output reader reaps its own,
    // and shutdown kills those still alive so that none outlives the host.
    std::mutex retiring_mutex;
    std::map<std::uint64_t, pid_t> retiring;
    std::atomic<std::uint64_t> generations{0};

    std::mutex readers_mutex;
    std::condition_variable readers_done;
    int readers = 0;
  };

  SidecarState() : inner_(std::make_shared<Inner>()) {}
  Inner& inner() const { return *inner_; }
  std::shared_ptr<Inner> share() const { return inner_; }

  // Waits until every reader thread has ended (they are detached); for tests and the final exit.
  bool wait_for_readers(std::chrono::milliseconds limit) const;

 private:
  std::shared_ptr<Inner> inner_;
};

// Drops the child from the slot without killing it; its output reader reaps it later. The caller
// holds the process slot.
void retire_process_locked(SidecarState::Inner& inner);

Result<void, SidecarFailure> start(const AppHandle& app, SidecarState& state);
// The host's exit: ends every waiting request, kills the children, and refuses any later start
// or request. `ai_restart` stops the children without closing.
void shutdown(SidecarState& state);
HostStatus host_status(const AppHandle& app, SidecarState& state);
std::optional<fs::path> pi_config_dir(const AppHandle& app);
HostStatus ai_restart(const AppHandle& app, SidecarState& state);
Result<void, std::string> ai_open_data_folder(const AppHandle& app, const std::string& kind);

}  // namespace varnel::sidecar
