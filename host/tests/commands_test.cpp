// The command surface without a window: refusals, argument errors, the host commands against the
// fake runtime, and the credential store's fallback.
#include <future>

#include "app/commands.h"
#include "sidecar_fixture.h"

namespace varnel::testing {
namespace {

using nlohmann::json;

// The outcome of one command. The JSON stays as the text the command sent, so tests can check key
// order and exact spelling as well as values.
struct Answer {
  bool ok;
  std::string json;
};

// Turns a command's reply into a future's value. It only refers to the promise, which must outlive
// it, and a second reply would throw, because a promise takes one value.
class PromiseReply : public app::CommandReply {
 public:
  explicit PromiseReply(std::promise<Answer>& promise) : promise_(promise) {}
  void resolve(std::string value) override { promise_.set_value({true, std::move(value)}); }
  void reject(std::string error) override { promise_.set_value({false, std::move(error)}); }

 private:
  std::promise<Answer>& promise_;
};

// Answers on the spot and records what it was asked, so a test can tell both that a call arrived
// and that a refused one did not.
class RecordingPlatform : public app::PlatformCommands {
 public:
  void open_dialog(const app::OpenDialogOptions& options, app::ReplyPtr reply) override {
    last_dialog = options;
    reply->resolve("null");  // the user cancelled
  }
  void message_dialog(const std::string&, app::ReplyPtr reply) override { reply->resolve("null"); }
  void confirm_dialog(const std::string&, app::ReplyPtr reply) override { reply->resolve("false"); }
  Result<void, std::string> open_address(const std::string& url) override {
    opened.push_back(url);
    return {};
  }
  std::string download_folder() override { return "/home/teacher/下载"; }
  Result<void, std::string> open_download_folder() override {
    // Goes into the same list as opened addresses, so a test looks at the last entry.
    opened.push_back(download_folder());
    return {};
  }
  Result<void, std::string> set_theme(bool is_dark) override {
    dark = is_dark;
    return {};
  }
  std::optional<app::OpenDialogOptions> last_dialog;
  std::vector<std::string> opened;
  // Empty until a theme is set, which keeps "never called" apart from "set to light".
  std::optional<bool> dark;
};

// An in-memory secret service. When unavailable, each call returns an error, which is different
// from a successful lookup that finds no value.
class FakeSecrets : public app::SecretBackend {
 public:
  explicit FakeSecrets(bool available) : available_(available) {}
  Result<std::optional<std::string>, std::string> lookup(const std::string& key) override {
    if (!available_) return Err{std::string("no secret service")};
    auto it = stored_->find(key);
    return it == stored_->end() ? std::optional<std::string>() : std::optional(it->second);
  }
  Result<void, std::string> store(const std::string& key, const std::string& value) override {
    if (!available_) return Err{std::string("no secret service")};
    (*stored_)[key] = value;
    return {};
  }
  Result<void, std::string> clear(const std::string& key) override {
    if (!available_) return Err{std::string("no secret service")};
    stored_->erase(key);
    return {};
  }
  // Shared so that the fixture can still inspect and change the entries after the backend has been
  // moved into the credential store.
  std::shared_ptr<std::map<std::string, std::string>> stored_ =
      std::make_shared<std::map<std::string, std::string>>();

 private:
  bool available_;
};

// Builds a dispatcher over the sidecar fixture, the recording platform and the fake secrets.
// Members are destroyed in reverse order, so the dispatcher goes before the credentials, platform
// and pool it was built with.
class Commands : public SidecarTest {
 protected:
  void SetUp() override {
    SidecarTest::SetUp();
    make_dispatcher(true);
  }
  // May be called again within a test to swap the backend; entries from the earlier one are not
  // carried over. The map is taken before the backend is moved away.
  void make_dispatcher(bool secrets_available) {
    auto backend = std::make_unique<FakeSecrets>(secrets_available);
    secrets_ = backend->stored_;
    credentials_ = std::make_unique<app::CredentialStore>(std::move(backend));
    dispatcher_ =
        std::make_unique<app::CommandDispatcher>(app_, state_, pool_, platform_, *credentials_);
  }
  // Dispatches one command and blocks until it is answered, on whichever thread that happens.
  // Waiting here also keeps the local promise alive for the reply that refers to it. A command
  // that never answers hangs the test.
  Answer run(const std::string& command, const json& args = json::object()) {
    std::promise<Answer> promise;
    auto future = promise.get_future();
    dispatcher_->dispatch(command, args, std::make_unique<PromiseReply>(promise));
    return future.get();
  }

