#include "app/commands.h"

#include <algorithm>

#include "sidecar/request.h"

namespace varnel::app {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

std::string text_json(const std::string& text) {
  return json(text).dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string dump(const ordered_json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string dump(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Reads named arguments; each problem becomes a text naming the command and the key.
class Args {
 public:
  Args(const std::string& command, const json& args) : command_(command), args_(args) {}

  std::string problem(const std::string& key, const std::string& what) const {
    return "invalid args `" + key + "` for command `" + command_ + "`: " + what;
  }
  const json* find(const std::string& key) const {
    if (!args_.is_object()) {
      return nullptr;
    }
    auto it = args_.find(key);
    return it == args_.end() || it->is_null() ? nullptr : &*it;
  }
  Result<std::string, std::string> text(const std::string& key) const {
    const json* value = find(key);
    if (value == nullptr) {
      return Err{problem(key, "missing required key " + key)};
    }
    if (!value->is_string()) {
      return Err{problem(key, "expected a string")};
    }
    return value->get<std::string>();
  }
  Result<std::optional<std::string>, std::string> optional_text(const std::string& key) const {
    const json* value = find(key);
    if (value == nullptr) {
      return std::optional<std::string>();
    }
    if (!value->is_string()) {
      return Err{problem(key, "expected a string")};
    }
    return std::optional(value->get<std::string>());
  }
  Result<bool, std::string> flag(const std::string& key, bool fallback) const {
    const json* value = find(key);
    if (value == nullptr) {
      return fallback;
    }
    if (!value->is_boolean()) {
      return Err{problem(key, "expected a boolean")};
    }
    return value->get<bool>();
  }
  Result<std::uint64_t, std::string> number(const std::string& key) const {
    const json* value = find(key);
    if (value == nullptr) {
      return Err{problem(key, "missing required key " + key)};
    }
    if (!value->is_number_unsigned()) {
      return Err{problem(key, "expected a listener id")};
    }
    return value->get<std::uint64_t>();
  }

 private:
  const std::string& command_;
  const json& args_;
};

const std::vector<std::string> kHostEvents = {"ai://event", "ai://stderr", "ai://exit"};

}  // namespace

const std::vector<std::string>& allowed_commands() {
  static const std::vector<std::string> names = {
      "ai_request",       "ai_host_status",    "ai_open_data_folder", "ai_restart",
      "dialog_open",      "dialog_message",    "dialog_confirm",      "opener_open_url",
      "window_set_theme", "event_listen",      "event_unlisten",      "credential_read",
      "credential_write", "credential_delete",
  };
  return names;
}

CommandDispatcher::CommandDispatcher(sidecar::AppHandle app, sidecar::SidecarState& state,
                                     TaskPool& pool, PlatformCommands& platform,
                                     CredentialStore& credentials)
    : app_(std::move(app)),
      state_(state),
      pool_(pool),
      platform_(platform),
      credentials_(credentials) {}

void CommandDispatcher::dispatch(const std::string& command, const json& args, ReplyPtr reply) {
  const auto& names = allowed_commands();
  if (std::find(names.begin(), names.end(), command) == names.end()) {
    reply->reject(text_json("command `" + command + "` is not allowed"));
    return;
  }
  if (!args.is_null() && !args.is_object()) {
    reply->reject(text_json("invalid args for command `" + command + "`: expected an object"));
    return;
  }
  const Args read(command, args);
  auto refuse = [&](const std::string& text) { reply->reject(text_json(text)); };

  if (command == "ai_request") {
    auto method = read.text("method");
    if (!method) {
      return refuse(method.error());
    }
    json params = read.find("params") ? *read.find("params") : json(nullptr);
    std::shared_ptr<CommandReply> shared(std::move(reply));
    pool_.submit([app = app_, &state = state_, method = std::move(method.value()),
                  params = std::move(params), shared] {
      try {
        auto answer = sidecar::send_request(app, state, method, params);
        if (answer) {
          shared->resolve(dump(answer.value()));
        } else {
          shared->reject(dump(sidecar::to_json(answer.error())));
        }
      } catch (...) {
        shared->reject(
            dump(sidecar::to_json(sidecar::internal_failure("等待 sidecar 响应的任务被中断"))));
      }
    });
    return;
  }
  if (command == "ai_host_status") {
    return reply->resolve(dump(sidecar::to_json(sidecar::host_status(app_, state_))));
  }
  if (command == "ai_restart") {
    return reply->resolve(dump(sidecar::to_json(sidecar::ai_restart(app_, state_))));
  }
  if (command == "ai_open_data_folder") {
    auto kind = read.text("kind");
    if (!kind) {
      return refuse(kind.error());
    }
    auto opened = sidecar::ai_open_data_folder(app_, kind.value());
    return opened ? reply->resolve("null") : refuse(opened.error());
  }
  if (command == "dialog_open") {
    OpenDialogOptions options;
    auto directory = read.flag("directory", false);
    auto multiple = read.flag("multiple", false);
    auto title = read.optional_text("title");
    auto create = read.flag("canCreateDirectories", true);
    for (const std::string* problem :
         {directory ? nullptr : &directory.error(), multiple ? nullptr : &multiple.error(),
          title ? nullptr : &title.error(), create ? nullptr : &create.error()}) {
      if (problem) {
        return refuse(*problem);
      }
    }
    options.directory = directory.value();
    options.multiple = multiple.value();
    options.title = title.value();
    options.can_create_directories = create.value();
    return platform_.open_dialog(options, std::move(reply));
  }
  if (command == "dialog_message" || command == "dialog_confirm") {
    auto message = read.text("message");
    if (!message) {
      return refuse(message.error());
    }
    return command == "dialog_message"
               ? platform_.message_dialog(message.value(), std::move(reply))
               : platform_.confirm_dialog(message.value(), std::move(reply));
  }
  if (command == "opener_open_url") {
    auto url = read.text("url");
    if (!url) {
      return refuse(url.error());
    }
    if (read.find("with") != nullptr) {
      return refuse(read.problem("with", "opening with a chosen application is not supported"));
    }
    const std::string& address = url.value();
    const bool https = address.size() > 8 && (address.compare(0, 8, "https://") == 0 ||
                                              address.compare(0, 8, "HTTPS://") == 0);
    if (!https) {
      return refuse("opener_open_url opens https addresses only: " + address);
    }
    auto opened = platform_.open_address(address);
    return opened ? reply->resolve("null") : refuse(opened.error());
  }
  if (command == "window_set_theme") {
    auto label = read.text("label");
    auto value = read.text("value");
    if (!label) {
      return refuse(label.error());
    }
    if (!value) {
      return refuse(value.error());
    }
    if (label.value() != "main") {
      return refuse("window not found: " + label.value());
    }
    if (value.value() != "dark" && value.value() != "light") {
      return refuse(read.problem("value", "expected \"dark\" or \"light\""));
    }
    auto set = platform_.set_theme(value.value() == "dark");
    return set ? reply->resolve("null") : refuse(set.error());
  }
  if (command == "event_listen" || command == "event_unlisten") {
    auto event = read.text("event");
    if (!event) {
      return refuse(event.error());
    }
    if (std::find(kHostEvents.begin(), kHostEvents.end(), event.value()) == kHostEvents.end()) {
      return refuse(read.problem("event", "unknown event " + event.value()));
    }
    if (command == "event_listen") {
      return reply->resolve(std::to_string(listener_ids_.fetch_add(1)));
    }
    auto id = read.number("id");
    return id ? reply->resolve("null") : refuse(id.error());
  }
  // The credential commands: one key only; the secret service blocks, so they run on the pool.
  auto key = read.text("key");
  if (!key) {
    return refuse(key.error());
  }
  if (key.value() != kSessionTokenKey) {
    return refuse(read.problem("key", "unknown credential " + key.value()));
  }
  std::optional<std::string> value;
  if (command == "credential_write") {
    auto given = read.text("value");
    if (!given) {
      return refuse(given.error());
    }
    value = std::move(given.value());
  }
  std::shared_ptr<CommandReply> shared(std::move(reply));
  pool_.submit(
      [&store = credentials_, command, key = key.value(), value = std::move(value), shared] {
        ordered_json answer = ordered_json::object();
        if (command == "credential_read") {
          auto found = store.read(key);
          answer["value"] = found.value ? ordered_json(*found.value) : ordered_json(nullptr);
          answer["persistent"] = found.persistent;
        } else if (command == "credential_write") {
          answer["persistent"] = store.write(key, *value);
        } else {
          answer["persistent"] = store.remove(key);
        }
        shared->resolve(dump(answer));
      });
}

}  // namespace varnel::app
