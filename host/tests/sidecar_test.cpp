// The supervisor against the fake runtime: discovery and its failures, the child's surroundings,
// host status, restart, crashes, lingering children and the data-folder command.
#include <stdlib.h>

#include <fstream>
#include <thread>

#include "sidecar/data_folders.h"
#include "sidecar_fixture.h"

namespace varnel::testing {
namespace {

using nlohmann::json;
using sidecar::SidecarFailure;

class Supervisor : public SidecarTest {};

TEST_F(Supervisor, ReportsIdleStatusBeforeTheFirstCallAndTheBundledChildAfterIt) {
  auto idle = sidecar::to_json(sidecar::host_status(app_, state_));
  // These keys keep a fixed order that is not alphabetical, and the text comparison checks it.
  // Before the first call only the config folder is known, because it follows from the settings.
  EXPECT_EQ(idle.dump(),
            R"({"running":false,"pid":null,"node":null,"node_source":null,"node_version":null,)"
            R"("entry":null,"pi_config_dir":")" +
                (data_ / "pi").string() + R"("})");
  EXPECT_FALSE(fs::exists(data_ / "pi")) << "computing the folder creates nothing";

  auto answer = call("hello");
  ASSERT_TRUE(answer.ok()) << answer.error().message;
  auto status = sidecar::host_status(app_, state_);
  EXPECT_TRUE(status.running);
  // The child reports its own pid, so equality shows that the host tracks the runtime process
  // itself and not a wrapper around it.
  EXPECT_EQ(status.pid, answer.value()["pid"].get<long>());
  EXPECT_EQ(status.node, (resources_ / "node-runtime" / "node").string());
  EXPECT_EQ(status.node_source, "bundled");
  EXPECT_EQ(status.node_version, "v20.99.0");
  EXPECT_EQ(status.entry, fs::canonical(resources_ / "sidecar" / "index.mjs").string());
}

TEST_F(Supervisor, GivesTheChildACleanedEnvironmentAndTheEntryFolder) {
  ::setenv("NODE_OPTIONS", "--inspect", 1);
  ::setenv("NODE_PATH", "/tmp", 1);
  ::setenv("NODE_TLS_REJECT_UNAUTHORIZED", "0", 1);
  ::setenv("NODE_REPL_EXTERNAL_MODULE", "x", 1);
  ::setenv("VARNEL_TEST_KEEP", "kept", 1);
  ::setenv("VARNEL_PI_CONFIG_DIR", "  /tmp/varnel-pi  ", 1);
  // The first call starts the child, so the variables must be set around this call. They are
  // cleared before the first assertion, which may return early and would leave them to later
  // tests.
  auto answer = call("env");
  for (const char* name : {"NODE_OPTIONS", "NODE_PATH", "NODE_TLS_REJECT_UNAUTHORIZED",
                           "NODE_REPL_EXTERNAL_MODULE", "VARNEL_PI_CONFIG_DIR"}) {
    ::unsetenv(name);
  }
  ::unsetenv("VARNEL_TEST_KEEP");
  ASSERT_TRUE(answer.ok()) << answer.error().message;
  const json& env = answer.value()["env"];
  // A null stands for a variable that the child does not have.
  EXPECT_TRUE(env["NODE_OPTIONS"].is_null());
  EXPECT_TRUE(env["NODE_PATH"].is_null());
  EXPECT_TRUE(env["NODE_TLS_REJECT_UNAUTHORIZED"].is_null());
  EXPECT_TRUE(env["NODE_REPL_EXTERNAL_MODULE"].is_null());
  // Cleaning removes particular variables and does not start from an empty environment.
  EXPECT_EQ(env["VARNEL_TEST_KEEP"], "kept");
  // The surrounding spaces are trimmed before the value is handed on.
  EXPECT_EQ(env["VARNEL_PI_CONFIG_DIR"], "/tmp/varnel-pi");
  const auto scripts = fs::canonical(resources_ / "sidecar");
  EXPECT_EQ(answer.value()["cwd"], scripts.string());
  EXPECT_EQ(answer.value()["entry"], (scripts / "index.mjs").string());
}

