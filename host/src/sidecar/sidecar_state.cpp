#include "sidecar/sidecar_state.h"

#include <unistd.h>

#include <cstdlib>
#include <system_error>
#include <thread>

#include "sidecar/line_framing.h"
#include "sidecar/request.h"
#include "sidecar/text.h"

namespace varnel::sidecar {

namespace {

using nlohmann::json;

constexpr std::size_t kReadBuffer = 8192;

std::string trimmed(std::string_view text) { return std::string(trim_line(text)); }

// Counts a reader thread for wait_for_readers.
class ReaderTicket {
 public:
  explicit ReaderTicket(std::shared_ptr<SidecarState::Inner> inner) : inner_(std::move(inner)) {
    std::lock_guard lock(inner_->readers_mutex);
    ++inner_->readers;
  }
  ReaderTicket(ReaderTicket&& other) noexcept = default;
  ReaderTicket(const ReaderTicket&) = delete;
  ReaderTicket& operator=(const ReaderTicket&) = delete;
  ReaderTicket& operator=(ReaderTicket&&) = delete;
  ~ReaderTicket() {
    if (!inner_) {
      return;
    }
    std::lock_guard lock(inner_->readers_mutex);
    --inner_->readers;
    inner_->readers_done.notify_all();
  }

 private:
  std::shared_ptr<SidecarState::Inner> inner_;
};

// Reaps the child of this reader's generation, wherever it is: still in the slot, or retired by a
// failed write or a failed liveness check. It never holds the slot while it waits. A child that
// lingers after its output ended is killed after the grace period; a newer child is left alone.
void reap_own_child(SidecarState::Inner& inner, std::uint64_t generation,
                    std::chrono::milliseconds grace) {
  pid_t pid = -1;
  {
    std::lock_guard slot(inner.process_mutex);
    if (inner.process && inner.process->generation == generation) {
      retire_process_locked(inner);  // closes its standard input
    }
  }
  {
    std::lock_guard retiring(inner.retiring_mutex);
    if (auto it = inner.retiring.find(generation); it != inner.retiring.end()) {
      pid = it->second;
    }
  }
  if (pid <= 0) {
    return;  // shutdown or start has already reaped it
  }
  if (!wait_ended(pid, grace)) {
    kill_child(pid);
    wait_ended(pid, std::chrono::hours(1));
  }
  {
    std::lock_guard retiring(inner.retiring_mutex);
    inner.retiring.erase(generation);
  }
  wait_child(pid);
}

void read_stdout(const std::shared_ptr<SidecarState::Inner>& inner,
                 const std::shared_ptr<EventSink>& events, UniqueFd pipe, std::uint64_t generation,
                 std::chrono::milliseconds grace) {
  LineFraming framing;
  char buffer[kReadBuffer];
  bool broken = false;
  while (!broken) {
    ssize_t n = ::read(pipe.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      break;
    }
    // A line that is not UTF-8 is a read error: the stream ends there.
    broken = !handle_output_chunk(*inner, *events, framing,
                                  std::string_view(buffer, static_cast<std::size_t>(n)));
  }
  if (!broken) {
    handle_output_end(*inner, *events, framing);
  }
  pipe.reset();
  reap_own_child(*inner, generation, grace);
  json payload = json::object();
  payload["reason"] = "stdout_closed";
  events->emit(kEventAiExit, payload);
}

void read_stderr(std::shared_ptr<EventSink> events, UniqueFd pipe) {
  std::string pending;
  char buffer[kReadBuffer];
  auto deliver = [&](std::string_view line) {
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    if (!is_valid_utf8(line)) {
      return false;
    }
    if (!trim_line(line).empty()) {
      json payload = json::object();
      payload["line"] = std::string(line);
      events->emit(kEventAiStderr, payload);
    }
    return true;
  };
  for (;;) {
    ssize_t n = ::read(pipe.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      if (!pending.empty()) {
        deliver(pending);
      }
      break;
    }
    std::string_view chunk(buffer, static_cast<std::size_t>(n));
    bool ok = true;
    for (auto nl = chunk.find('\n'); nl != std::string_view::npos && ok; nl = chunk.find('\n')) {
      pending.append(chunk.substr(0, nl));
      ok = deliver(pending);
      pending.clear();
      chunk.remove_prefix(nl + 1);
    }
    if (!ok) {
      break;
    }
    pending.append(chunk);
  }
}

bool is_absolute_text(const std::string& path) { return !path.empty() && path.front() == '/'; }

}  // namespace

Result<fs::path, std::string> default_resource_dir() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) {
    return Err{"cannot read /proc/self/exe: " + ec.message()};
  }
  const fs::path beside = exe.parent_path() / "resources";
  if (fs::is_directory(beside, ec)) {
    return beside;
  }
  const fs::path installed = exe.parent_path().parent_path() / "share" / "varnel";
  if (fs::is_directory(installed, ec)) {
    return installed;
  }
  return Err{"no resource directory at " + beside.string() + " or " + installed.string()};
}

