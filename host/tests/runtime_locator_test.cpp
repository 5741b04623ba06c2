// The runtime locator: the entry script and the launch plan, read without starting anything.
#include <stdlib.h>

#include <algorithm>

#include "sidecar/runtime_locator.h"
#include "sidecar_fixture.h"

namespace varnel::testing {
namespace {

class RuntimeLocator : public SidecarTest {};

// Matches a whole "NAME=value" entry, so a right name with another value does not count.
bool has_entry(const std::vector<std::string>& environment, const std::string& entry) {
  return std::ranges::find(environment, entry) != environment.end();
}

// The added "=" keeps a longer name from matching: NODE_OPTIONS does not match "NODE_OPTIONS_X=1".
// The value plays no part, so even an empty one is found.
bool names_variable(const std::vector<std::string>& environment, const std::string& name) {
  return std::ranges::any_of(
      environment, [&](const std::string& entry) { return entry.starts_with(name + "="); });
}

TEST_F(RuntimeLocator, PlansTheBundledNodeOnTheEntryInItsFolderWithACleanedEnvironment) {
  ::setenv("NODE_OPTIONS", "--inspect", 1);
  auto entry = sidecar::locate_entry(app_.settings);
  // NODE_OPTIONS is set while the plan is made, so its absence below shows that planning removed
  // it. The plan holds its own list of entries and can be checked after the variable is unset.
  auto plan = sidecar::plan_launch(app_.settings, entry.value());
  ::unsetenv("NODE_OPTIONS");
  ASSERT_TRUE(entry.ok());
  ASSERT_TRUE(plan.ok()) << plan.error().message;

  // The entry comes back with symbolic links resolved, and the temporary folder may lie behind
  // one, so the expected path is resolved too. The node path is compared as the settings give it.
  const auto scripts = fs::canonical(resources_ / "sidecar");
  const auto node = (resources_ / "node-runtime" / "node").string();
  EXPECT_EQ(entry.value(), scripts / "index.mjs");
  EXPECT_EQ(plan.value().node, node);
  EXPECT_EQ(plan.value().node_source, sidecar::NodeSource::kBundled);
  EXPECT_EQ(plan.value().spawn.program, node);
  EXPECT_EQ(plan.value().spawn.args, std::vector<std::string>{(scripts / "index.mjs").string()});
  EXPECT_EQ(plan.value().spawn.working_directory, scripts);
  ASSERT_TRUE(plan.value().spawn.environment.has_value());
  const auto& environment = *plan.value().spawn.environment;
  EXPECT_FALSE(names_variable(environment, "NODE_OPTIONS"));
  // SetUp unsets VARNEL_PI_CONFIG_DIR, so the value here is derived from the data folder.
  EXPECT_TRUE(has_entry(environment, "VARNEL_PI_CONFIG_DIR=" + (data_ / "pi").string()));
}

TEST_F(RuntimeLocator, ReadsAnOverridePlanWithoutRunningTheOverride) {
  const fs::path marker = root_ / "ran";
  const fs::path node = root_ / "node-that-records";
  // Running this script in any way, a version query included, would leave the marker file behind.
  write_file(node, "#!/bin/sh\ntouch '" + marker.string() + "'\n");
  // The script must be executable, or the missing marker would prove nothing.
  fs::permissions(node, fs::perms::owner_all);
  ::setenv("VARNEL_SIDECAR_NODE", ("  " + node.string() + "  ").c_str(), 1);
  ::setenv("VARNEL_SIDECAR_ENTRY", (resources_ / "sidecar" / "index.mjs").c_str(), 1);
  auto entry = sidecar::locate_entry(app_.settings);
  auto plan = sidecar::plan_launch(app_.settings, entry.value());
  ::unsetenv("VARNEL_SIDECAR_NODE");
  ::unsetenv("VARNEL_SIDECAR_ENTRY");

  ASSERT_TRUE(plan.ok()) << plan.error().message;
  // The variable was set with two spaces on each side; the plan holds the trimmed path.
  EXPECT_EQ(plan.value().node, node.string());
  EXPECT_EQ(plan.value().node_source, sidecar::NodeSource::kOverride);
  EXPECT_EQ(plan.value().spawn.program, node.string());
  EXPECT_FALSE(fs::exists(marker)) << "planning runs nothing";
  // Neither planning call is handed state_, so the supervisor still has no child.
  EXPECT_FALSE(sidecar::host_status(app_, state_).running);
}

}  // namespace
}  // namespace varnel::testing