TEST_F(Supervisor, StartFailuresNameTheirCauseAndLeaveTheSlotEmpty) {
  struct Case {
    const char* name;
    // Runs after SetUp, so it changes one thing in an otherwise working installation.
    std::function<void()> arrange;
    SidecarFailure expected;
  };
  // Built from the first root_, before the loop makes new ones. The file only has to be absent,
  // and the message must quote this path exactly.
  const std::string missing_entry = (root_ / "nowhere" / "index.mjs").string();
  // The two bad overrides fail at different points. The path /no/such/node is reported as a
  // missing file, trimmed of its spaces, while the bare name gets the system's error from the
  // attempt to start it.
  const Case cases[] = {
      {"resource directory not found",
       [&] {
         app_.settings.resource_dir = []() -> Result<fs::path, std::string> {
           return Err{std::string("no resources here")};
         };
       },
       {"host_error", "无法定位打包的 sidecar 脚本", "no resources here"}},
      {"entry script missing",
       [&] { ::setenv("VARNEL_SIDECAR_ENTRY", missing_entry.c_str(), 1); },
       {"host_error",
        "sidecar 脚本不存在：" + missing_entry +
            "（请先运行 pnpm --filter @varnel/ai-runtime build）",
        std::nullopt}},
      {"override names no file",
       [&] { ::setenv("VARNEL_SIDECAR_NODE", " /no/such/node ", 1); },
       {"host_error", "VARNEL_SIDECAR_NODE 指向的文件不存在：/no/such/node", std::nullopt}},
      {"no shipped node",
       [&] { fs::remove(resources_ / "node-runtime" / "node"); },
       {"host_error", "应用内缺少 Node 运行时（node-runtime/node）。安装包可能不完整，请重新安装。",
        std::nullopt}},
      {"bare override not on the search path",
       [&] { ::setenv("VARNEL_SIDECAR_NODE", "varnel-no-such-node", 1); },
       {"host_error",
        "无法启动本地 AI 运行时（varnel-no-such-node，环境变量）：No such file or directory",
        std::nullopt}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Rebuilds everything for each row: a new state without a cached entry, the variables cleared
    // and the settings restored. Without this, one row's broken setup would show up in the next.
    TearDown();
    SetUp();
    c.arrange();
    auto answer = call("hello");
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error(), c.expected);
    EXPECT_FALSE(sidecar::host_status(app_, state_).running);
    EXPECT_EQ(state_.requests_issued(), 0u) << "no id is taken before the start";
  }
}

TEST_F(Supervisor, GivesUpOnAnOverrideThatNeverAnswersItsVersionProbe) {
  // The first override stays silent and the second writes without end, so the limit must cover the
  // whole probe and not just the wait for some output.
  const std::pair<const char*, const char*> cases[] = {
      {"sleeps", "sleep 60"},
      {"never stops talking", "exec yes v20.0.0"},
  };
  for (const auto& [name, body] : cases) {
    SCOPED_TRACE(name);
    const fs::path slow = root_ / "slow-node";
    const fs::path pid_file = root_ / "slow-node.pid";
    // The script records its own pid first. In the second case exec keeps that pid, so the file
    // names the process that does the talking.
    write_file(slow, "#!/bin/sh\necho $$ > '" + pid_file.string() + "'\n" + body + "\n");
    fs::permissions(slow, fs::perms::owner_all);
    ::setenv("VARNEL_SIDECAR_NODE", slow.c_str(), 1);
    // The limit also appears in the message below, as whole seconds.
    app_.settings.version_probe_limit = 1s;

    auto answer = call("hello");
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error(), (SidecarFailure{"host_error",
                                              "Node 运行时在 1 秒内没有回应版本查询（" +
                                                  slow.string() + "，环境变量）",
                                              std::nullopt}));
    EXPECT_FALSE(sidecar::host_status(app_, state_).running);
    long probe_pid = 0;
    std::ifstream(pid_file) >> probe_pid;
    // The pid stays 0 when the script never ran. Signalling pid 0 would address the test's own
    // process group, so the check below needs a real pid.
    ASSERT_GT(probe_pid, 0);
    EXPECT_FALSE(process_exists(probe_pid)) << "the probe is killed and reaped";
  }
}

TEST_F(Supervisor, RetriesDiscoveryUntilTheEntryScriptExistsThenKeepsIt) {
  const fs::path entry = root_ / "later" / "index.mjs";
  ::setenv("VARNEL_SIDECAR_ENTRY", entry.c_str(), 1);
  // This failure must not be remembered, or creating the script would not help the next call.
  EXPECT_FALSE(call("hello").ok());
  fs::create_directories(entry.parent_path());
  write_file(entry, "// now built\n");
  ASSERT_TRUE(call("hello").ok());
  ::setenv("VARNEL_SIDECAR_ENTRY", "/elsewhere/index.mjs", 1);
  // The restart ends the child, so the next call has to launch again. The variable now names a
  // missing file, and a fresh lookup would fail, so success shows that the cached entry is used.
  sidecar::ai_restart(app_, state_);
  ASSERT_TRUE(call("hello").ok()) << "the cached entry outlives a restart and the variable";
  ::unsetenv("VARNEL_SIDECAR_ENTRY");
  EXPECT_EQ(sidecar::host_status(app_, state_).entry, fs::canonical(entry).string());
}