std::optional<fs::path> default_data_dir() {
  fs::path base;
  if (auto xdg = env_text("XDG_DATA_HOME"); xdg && is_absolute_text(*xdg)) {
    base = *xdg;
  } else if (auto home = env_text("HOME"); home && is_absolute_text(*home)) {
    base = fs::path(*home) / ".local" / "share";
  } else {
    return std::nullopt;
  }
  return base / "com.varnel.desktop";
}

SidecarSettings default_settings() {
  SidecarSettings settings;
  settings.resource_dir = default_resource_dir;
  settings.data_dir = default_data_dir;
  return settings;
}

nlohmann::ordered_json to_json(const HostStatus& status) {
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

bool SidecarState::wait_for_readers(std::chrono::milliseconds limit) const {
  std::unique_lock lock(inner_->readers_mutex);
  return inner_->readers_done.wait_for(lock, limit, [&] { return inner_->readers == 0; });
}

void retire_process_locked(SidecarState::Inner& inner) {
  if (!inner.process) {
    return;
  }
  {
    std::lock_guard retiring(inner.retiring_mutex);
    inner.retiring[inner.process->generation] = inner.process->pid;
  }
  inner.process.reset();
}

std::optional<fs::path> pi_config_dir(const AppHandle& app) {
  if (auto value = env_text("VARNEL_PI_CONFIG_DIR")) {
    if (auto dir = trimmed(*value); !dir.empty()) {
      return fs::path(dir);
    }
  }
  if (app.settings.data_dir) {
    if (auto data = app.settings.data_dir()) {
      return *data / "pi";
    }
  }
  return std::nullopt;
}

Result<void, SidecarFailure> start(const AppHandle& app, SidecarState& state) {
  ignore_sigpipe();
  auto& inner = state.inner();
  std::lock_guard slot(inner.process_mutex);
  if (inner.closing) {
    return Err{internal_failure("宿主正在退出")};
  }

  if (inner.process) {
    switch (try_reap(inner.process->pid)) {
      case ChildState::kRunning:
        return {};
      case ChildState::kEnded:
        inner.process.reset();  // already reaped by the question
        break;
      case ChildState::kUnknown:
        retire_process_locked(inner);
        break;
    }
  }

  // The entry script, found once per host process.
  std::optional<fs::path> entry;
  {
    std::lock_guard cache(inner.entry_mutex);
    entry = inner.entry;
  }
  if (!entry) {
    fs::path path;
    if (auto configured = env_text("VARNEL_SIDECAR_ENTRY")) {
      path = *configured;
    } else {
      auto resources =
          app.settings.resource_dir
              ? app.settings.resource_dir()
              : Result<fs::path, std::string>(Err{std::string("no resource directory")});
      if (!resources) {
        return Err{host_error("无法定位打包的 sidecar 脚本", resources.error())};
      }
      path = resources.value() / "sidecar" / "index.mjs";
    }
    std::error_code ec;
    if (auto metadata = fs::status(path, ec); ec || metadata.type() == fs::file_type::not_found) {
      return Err{host_error("sidecar 脚本不存在：" + path.string() +
                            "（请先运行 pnpm --filter @varnel/ai-runtime build）")};
    }
    if (auto canonical = fs::canonical(path, ec); !ec) {
      path = canonical;
    }
    std::lock_guard cache(inner.entry_mutex);
    inner.entry = path;
    entry = path;
  }

  // The Node executable, looked for on every start.
  std::string node;
  NodeSource source = NodeSource::kBundled;
  std::optional<std::string> override_node;
  if (auto value = env_text("VARNEL_SIDECAR_NODE")) {
    if (auto candidate = trimmed(*value); !candidate.empty()) {
      override_node = candidate;
    }
  }
  if (override_node) {
    node = *override_node;
    source = NodeSource::kOverride;
    std::error_code ec;
    if (is_absolute_text(node) && !fs::is_regular_file(node, ec)) {
      return Err{host_error("VARNEL_SIDECAR_NODE 指向的文件不存在：" + node)};
    }
  } else {
    auto resources = app.settings.resource_dir
                         ? app.settings.resource_dir()
                         : Result<fs::path, std::string>(Err{std::string("no resource directory")});
    std::error_code ec;
    if (!resources || !fs::is_regular_file(resources.value() / "node-runtime" / "node", ec)) {
      return Err{host_error(
          "应用内缺少 Node 运行时（node-runtime/node）。安装包可能不完整，请重新安装。")};
    }
    node = (resources.value() / "node-runtime" / "node").string();
  }

  // The version probe; a failed probe only leaves the version unknown, but an executable that
  // does not even answer it in time would hang every start, so that one is refused.
  std::optional<std::string> version;
  SpawnSpec probe_spec;
  probe_spec.program = node;
  probe_spec.args = {"--version"};
  if (auto probe = run_captured(probe_spec, app.settings.version_probe_limit); probe) {
    const auto& run = probe.value();
    if (run.timed_out) {
      const auto seconds = (app.settings.version_probe_limit.count() + 999) / 1000;
      return Err{host_error("Node 运行时在 " + std::to_string(seconds) + " 秒内没有回应版本查询（" +
                            node + "，" + std::string(label(source)) + "）")};
    }
    if (run.status.success() && is_valid_utf8(run.output)) {
      if (auto text = trimmed(run.output); !text.empty() && text.front() == 'v') {
        version = text;
      }
    }
  }

  SpawnSpec spec;
  spec.program = node;
  spec.args = {entry->string()};
  spec.working_directory = entry->has_parent_path() ? entry->parent_path() : *entry;
  spec.environment =
      environment_without({"NODE_OPTIONS", "NODE_PATH", "NODE_TLS_REJECT_UNAUTHORIZED",
                           "NODE_REPL_EXTERNAL_MODULE", "VARNEL_PI_CONFIG_DIR"});
  if (auto config = pi_config_dir(app)) {
    spec.environment->push_back("VARNEL_PI_CONFIG_DIR=" + config->string());
  } else if (auto inherited = std::getenv("VARNEL_PI_CONFIG_DIR")) {
    spec.environment->push_back(std::string("VARNEL_PI_CONFIG_DIR=") + inherited);
  }
  auto spawned = spawn_child(spec);
  if (!spawned) {
    return Err{host_error("无法启动本地 AI 运行时（" + node + "，" + std::string(label(source)) +
                          "）：" + spawned.error())};
  }
  SpawnedChild& child = spawned.value();
  if (!child.stdin_fd) {
    child.stdout_fd.reset();
    child.stderr_fd.reset();
    kill_child(child.pid);
    wait_child(child.pid);
    return Err{internal_failure("sidecar 标准输入不可用")};
  }

  const std::uint64_t generation = ++inner.generations;
  try {
    auto shared = state.share();
    std::thread([ticket = ReaderTicket(shared), shared, events = app.events,
                 pipe = std::move(child.stdout_fd), generation,
                 grace = app.settings.exit_grace]() mutable {
      read_stdout(shared, events, std::move(pipe), generation, grace);
    }).detach();
    std::thread([ticket = ReaderTicket(shared), events = app.events,
                 pipe = std::move(child.stderr_fd)]() mutable {
      read_stderr(std::move(events), std::move(pipe));
    }).detach();
  } catch (const std::system_error&) {
    kill_child(child.pid);
    wait_child(child.pid);
    return Err{internal_failure("无法启动 sidecar 读取线程")};
  }

  inner.process = SidecarProcess{
      *entry, node, source, version, child.pid, std::move(child.stdin_fd), generation};
  return {};
}

namespace {

// Ends every waiting request and kills the child and any retired ones still alive.
void stop_children(SidecarState& state) {
  auto& inner = state.inner();
  {
    std::unordered_map<std::string, ReplySender> ended;
    {
      std::lock_guard pending(inner.pending_mutex);
      ended.swap(inner.pending);
    }
    // The senders drop here, outside the lock: every waiting request ends at once.
  }
  {
    std::lock_guard slot(inner.process_mutex);
    if (inner.process) {
      SidecarProcess child = std::move(*inner.process);
      inner.process.reset();
      kill_child(child.pid);
      wait_child(child.pid);
    }
  }
  // Children that left the slot but still live are not left behind either; their readers reap
  // them. None of these has been reaped yet, so the ids cannot have been reused.
  std::lock_guard retiring(inner.retiring_mutex);
  for (const auto& [generation, pid] : inner.retiring) {
    kill_child(pid);
  }
}

}  // namespace

void shutdown(SidecarState& state) {
  state.inner().closing = true;
  stop_children(state);
}

HostStatus host_status(const AppHandle& app, SidecarState& state) {
  auto& inner = state.inner();
  HostStatus status;
  if (auto config = pi_config_dir(app)) {
    status.pi_config_dir = config->string();
  }
  std::optional<std::string> cached;
  {
    std::lock_guard cache(inner.entry_mutex);
    if (inner.entry) {
      cached = inner.entry->string();
    }
  }
  std::lock_guard slot(inner.process_mutex);
  if (!inner.process) {
    status.entry = cached;
    return status;
  }
  const auto& child = *inner.process;
  status.running = true;
  status.pid = static_cast<long>(child.pid);
  status.node = child.node;
  status.node_source = std::string(to_text(child.node_source));
  status.node_version = child.node_version;
  status.entry = child.entry.string();
  return status;
}

HostStatus ai_restart(const AppHandle& app, SidecarState& state) {
  stop_children(state);  // the next request starts a new child
  return host_status(app, state);
}

Result<void, std::string> ai_open_data_folder(const AppHandle& app, const std::string& kind) {
  auto config = pi_config_dir(app);
  if (!config) {
    return Err{std::string("无法定位本地数据目录")};
  }
  fs::path folder;
  if (kind == "config") {
    folder = *config;
  } else if (kind == "session") {
    folder = *config / "sessions";
  } else {
    return Err{"未知的数据目录：" + kind};
  }
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    return Err{"无法创建目录 " + folder.string() + "：" + ec.message()};
  }
  const std::string& opener = app.settings.folder_opener;
  SpawnSpec open_spec;
  open_spec.program = opener;
  open_spec.args = {folder.string()};
  auto run = run_to_end(open_spec);
  if (!run) {
    return Err{"无法打开 " + folder.string() + "：" + run.error()};
  }
  if (!run.value().success()) {
    return Err{"打开 " + folder.string() + " 失败（" + opener + " 返回 " + run.value().describe() +
               "）"};
  }
  return {};
}

}  // namespace varnel::sidecar
