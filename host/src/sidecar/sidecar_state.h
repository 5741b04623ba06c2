#pragma once
// The supervisor of the AI runtime child ("sidecar"): its state (the waiting requests, the child
// in its slot, the children retired from it, the reader threads), start, shutdown, restart and
// the host status. Finding the runtime is runtime_locator's job, reading the child's output
// output_readers', the data folders data_folders'.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "sidecar/failure.h"
#include "sidecar/node_source.h"
#include "sidecar/process.h"
#include "sidecar/reply_channel.h"
#include "sidecar/result.h"
#include "sidecar/settings.h"

namespace varnel::sidecar {

// What is known of a started child, for the host status.
struct ChildInfo {
  std::filesystem::path entry;
  std::string node;
  NodeSource node_source = NodeSource::kBundled;
  std::optional<std::string> node_version;
  pid_t pid = -1;
};

// One running child: dropping the record closes the child's standard input.
struct SidecarProcess {
  ChildInfo info;
  UniqueFd stdin_fd;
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

// The supervisor's state, shared by its copies: the reader threads hold one, so the state lives
// as long as the last of them. Each part has its own lock; where two are held at once, the
// process slot is taken first, then the entry cache, the retiring children or the reader count.
class SidecarState {
  struct Parts;

 public:
  SidecarState();

  // Requests waiting for their responses.
  // "req-N", counting on across restarts.
  std::string next_request_id();
  std::uint64_t requests_issued() const;
  // Registers the caller waiting for `id`; false once the host is closing. Checked under the
  // same lock as the sweep of stop_children, so a request either sees the exit or is swept.
  bool await_reply(const std::string& id, ReplySender sender);
  // Drops the waiter of `id`, if any.
  void forget_reply(const std::string& id);
  // Hands a response to the waiter of `id`; a late response, whose waiter has gone, is dropped.
  void deliver_reply(const std::string& id, nlohmann::json response);
  bool is_awaiting(const std::string& id) const;
  std::size_t awaiting_count() const;

  // The child in the slot.
  using Launch = std::function<Result<SidecarProcess, SidecarFailure>(std::uint64_t generation)>;
  // Keeps a live child, or launches one while holding the slot, so that concurrent first calls
  // share one child; refused once the host is closing.
  Result<void, SidecarFailure> ensure_running(const Launch& launch);
  // Writes one line to the child; a failed write retires the child.
  Result<void, SidecarFailure> write_line(std::string_view line);
  std::optional<ChildInfo> running_child() const;
  // The reader of a child's output, once it has ended: reaps that child wherever it is (in the
  // slot, or retired after a failed write or liveness check) without holding the slot while it
  // waits. A child that lingers past `grace` is killed; a newer child is left alone.
  void reap_child(std::uint64_t generation, std::chrono::milliseconds grace);
  // Ends every waiting request and kills the child and the retired ones still alive.
  void stop_children();
  // From now on no child starts and no request waits.
  void close();

  // The entry script, found once per host process.
  std::optional<std::filesystem::path> known_entry() const;
  void remember_entry(const std::filesystem::path& entry);

  // Counts one reader thread while it lives, for wait_for_readers.
  class ReaderTicket {
   public:
    ReaderTicket(ReaderTicket&& other) noexcept = default;
    ReaderTicket(const ReaderTicket&) = delete;
    ReaderTicket& operator=(const ReaderTicket&) = delete;
    ReaderTicket& operator=(ReaderTicket&&) = delete;
    ~ReaderTicket();

   private:
    friend class SidecarState;
    explicit ReaderTicket(std::shared_ptr<Parts> parts);
    std::shared_ptr<Parts> parts_;
  };
  ReaderTicket count_reader() const;
  // Waits until every reader thread has ended (they are detached); for tests and the final exit.
  bool wait_for_readers(std::chrono::milliseconds limit) const;

 private:
  std::shared_ptr<Parts> parts_;
};

Result<void, SidecarFailure> start(const AppHandle& app, SidecarState& state);
// The host's exit: ends every waiting request, kills the children, and refuses any later start
// or request. `ai_restart` stops the children without closing.
void shutdown(SidecarState& state);
HostStatus host_status(const AppHandle& app, const SidecarState& state);
HostStatus ai_restart(const AppHandle& app, SidecarState& state);

}  // namespace varnel::sidecar