TEST_F(Supervisor, NodeOverridesAndVersionProbe) {
  struct Case {
    const char* node;
    // A null here or in version_status means that the variable is unset for the row.
    const char* version_output;
    const char* version_status;
    std::string expected_node;
    std::string expected_source;
    std::optional<std::string> expected_version;
  };
  // A blank override counts as none and gives the bundled Node. For real overrides the version is
  // optional: "20.1.0" lacks the leading v and "v21.0.0" comes with status 1, so both are reported
  // without a version, while "  v22.3.1  " is trimmed and accepted.
  const Case cases[] = {
      {"   ", nullptr, nullptr, (resources_ / "node-runtime" / "node").string(), "bundled",
       "v20.99.0"},
      {VARNEL_FAKE_NODE, "20.1.0", nullptr, VARNEL_FAKE_NODE, "override", std::nullopt},
      {VARNEL_FAKE_NODE, "v21.0.0", "1", VARNEL_FAKE_NODE, "override", std::nullopt},
      {VARNEL_FAKE_NODE, "  v22.3.1  ", nullptr, VARNEL_FAKE_NODE, "override", "v22.3.1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.node);
    ::setenv("VARNEL_SIDECAR_NODE", c.node, 1);
    // setenv needs a string, so a null clears the variable instead; this also removes the previous
    // row's value.
    c.version_output ? ::setenv("FAKE_NODE_VERSION", c.version_output, 1)
                     : ::unsetenv("FAKE_NODE_VERSION");
    c.version_status ? ::setenv("FAKE_NODE_VERSION_STATUS", c.version_status, 1)
                     : ::unsetenv("FAKE_NODE_VERSION_STATUS");
    // The call succeeds even in the rows whose version is not accepted.
    ASSERT_TRUE(call("hello").ok());
    auto status = sidecar::host_status(app_, state_);
    EXPECT_EQ(status.node, c.expected_node);
    EXPECT_EQ(status.node_source, c.expected_source);
    EXPECT_EQ(status.node_version, c.expected_version);
    // A running child would be reused by the next row, and its new variables would have no effect.
    sidecar::ai_restart(app_, state_);
  }
}

TEST_F(Supervisor, ConcurrentFirstCallsShareOneChild) {
  std::vector<std::thread> callers;
  // The vector gets its full size before the threads start and each writes only its own element,
  // so no lock is needed. A failed call leaves its -1.
  std::vector<long> pids(6, -1);
  for (std::size_t i = 0; i < pids.size(); ++i) {
    // The index is captured by value because the loop changes it while the threads run.
    callers.emplace_back([&, i] {
      if (auto answer = call("hello"); answer.ok()) {
        pids[i] = answer.value()["pid"].get<long>();
      }
    });
  }
  for (auto& caller : callers) {
    caller.join();
  }
  for (long pid : pids) {
    EXPECT_EQ(pid, pids[0]);
  }
  // If all six calls failed, the values would be equal too, at -1; this rules that out.
  EXPECT_NE(pids[0], -1);
}

TEST_F(Supervisor, RestartEndsWaitingCallsAtOnceAndIdsContinue) {
  app_.settings.response_timeout = 60s;  // the restart, not the limit, must end the waits
  ASSERT_TRUE(call("hello").ok());       // req-0
  const long first_pid = *sidecar::host_status(app_, state_).pid;
  std::vector<Result<json, SidecarFailure>> answers;
  std::mutex answers_mutex;
  std::vector<std::thread> waiting;
  waiting.reserve(2);
  const auto started = std::chrono::steady_clock::now();
  for (int i = 0; i < 2; ++i) {
    waiting.emplace_back([&] {
      auto answer = call("later");
      // Taken after the call returns. Holding it during the call would let only one request wait
      // at a time.
      std::lock_guard lock(answers_mutex);
      answers.push_back(std::move(answer));
    });
  }
  // Both request lines have reached the runtime (not merely the pending table).
  ASSERT_TRUE(eventually([&] {
    // Each poll is a request of its own and uses up an id, so the number of ids issued by the end
    // varies.
    auto held = call("held");
    return held.ok() && held.value() == 2;
  }));

  auto status = sidecar::ai_restart(app_, state_);
  for (auto& thread : waiting) {
    thread.join();
  }
  // Half of the 60 s response limit, so passing shows that the restart ended the waits and not the
  // timeout.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
  EXPECT_FALSE(status.running);
  EXPECT_FALSE(status.pid.has_value());
  ASSERT_EQ(answers.size(), 2u);
  for (const auto& answer : answers) {
    ASSERT_FALSE(answer.ok());
    // A call cut off by a restart gets the same error as one that timed out.
    EXPECT_EQ(answer.error(),
              (SidecarFailure{"host_error", "sidecar 无响应（超时）", std::nullopt}));
  }
  EXPECT_TRUE(sink_->wait_for("ai://exit", 1));
  EXPECT_FALSE(process_exists(first_pid)) << "killed and reaped";
  EXPECT_FALSE(sidecar::ai_restart(app_, state_).running) << "a second restart finds nothing";

  const auto issued = state_.requests_issued();
  // One hello, two waiting calls and at least one poll make four.
  EXPECT_GE(issued, 4u);
  auto next = call("echo");
  ASSERT_TRUE(next.ok());
  // Ids count from zero, so the number issued is also the next id: after req-0 to req-3, issued is
  // 4 and the next request is req-4.
  EXPECT_EQ(json::parse(next.value()["line"].get<std::string>())["id"],
            "req-" + std::to_string(issued))
      << "the count goes on after a restart";
  EXPECT_NE(next.value()["pid"].get<long>(), first_pid);
}

TEST_F(Supervisor, ACrashEmitsExitReapsTheChildAndTheNextCallStartsAnother) {
  auto first = call("hello");
  ASSERT_TRUE(first.ok());
  const long pid = first.value()["pid"].get<long>();
  // The crash does not end the waiting call early, so the limit decides how long it takes and the
  // error is the timeout one.
  app_.settings.response_timeout = 300ms;  // the crashed call waits this long
  auto crashed = call("exit", {{"code", 7}});
  ASSERT_FALSE(crashed.ok());
  EXPECT_EQ(crashed.error().message, "sidecar 无响应（超时）");
  ASSERT_TRUE(sink_->wait_for("ai://exit", 1));
  EXPECT_EQ(sink_->named("ai://exit")[0].payload.dump(), R"({"reason":"stdout_closed"})");
  // Polled, because the crash is noticed in the background and not by a call that this test waits
  // for.
  EXPECT_TRUE(eventually([&] { return !sidecar::host_status(app_, state_).running; }));
  EXPECT_FALSE(process_exists(pid));
  app_.settings.response_timeout = 20s;
  auto again = call("hello");
  ASSERT_TRUE(again.ok());
  EXPECT_NE(again.value()["pid"].get<long>(), pid);
}

TEST_F(Supervisor, AChildThatClosesItsOutputButLingersNeitherBlocksNorOutlivesTheHost) {
  auto closing = call("close_stdout");
  ASSERT_TRUE(closing.ok());
  const long lingering = closing.value()["pid"].get<long>();
  // The slot is free at once although the old child still runs.
  ASSERT_TRUE(eventually([&] { return !sidecar::host_status(app_, state_).running; }));
  auto next = call("hello");
  ASSERT_TRUE(next.ok());
  EXPECT_NE(next.value()["pid"].get<long>(), lingering);
  // After the grace period it is killed and reaped, and only then does ai://exit follow.
  ASSERT_TRUE(sink_->wait_for("ai://exit", 1));
  EXPECT_FALSE(process_exists(lingering));
  // The exit event belongs to the old child. Its cleanup must not touch the slot, which the new
  // child holds by now.
  EXPECT_TRUE(sidecar::host_status(app_, state_).running) << "the newer child stays";
}

TEST_F(Supervisor, AClosedInputFailsTheWriteAndTheNextCallStartsAnotherChild) {
  auto closing = call("close_stdin");
  ASSERT_TRUE(closing.ok());
  const long old_pid = closing.value()["pid"].get<long>();
  // The child answers around the time it closes its input. Without the pause the next write could
  // still go into an open pipe and succeed.
  std::this_thread::sleep_for(50ms);
  auto failed = call("hello");
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().code, "host_error");
  EXPECT_EQ(failed.error().message, "sidecar 输入管道已关闭");
  // The system's text for a write to a pipe that nobody reads any more.
  EXPECT_EQ(failed.error().detail, "Broken pipe");
  // The failed write takes its entry out of the pending table again, so no caller is left waiting.
  EXPECT_EQ(pending_count(), 0u);
  // The failed write also gave up the old child, so this call starts a new one while the old
  // process may still be running.
  auto next = call("hello");
  ASSERT_TRUE(next.ok());
  EXPECT_NE(next.value()["pid"].get<long>(), old_pid);
  sidecar::shutdown(state_);
  EXPECT_TRUE(eventually([&] { return !process_exists(old_pid); }))
      << "the dropped child is not left behind at exit";
}

