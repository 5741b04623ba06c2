/*
 * Finds the script and the Node executable, turns them into a spawn specification and asks that
 * executable for its version. An environment override is looked at first, and the resource folder
 * is asked for only when there is none. The canonical script path from locate_entry goes into
 * plan_launch, whose plan then feeds both the version probe and the real spawn. Failures come back
 * as values with a message for the user.
 */
#include "sidecar/runtime_locator.h"

#include <cstdlib>
#include <system_error>

#include "sidecar/data_folders.h"
#include "sidecar/line_framing.h"
#include "sidecar/text.h"

namespace varnel::sidecar {

namespace fs = std::filesystem;

namespace {

bool is_absolute_text(const std::string& path) { return !path.empty() && path.front() == '/'; }

Result<fs::path, std::string> resources_of(const SidecarSettings& settings) {
  // Calling an empty std::function would throw, so an unset lookup becomes an ordinary error.
  if (!settings.resource_dir) {
    return Err{std::string("no resource directory")};
  }
  return settings.resource_dir();
}

// The override's value, trimmed, when it names anything.
std::optional<std::string> node_override() {
  if (auto value = env_text("VARNEL_SIDECAR_NODE")) {
    if (auto candidate = trim_line(*value); !candidate.empty()) {
      return std::string(candidate);
    }
  }
  return std::nullopt;
}

}  // namespace

Result<fs::path, std::string> default_resource_dir() {
  std::error_code ec;
  // The link names the running executable. For /opt/x/bin/host the candidates are
  // /opt/x/bin/resources, then /opt/x/share/varnel.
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

Result<fs::path, SidecarFailure> locate_entry(const SidecarSettings& settings) {
  fs::path path;
  if (auto configured = env_text("VARNEL_SIDECAR_ENTRY")) {
    path = *configured;
  } else {
    auto resources = resources_of(settings);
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
  // An absolute path matters because the child starts in the script's folder: a relative
  // a/index.mjs would be looked up there as a/a/index.mjs. If resolving fails, the path stays as
  // given.
  if (auto canonical = fs::canonical(path, ec); !ec) {
    path = canonical;
  }
  return path;
}

Result<LaunchPlan, SidecarFailure> plan_launch(const SidecarSettings& settings,
                                               const fs::path& entry) {
  LaunchPlan plan;
  plan.entry = entry;
  if (auto override_node = node_override()) {
    plan.node = *override_node;
    plan.node_source = NodeSource::kOverride;
    std::error_code ec;
    // Only an absolute path can be judged here; a name such as "node" is resolved at the spawn,
    // which reports its own failure.
    if (is_absolute_text(plan.node) && !fs::is_regular_file(plan.node, ec)) {
      return Err{host_error("VARNEL_SIDECAR_NODE 指向的文件不存在：" + plan.node)};
    }
  } else {
    auto resources = resources_of(settings);
    std::error_code ec;
    if (!resources || !fs::is_regular_file(resources.value() / "node-runtime" / "node", ec)) {
      return Err{host_error(
          "应用内缺少 Node 运行时（node-runtime/node）。安装包可能不完整，请重新安装。")};
    }
    plan.node = (resources.value() / "node-runtime" / "node").string();
    plan.node_source = NodeSource::kBundled;
  }

  plan.spawn.program = plan.node;
  plan.spawn.args = {entry.string()};
  plan.spawn.working_directory = entry.has_parent_path() ? entry.parent_path() : entry;
  // VARNEL_PI_CONFIG_DIR is taken out as well, so that the entry added below is the only one of
  // that name. The folder from the settings wins over an inherited value.
  plan.spawn.environment =
      environment_without({"NODE_OPTIONS", "NODE_PATH", "NODE_TLS_REJECT_UNAUTHORIZED",
                           "NODE_REPL_EXTERNAL_MODULE", "VARNEL_PI_CONFIG_DIR"});
  if (auto config = pi_config_dir(settings)) {
    plan.spawn.environment->push_back("VARNEL_PI_CONFIG_DIR=" + config->string());
  } else if (auto inherited = std::getenv("VARNEL_PI_CONFIG_DIR")) {
    plan.spawn.environment->push_back(std::string("VARNEL_PI_CONFIG_DIR=") + inherited);
  }
  return plan;
}

Result<std::optional<std::string>, SidecarFailure> probe_node_version(
    const LaunchPlan& plan, std::chrono::milliseconds limit) {
  SpawnSpec probe;
  probe.program = plan.node;
  probe.args = {"--version"};
  auto run = run_captured(probe, limit);
  if (!run) {
    return std::optional<std::string>();  // the start itself reports why Node cannot run
  }
  if (run.value().timed_out) {
    // Rounded up to whole seconds, so 5000 ms reads as 5 and 200 ms as 1, not 0.
    const auto seconds = (limit.count() + 999) / 1000;
    return Err{host_error("Node 运行时在 " + std::to_string(seconds) + " 秒内没有回应版本查询（" +
                          plan.node + "，" + std::string(label(plan.node_source)) + "）")};
  }
  if (run.value().status.success() && is_valid_utf8(run.value().output)) {
    if (auto text = trim_line(run.value().output); !text.empty() && text.front() == 'v') {
      return std::optional<std::string>(text);
    }
  }
  return std::optional<std::string>();
}

}  // namespace varnel::sidecar
