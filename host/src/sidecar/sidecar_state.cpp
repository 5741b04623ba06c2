/*
 * Keeps the one child in use and the table of requests waiting for replies, and starts, retires,
 * reaps and kills children. A child sits in the process slot under its generation number; if it
 * leaves the slot unreaped, its pid moves to the retiring map, where reap_child picks it up.
 * Request threads, output readers and the exit path share one Parts block, with a mutex for each
 * group of data. Where the process and retiring locks nest, the process lock is taken first. On
 * exit, close has to come before stop_children, or a new child could start after the sweep.
 */
#include "sidecar/sidecar_state.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <unordered_map>

#include "sidecar/data_folders.h"
#include "sidecar/output_readers.h"
#include "sidecar/runtime_locator.h"

namespace varnel::sidecar {

namespace fs = std::filesystem;

// Held by shared pointer because each ReaderTicket keeps a share: a reader that ends late still
// finds the mutex and the count it has to lower.
struct SidecarState::Parts {
  std::mutex pending_mutex;
  std::unordered_map<std::string, ReplySender> pending;

  // Held through a whole launch and a whole line write, so concurrent requests start one child
  // between them and their lines do not mix.
  std::mutex process_mutex;
  std::optional<SidecarProcess> process;

  std::atomic<std::uint64_t> request_counter{0};

  // Set once the host begins to exit: no child starts and no request waits after that, so a
  // request racing the exit ends at once instead of waiting out its reply limit.
  std::atomic<bool> closing{false};

  std::mutex entry_mutex;
  std::optional<fs::path> entry;

  // Children that left the slot without being reaped; each child's output reader reaps its own,
  // and stop_children kills those still alive so that none outlives the host.
  std::mutex retiring_mutex;
  std::map<std::uint64_t, pid_t> retiring;
  // Tells children apart where a pid cannot, since the system may reuse a pid after the reap. The
  // first child gets 1.
  std::atomic<std::uint64_t> generations{0};

  std::mutex readers_mutex;
  std::condition_variable readers_done;
  int readers = 0;