TEST_F(Supervisor, ShutdownKillsAndReapsTheChild) {
  auto answer = call("hello");
  ASSERT_TRUE(answer.ok());
  sidecar::shutdown(state_);
  // Checked without polling: shutdown must return only after the child has been reaped.
  EXPECT_FALSE(process_exists(answer.value()["pid"].get<long>()));
  EXPECT_TRUE(sink_->wait_for("ai://exit", 1));

  // A request the page sends while the window closes neither starts a new child nor waits.
  auto late = call("hello");
  // The closed state refuses the request at once, with its own message instead of the timeout one.
  ASSERT_FALSE(late.ok());
  EXPECT_EQ(late.error().message, "宿主正在退出");
  EXPECT_FALSE(sidecar::host_status(app_, state_).running);
  EXPECT_EQ(pending_count(), 0u);
}

TEST_F(Supervisor, OpenDataFolderCreatesTheFolderAndRunsTheOpener) {
  const fs::path record = root_ / "opened.txt";
  const fs::path opener = root_ / "opener.sh";
  // printf '%s' writes the argument without a newline, so the file can be compared with the path
  // exactly.
  write_file(opener, "#!/bin/sh\nprintf '%s' \"$1\" > '" + record.string() + "'\n");
  fs::permissions(opener, fs::perms::owner_all);
  app_.settings.folder_opener = opener.string();
  const fs::path config = data_ / "pi";

  // The kind is "session" while the folder is called sessions.
  ASSERT_TRUE(sidecar::ai_open_data_folder(app_, "session").ok());
  EXPECT_TRUE(fs::is_directory(config / "sessions"));
  // The file is read right after the call, so the call must wait for the opener to finish.
  std::ifstream opened(record);
  std::string argument((std::istreambuf_iterator<char>(opened)), {});
  EXPECT_EQ(argument, (config / "sessions").string());
  EXPECT_TRUE(sidecar::ai_open_data_folder(app_, "config").ok());

  struct Case {
    std::string kind;
    std::string opener;
    std::string expected;
  };
  // The folder's name is not a valid kind, so "sessions" is refused even with a working opener. An
  // opener that runs and fails is reported by its exit status, one that cannot be started by the
  // system's error.
  const Case cases[] = {
      {"sessions", "true", "未知的数据目录：sessions"},
      {"config", "false", "打开 " + config.string() + " 失败（false 返回 exit status: 1）"},
      {"config", "varnel-no-such-opener",
       "无法打开 " + config.string() + "：No such file or directory"},
  };
  for (const auto& c : cases) {
    app_.settings.folder_opener = c.opener;
    auto result = sidecar::ai_open_data_folder(app_, c.kind);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), c.expected);
  }

  // With no data folder and VARNEL_PI_CONFIG_DIR unset by SetUp, there is nothing to derive the
  // config folder from.
  app_.settings.data_dir = [] { return std::optional<fs::path>(); };
  auto nowhere = sidecar::ai_open_data_folder(app_, "config");
  ASSERT_FALSE(nowhere.ok());
  EXPECT_EQ(nowhere.error(), "无法定位本地数据目录");

  // record is a regular file by now, written by the opener above, so no folder can be created
  // below it.
  app_.settings.data_dir = [&] { return std::optional<fs::path>(record / "blocked"); };
  // The last row left an opener that does not exist. With one that succeeds, the error below can
  // only come from creating the folder.
  app_.settings.folder_opener = "true";
  auto blocked = sidecar::ai_open_data_folder(app_, "config");
  ASSERT_FALSE(blocked.ok());
  EXPECT_EQ(blocked.error(),
            "无法创建目录 " + (record / "blocked" / "pi").string() + "：Not a directory");
}

}  // namespace
}  // namespace varnel::testing