  app::TaskPool pool_;
  RecordingPlatform platform_;
  std::shared_ptr<std::map<std::string, std::string>> secrets_;
  std::unique_ptr<app::CredentialStore> credentials_;
  std::unique_ptr<app::CommandDispatcher> dispatcher_;
};

// Each case lists the words its refusal must contain: usually the command and the argument at
// fault, or the unexpected value or member itself. The cases cover unknown commands, missing
// arguments, wrong types, extra members and values outside the accepted set.
TEST_F(Commands, RefusesUnlistedNamesAndUnreadableArgumentsWithoutRunning) {
  struct Case {
    std::string command;
    json args;
    std::vector<std::string> named;
  };
  const Case cases[] = {
      {"fs_read_text_file", {{"path", "/etc/passwd"}}, {"fs_read_text_file"}},
      {"shell_execute", json::object(), {"shell_execute"}},
      {"ai_request", json::object(), {"ai_request", "method"}},
      {"ai_request", {{"method", 3}}, {"ai_request", "method"}},
      {"ai_open_data_folder", {{"kind", true}}, {"ai_open_data_folder", "kind"}},
      {"dialog_open", {{"directory", "yes"}}, {"dialog_open", "directory"}},
      {"opener_open_url", {{"url", "http://example.com"}}, {"https"}},
      {"opener_open_url", {{"url", "https://example.com"}, {"with", "/bin/sh"}}, {"with"}},
      {"window_set_theme", {{"label", "main"}, {"value", "blue"}}, {"window_set_theme", "value"}},
      {"window_set_theme", {{"label", "other"}, {"value", "dark"}}, {"other"}},
      {"credential_read", {{"key", "someone.else"}}, {"credential_read", "key"}},
      {"credential_write", {{"key", "varnel.desktop.sessionToken"}}, {"credential_write", "value"}},
      {"event_listen", {{"event", "tauri://x"}}, {"event_listen", "event"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command + " " + c.args.dump());
    auto answer = run(c.command, c.args);
    ASSERT_FALSE(answer.ok);
    // These refusals are a JSON string, not an object with a code and a message.
    const auto text = json::parse(answer.json);
    ASSERT_TRUE(text.is_string());
    for (const auto& name : c.named) {
      EXPECT_NE(text.get<std::string>().find(name), std::string::npos) << text;
    }
  }
  // Refusing must come before any effect: no request id was used, nothing was opened and the theme
  // was left alone.
  EXPECT_EQ(state_.requests_issued(), 0u) << "no request line was written";
  EXPECT_TRUE(platform_.opened.empty());
  EXPECT_FALSE(platform_.dark.has_value());
}

TEST_F(Commands, HostCommandsAnswerInTheirShapes) {
  auto status = run("ai_host_status");
  ASSERT_TRUE(status.ok);
  // Searching backwards from position 0 can match only at the start, so this is a prefix check. It
  // fixes the key order and shows that unknown values are null rather than left out.
  EXPECT_EQ(status.json.rfind(R"({"running":false,"pid":null,"node":null,)", 0), 0u);

  auto answer = run("ai_request", {{"method", "listProjects"}, {"params", nullptr}});
  ASSERT_TRUE(answer.ok);
  // The fake runtime returns the line it received. Null params are left out of it, and the id is
  // still req-0, so the status query before it issued no request.
  EXPECT_EQ(json::parse(answer.json)["line"], R"({"id":"req-0","method":"listProjects"})");

  auto failure =
      run("ai_request",
          {{"method", "respond"},
           {"params",
            {{"ok", false}, {"error", {{"code", "not_configured"}, {"message", "未配置"}}}}}});
  ASSERT_FALSE(failure.ok);
  // A runtime error reaches the caller as an object with its code and message, and the Chinese
  // text is not escaped.
  EXPECT_EQ(failure.json, R"({"code":"not_configured","message":"未配置"})");

  auto restarted = run("ai_restart");
  ASSERT_TRUE(restarted.ok);
  // The requests above had a child running; the restart's answer already shows it stopped, with no
  // new one started yet.
  EXPECT_EQ(json::parse(restarted.json)["running"], false);

  // Kinds must match exactly: "sessions" is refused by name, while "session" below is accepted.
  auto unknown_kind = run("ai_open_data_folder", {{"kind", "sessions"}});
  ASSERT_FALSE(unknown_kind.ok);
  EXPECT_EQ(json::parse(unknown_kind.json), "未知的数据目录：sessions");
  EXPECT_TRUE(run("ai_open_data_folder", {{"kind", "session"}}).ok);
}

TEST_F(Commands, PlatformCommandsReadTheirArguments) {
  auto chosen = run("dialog_open", {{"directory", true},
                                    {"multiple", false},
                                    {"title", "选择"},
                                    {"canCreateDirectories", false}});
  ASSERT_TRUE(chosen.ok);
  EXPECT_EQ(chosen.json, "null");
  ASSERT_TRUE(platform_.last_dialog);
  EXPECT_TRUE(platform_.last_dialog->directory);
  EXPECT_FALSE(platform_.last_dialog->can_create_directories);
  EXPECT_EQ(platform_.last_dialog->title, "选择");
  EXPECT_EQ(run("dialog_confirm", {{"message", "删除？"}}).json, "false");
  EXPECT_TRUE(run("opener_open_url", {{"url", "https://varnel.example/latest"}}).ok);
  EXPECT_EQ(platform_.opened, std::vector<std::string>{"https://varnel.example/latest"});
  // Commands without arguments accept null in place of an object. The folder comes back as a
  // quoted JSON string.
  EXPECT_EQ(run("downloads_folder", nullptr).json, R"("/home/teacher/下载")");
  EXPECT_TRUE(run("downloads_open_folder", nullptr).ok);
  EXPECT_EQ(platform_.opened.back(), "/home/teacher/下载");
  EXPECT_TRUE(run("window_set_theme", {{"label", "main"}, {"value", "dark"}}).ok);
  EXPECT_EQ(platform_.dark, true);
  auto first = run("event_listen", {{"event", "ai://event"}});
  auto second = run("event_listen", {{"event", "ai://exit"}});
  // Each listener gets its own id. Parsing the first answer passes that id back to event_unlisten
  // with the JSON type it was given.
  EXPECT_NE(first.json, second.json);
  EXPECT_EQ(run("event_unlisten", {{"event", "ai://event"}, {"id", json::parse(first.json)}}).json,
            "null");
}

TEST_F(Commands, KeepsTheSessionTokenInTheSecretServiceWhenOneAnswers) {
  const json key = {{"key", "varnel.desktop.sessionToken"}};
  // A missing token is a successful read with a null value; persistent tells whether the secret
  // service is in use.
  EXPECT_EQ(run("credential_read", key).json, R"({"value":null,"persistent":true})");
  EXPECT_EQ(
      run("credential_write", {{"key", "varnel.desktop.sessionToken"}, {"value", "tok-1"}}).json,
      R"({"persistent":true})");
  // Looks in the backend itself, since a read through the store could not show where the token was
  // kept.
  EXPECT_EQ(secrets_->at("varnel.desktop.sessionToken"), "tok-1");
  EXPECT_EQ(run("credential_read", key).json, R"({"value":"tok-1","persistent":true})");
  EXPECT_EQ(run("credential_delete", key).json, R"({"persistent":true})");
  EXPECT_TRUE(secrets_->empty());
}

TEST_F(Commands, AReadAheadAnswersTheNextReadOnceAndNeverOutlivesAWrite) {
  const std::string name = "varnel.desktop.sessionToken";
  const json key = {{"key", name}};
  (*secrets_)[name] = "tok-1";
  credentials_->read_ahead(name);
  secrets_->erase(name);  // the service changes behind the answer read ahead
  EXPECT_EQ(run("credential_read", key).json, R"({"value":"tok-1","persistent":true})");
  // The answer read ahead was used up by the read before, so this one asks the service and finds
  // the entry gone.
  EXPECT_EQ(run("credential_read", key).json, R"({"value":null,"persistent":true})");

  // The service is empty now, so null is read ahead. The write has to discard it, or the next read
  // would return null instead of tok-2.
  credentials_->read_ahead(name);
  EXPECT_EQ(run("credential_write", {{"key", name}, {"value", "tok-2"}}).json,
            R"({"persistent":true})");
  EXPECT_EQ(run("credential_read", key).json, R"({"value":"tok-2","persistent":true})");
  // The same for deletion: tok-2 is read ahead and must not come back once the key is deleted.
  credentials_->read_ahead(name);
  EXPECT_EQ(run("credential_delete", key).json, R"({"persistent":true})");
  EXPECT_EQ(run("credential_read", key).json, R"({"value":null,"persistent":true})");
}

// The token still works for reading and deleting, but each answer says persistent is false, so the
// caller can tell that it will not be kept.
TEST_F(Commands, KeepsTheSessionTokenInMemoryWhenNoSecretServiceAnswers) {
  make_dispatcher(false);
  const json key = {{"key", "varnel.desktop.sessionToken"}};
  EXPECT_EQ(
      run("credential_write", {{"key", "varnel.desktop.sessionToken"}, {"value", "tok-2"}}).json,
      R"({"persistent":false})");
  EXPECT_EQ(run("credential_read", key).json, R"({"value":"tok-2","persistent":false})");
  EXPECT_EQ(run("credential_delete", key).json, R"({"persistent":false})");
  EXPECT_EQ(run("credential_read", key).json, R"({"value":null,"persistent":false})");
}

}  // namespace
}  // namespace varnel::testing