  // Drops the child from the slot without killing it; its output reader reaps it later. The
  // caller holds the process slot.
  void retire_process_locked() {
    if (!process) {
      return;
    }
    {
      // The pid is copied out first because the reset destroys it along with the input pipe, which
      // closes there.
      std::lock_guard retiring_lock(retiring_mutex);
      retiring[process->generation] = process->info.pid;
    }
    process.reset();
  }
};

SidecarState::SidecarState() : parts_(std::make_shared<Parts>()) {}

std::string SidecarState::next_request_id() {
  return "req-" + std::to_string(parts_->request_counter.fetch_add(1, std::memory_order_relaxed));
}

std::uint64_t SidecarState::requests_issued() const { return parts_->request_counter.load(); }

bool SidecarState::await_reply(const std::string& id, ReplySender sender) {
  std::lock_guard pending(parts_->pending_mutex);
  // Tested under the pending lock. The exit path sets the flag before stop_children takes this
  // lock, so a request either sees the flag or has its entry in the table when it is swept.
  if (parts_->closing) {
    return false;
  }
  parts_->pending.insert_or_assign(id, std::move(sender));
  return true;
}

void SidecarState::forget_reply(const std::string& id) {
  std::optional<ReplySender> dropped;  // dropped after the lock, which ends the wait
  std::lock_guard pending(parts_->pending_mutex);
  if (auto it = parts_->pending.find(id); it != parts_->pending.end()) {
    dropped.emplace(std::move(it->second));
    parts_->pending.erase(it);
  }
}

void SidecarState::deliver_reply(const std::string& id, nlohmann::json response) {
  std::lock_guard pending(parts_->pending_mutex);
  if (auto it = parts_->pending.find(id); it != parts_->pending.end()) {
    ReplySender sender = std::move(it->second);
    // Removed before sending, so a second response with the same id finds nothing and is dropped,
    // as is one that arrives after forget_reply.
    parts_->pending.erase(it);
    sender.send(std::move(response));
  }
}

bool SidecarState::is_awaiting(const std::string& id) const {
  std::lock_guard pending(parts_->pending_mutex);
  return parts_->pending.contains(id);
}

std::size_t SidecarState::awaiting_count() const {
  std::lock_guard pending(parts_->pending_mutex);
  return parts_->pending.size();
}

Result<void, SidecarFailure> SidecarState::ensure_running(const Launch& launch) {
  std::lock_guard slot(parts_->process_mutex);
  // Tested under the slot lock: a start that got in before the flag leaves its child in the slot,
  // where stop_children, waiting for this lock, then finds it.
  if (parts_->closing) {
    return Err{internal_failure("宿主正在退出")};
  }
  if (parts_->process) {
    switch (try_reap(parts_->process->info.pid)) {
      case ChildState::kRunning:
        return {};
      case ChildState::kEnded:
        // This pid must not go to the retiring map: it is free for reuse, and a later kill could
        // hit another process.
        parts_->process.reset();  // already reaped by the question
        break;
      case ChildState::kUnknown:
        parts_->retire_process_locked();
        break;
    }
  }
  auto launched = launch(++parts_->generations);
  if (!launched) {
    return Err{launched.error()};
  }
  parts_->process = std::move(launched.value());
  return {};
}

Result<void, SidecarFailure> SidecarState::write_line(std::string_view line) {
  std::lock_guard slot(parts_->process_mutex);
  if (!parts_->process) {
    return Err{internal_failure("sidecar 未运行")};
  }
  auto written = write_all(parts_->process->stdin_fd.get(), line);
  // Part of the line may have reached the child, so its input cannot be continued. Emptying the
  // slot makes the next request launch a new child.
  if (!written) {
    parts_->retire_process_locked();
    return Err{host_error("sidecar 输入管道已关闭", written.error())};
  }
  return {};
}

std::optional<ChildInfo> SidecarState::running_child() const {
  std::lock_guard slot(parts_->process_mutex);
  if (!parts_->process) {
    return std::nullopt;
  }
  return parts_->process->info;
}

// Ends the life of one generation's child: takes it out of the slot if it is still there, gives it
// the grace period to end by itself, kills it otherwise, and reaps it.
void SidecarState::reap_child(std::uint64_t generation, std::chrono::milliseconds grace) {
  Parts& parts = *parts_;
  pid_t pid = -1;
  {
    std::lock_guard slot(parts.process_mutex);
    // The generation check keeps the reader of an old child from retiring a newer one that has
    // since taken the slot.
    if (parts.process && parts.process->generation == generation) {
      parts.retire_process_locked();  // closes its standard input
    }
  }
  {
    std::lock_guard retiring(parts.retiring_mutex);
    if (auto it = parts.retiring.find(generation); it != parts.retiring.end()) {
      pid = it->second;
    }
  }
  if (pid <= 0) {
    return;  // stop_children or a start has already reaped it
  }
  if (!wait_ended(pid, grace)) {
    kill_child(pid);
    wait_ended(pid, std::chrono::hours(1));
  }
  {
    // Off the list before the reap. Until wait_child runs, the ended child still holds its pid, so
    // a kill from stop_children cannot reach a stranger; in the other order the list would briefly
    // name a reusable pid.
    std::lock_guard retiring(parts.retiring_mutex);
    parts.retiring.erase(generation);
  }
  wait_child(pid);
}

void SidecarState::stop_children() {
  Parts& parts = *parts_;
  {
    std::unordered_map<std::string, ReplySender> ended;
    {
      std::lock_guard pending(parts.pending_mutex);
      ended.swap(parts.pending);
    }
    // The senders drop here, outside the lock: every waiting request ends at once.
  }
  {
    // Killed and reaped under the slot lock, so no start can slip in between. This child does not
    // enter the retiring map, and its reader's reap_child finds nothing left to do.
    std::lock_guard slot(parts.process_mutex);
    if (parts.process) {
      SidecarProcess child = std::move(*parts.process);
      parts.process.reset();
      kill_child(child.info.pid);
      wait_child(child.info.pid);
    }
  }
  // Children that left the slot but still live are not left behind either; their readers reap
  // them. None of these has been reaped yet, so the ids cannot have been reused.
  std::lock_guard retiring(parts.retiring_mutex);
  for (const auto& [generation, pid] : parts.retiring) {
    kill_child(pid);
  }
}

// Wakes and kills nothing by itself. Nothing here clears the flag again, so this state starts no
// further child.
void SidecarState::close() { parts_->closing = true; }

std::optional<fs::path> SidecarState::known_entry() const {
  std::lock_guard cache(parts_->entry_mutex);
  return parts_->entry;
}

void SidecarState::remember_entry(const fs::path& entry) {
  std::lock_guard cache(parts_->entry_mutex);
  parts_->entry = entry;
}

SidecarState::ReaderTicket::ReaderTicket(std::shared_ptr<Parts> parts) : parts_(std::move(parts)) {
  std::lock_guard readers(parts_->readers_mutex);
  ++parts_->readers;
}

SidecarState::ReaderTicket::~ReaderTicket() {
  // A moved-from ticket holds a null pointer; skipping it makes the count fall once per reader.
  if (!parts_) {
    return;  // moved from
  }
  std::lock_guard readers(parts_->readers_mutex);
  --parts_->readers;
  parts_->readers_done.notify_all();
}

SidecarState::ReaderTicket SidecarState::count_reader() const { return ReaderTicket(parts_); }

bool SidecarState::wait_for_readers(std::chrono::milliseconds limit) const {
  std::unique_lock readers(parts_->readers_mutex);
  return parts_->readers_done.wait_for(readers, limit, [&] { return parts_->readers == 0; });
}

nlohmann::ordered_json to_json(const HostStatus& status) {
  // A missing value is written as null, so the keys are the same with and without a child. The
  // ordered type keeps them in the order they are added.
  auto optional = [](const auto& value) -> nlohmann::ordered_json {
    if (!value) {
      return nullptr;
    }
    return *value;
  };
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["running"] = status.running;
  out["pid"] = optional(status.pid);
  out["node"] = optional(status.node);
  out["node_source"] = optional(status.node_source);
  out["node_version"] = optional(status.node_version);
  out["entry"] = optional(status.entry);
  out["pi_config_dir"] = optional(status.pi_config_dir);
  return out;
}

Result<void, SidecarFailure> start(const AppHandle& app, SidecarState& state) {
  // Done before any write, so that a closed pipe comes back as an error that write_line can
  // handle.
  ignore_sigpipe();
  return state.ensure_running(
      [&](std::uint64_t generation) -> Result<SidecarProcess, SidecarFailure> {
        std::optional<fs::path> entry = state.known_entry();
        if (!entry) {
          auto located = locate_entry(app.settings);
          if (!located) {
            return Err{located.error()};
          }
          // Remembered only on success: a failed search is repeated at the next start, while a
          // found script is reused.
          state.remember_entry(located.value());
          entry = located.value();
        }
        auto plan = plan_launch(app.settings, *entry);
        if (!plan) {
          return Err{plan.error()};
        }
        // A failed probe only leaves the version unknown; one that never ends refuses the start.
        auto version = probe_node_version(plan.value(), app.settings.version_probe_limit);
        if (!version) {
          return Err{version.error()};
        }
        const LaunchPlan& launch = plan.value();
        auto spawned = spawn_child(launch.spawn);
        if (!spawned) {
          return Err{host_error("无法启动本地 AI 运行时（" + launch.node + "，" +
                                std::string(label(launch.node_source)) + "）：" + spawned.error())};
        }
        SpawnedChild& child = spawned.value();
        // No reader exists yet to reap this child, so it is killed and reaped here.
        if (!child.stdin_fd) {
          child.stdout_fd.reset();
          child.stderr_fd.reset();
          kill_child(child.pid);
          wait_child(child.pid);
          return Err{internal_failure("sidecar 标准输入不可用")};
        }
        // The child is not in the slot yet, but the lock is still held: a reader whose stream ends
        // at once waits in reap_child until the child has been stored.
        if (!start_output_readers(state, app, std::move(child.stdout_fd),
                                  std::move(child.stderr_fd), generation)) {
          kill_child(child.pid);
          wait_child(child.pid);
          return Err{internal_failure("无法启动 sidecar 读取线程")};
        }
        return SidecarProcess{
            ChildInfo{launch.entry, launch.node, launch.node_source, version.value(), child.pid},
            std::move(child.stdin_fd), generation};
      });
}

void shutdown(SidecarState& state) {
  state.close();
  state.stop_children();
}

HostStatus host_status(const AppHandle& app, const SidecarState& state) {
  HostStatus status;
  if (auto config = pi_config_dir(app.settings)) {
    status.pi_config_dir = config->string();
  }
  // Running means that the slot is filled; the process itself is not asked. With an empty slot
  // only the configuration folder and the remembered script are reported.
  auto child = state.running_child();
  if (!child) {
    if (auto entry = state.known_entry()) {
      status.entry = entry->string();
    }
    return status;
  }
  status.running = true;
  status.pid = static_cast<long>(child->pid);
  status.node = child->node;
  status.node_source = std::string(to_text(child->node_source));
  status.node_version = child->node_version;
  status.entry = child->entry.string();
  return status;
}

HostStatus ai_restart(const AppHandle& app, SidecarState& state) {
  // The closing flag stays unset, so new starts remain possible, unlike after shutdown. Requests
  // still waiting end without a response.
  state.stop_children();  // the next request starts a new child
  return host_status(app, state);
}

}  // namespace varnel::sidecar
