#pragma once
// Where the AI runtime comes from: the entry script and the Node executable, found from the
// environment overrides or the resource folder, and the plain launch plan (command line, working
// folder, environment) that the supervisor spawns. Locating and planning start no process; only
// probe_node_version runs one.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "sidecar/failure.h"
#include "sidecar/node_source.h"
#include "sidecar/process.h"
#include "sidecar/result.h"
#include "sidecar/settings.h"

namespace varnel::sidecar {

struct LaunchPlan {
  std::filesystem::path entry;
  std::string node;
  NodeSource node_source = NodeSource::kBundled;
  // node <entry>, in the entry's folder, with an environment cleaned of Node's own switches and
  // naming Pi's configuration folder.
  SpawnSpec spawn;
};

// <folder of the executable>/resources in a build tree, <prefix>/share/varnel once installed.
Result<std::filesystem::path, std::string> default_resource_dir();

// VARNEL_SIDECAR_ENTRY, else <resources>/sidecar/index.mjs, made canonical; a failure naming the
// build command when the script does not exist.
Result<std::filesystem::path, SidecarFailure> locate_entry(const SidecarSettings& settings);

// The plan for this entry: Node from VARNEL_SIDECAR_NODE (trimmed; a bare name is looked up on
// PATH when spawned) or the bundled node-runtime/node.
Result<LaunchPlan, SidecarFailure> plan_launch(const SidecarSettings& settings,
                                               const std::filesystem::path& entry);

// Runs "node --version": the version when it answers "v…" in time, nothing when it answers
// otherwise, and a failure when it does not end within `limit` (it would hang every start).
Result<std::optional<std::string>, SidecarFailure> probe_node_version(
    const LaunchPlan& plan, std::chrono::milliseconds limit);

}  // namespace varnel::sidecar
