#pragma once
// The command surface the page reaches through the bridge: the four host commands, the listed
// platform commands and event subscription. Every other name is refused with a text that names it;
// arguments that cannot be read are refused with a text that names the command and the key.
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/credential_store.h"
#include "app/task_pool.h"
#include "sidecar/sidecar_state.h"

namespace varnel::app {

// One command's answer channel; resolve and reject take JSON text and may be called from any
// thread (the window shell marshals them to the main loop). Exactly one of them is called.
class CommandReply {
 public:
  virtual ~CommandReply() = default;
  virtual void resolve(std::string json) = 0;
  virtual void reject(std::string json) = 0;
};
using ReplyPtr = std::unique_ptr<CommandReply>;

struct OpenDialogOptions {
  bool directory = false;
  bool multiple = false;
  std::optional<std::string> title;
  bool can_create_directories = true;
};

// What only the window shell can do; called on the main thread.
class PlatformCommands {
 public:
  virtual ~PlatformCommands() = default;
  // Answers a path, a list of paths when multiple, or null when cancelled.
  virtual void open_dialog(const OpenDialogOptions& options, ReplyPtr reply) = 0;
  virtual void message_dialog(const std::string& message, ReplyPtr reply) = 0;
  virtual void confirm_dialog(const std::string& message, ReplyPtr reply) = 0;
  virtual Result<void, std::string> open_address(const std::string& url) = 0;
  // The folder downloads are saved into.
  virtual std::string download_folder() = 0;
  // Shows the download folder in the file manager, creating it when missing.
  virtual Result<void, std::string> open_download_folder() = 0;
  virtual Result<void, std::string> set_theme(bool dark) = 0;
};

// The names that may run, in the order of the command table; anything else is refused.
const std::vector<std::string>& allowed_commands();

// What the command handlers work with; owned by the dispatcher.
struct CommandServices {
  sidecar::AppHandle app;
  sidecar::SidecarState& state;
  TaskPool& pool;
  PlatformCommands& platform;
  CredentialStore& credentials;
  std::atomic<std::uint64_t> listener_ids{1};
};

class CommandDispatcher {
 public:
  CommandDispatcher(sidecar::AppHandle app, sidecar::SidecarState& state, TaskPool& pool,
                    PlatformCommands& platform, CredentialStore& credentials);

  // Runs one command. ai_request and the credential commands answer later from the pool; the
  // rest answer before this returns, or once their dialog closes.
  void dispatch(const std::string& command, const nlohmann::json& args, ReplyPtr reply);

  const sidecar::AppHandle& app() const { return services_.app; }

 private:
  CommandServices services_;
};

}  // namespace varnel::app
