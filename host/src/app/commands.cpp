/*
 * Turns a command name and its JSON arguments into one handler call and one answer. dispatch()
 * looks the name up in a fixed table, wraps the arguments in Args and hands the reply over to the
 * handler. A handler checks its arguments first and refuses with a JSON string, then either
 * answers on the spot, passes the reply on to the platform's dialogs, or moves it into a pool
 * task. Pool tasks outlive the dispatch call, so they take copies of the arguments and hold
 * references just to the long-lived services.
 */
#include "app/commands.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "sidecar/data_folders.h"
#include "sidecar/request.h"

namespace varnel::app {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Quotes and escapes plain text as a JSON string. The replace handler swaps invalid UTF-8 for
// U+FFFD; the library's default would throw, and the command would end without its answer.
std::string text_json(const std::string& text) {
  return json(text).dump(-1, ' ', false, json::error_handler_t::replace);
}

// The ordered variant keeps keys in insertion order, where plain json sorts them.
std::string dump(const ordered_json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string dump(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Reads named arguments; each problem becomes a text naming the command and the key.
class Args {
 public:
  // Keeps references to both parameters, so an Args must not be captured by a pool task: it is
  // valid during the handler call only. Handlers copy out what they need later.
  Args(const std::string& command, const json& args) : command_(command), args_(args) {}

  std::string problem(const std::string& key, const std::string& what) const {
    return "invalid args `" + key + "` for command `" + command_ + "`: " + what;
  }
  // A missing key, an explicit null and arguments that are no object all give nullptr, so
  // {"title": null} reads the same as {}. The pointer aims into the caller's JSON and lives as
  // long as that does.
  const json* find(const std::string& key) const {
    if (!args_.is_object()) {
      return nullptr;
    }
    auto it = args_.find(key);
    return it == args_.end() || it->is_null() ? nullptr : &*it;
  }
  // A required string: absent and wrongly typed values get different texts. An empty string
  // passes.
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
  // Absence is a success holding nullopt; a value of the wrong type is still an error and does not
  // fall back to absence.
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
  // The fallback covers absence only; 0, 1 or "true" are refused, not converted.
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
    // For parsed JSON this holds for non-negative integers, so 7 passes while -1, 1.5 and "7" are
    // refused.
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

// Takes the reply by reference, so the caller keeps ownership and must not answer it again
// afterwards. The payload is a JSON string, unlike the error objects ai_request rejects with.
void refuse(ReplyPtr& reply, const std::string& text) { reply->reject(text_json(text)); }

// One command: reads its arguments, then answers through the reply (now or later).
using Handler = void (*)(CommandServices&, const Args&, ReplyPtr);

// Checks the method on the calling thread, then sends the request from the pool, so waiting for
// the sidecar does not hold up the caller.
void ai_request(CommandServices& services, const Args& read, ReplyPtr reply) {
  auto method = read.text("method");
  if (!method) {
    return refuse(reply, method.error());
  }
  // Parameters are optional and of any JSON type; without them the request carries null. The copy
  // is needed because the arguments are gone by the time the task runs.
  json params = read.find("params") ? *read.find("params") : json(nullptr);
  // Shared ownership keeps the closure copyable, which a captured unique_ptr would not.
  std::shared_ptr<CommandReply> shared(std::move(reply));
  // The app handle is copied, but the state is captured by reference and must outlive the tasks in
  // the pool.
  services.pool.submit([app = services.app, &state = services.state,
                        method = std::move(method.value()), params = std::move(params), shared] {
    try {
      auto answer = sidecar::send_request(app, state, method, params);
      if (answer) {
        shared->resolve(dump(answer.value()));
      } else {
        shared->reject(dump(sidecar::to_json(answer.error())));
      }
    } catch (...) {
      // An exception must still become an answer, or the page would wait for this request without
      // end.
      shared->reject(
          dump(sidecar::to_json(sidecar::internal_failure("等待 sidecar 响应的任务被中断"))));
    }
  });
}

void ai_host_status(CommandServices& services, const Args&, ReplyPtr reply) {
  reply->resolve(dump(sidecar::to_json(sidecar::host_status(services.app, services.state))));
}

void ai_restart(CommandServices& services, const Args&, ReplyPtr reply) {
  reply->resolve(dump(sidecar::to_json(sidecar::ai_restart(services.app, services.state))));
}

// The kind is checked here only for being a string; which kinds exist is decided by the sidecar
// function, whose error text is passed on.
void ai_open_data_folder(CommandServices& services, const Args& read, ReplyPtr reply) {
  auto kind = read.text("kind");
  if (!kind) {
    return refuse(reply, kind.error());
  }
  auto opened = sidecar::ai_open_data_folder(services.app, kind.value());
  return opened ? reply->resolve("null") : refuse(reply, opened.error());
}

// Reads all four options before judging any of them. A folder can be created from the dialog
// unless the page says otherwise.
void dialog_open(CommandServices& services, const Args& read, ReplyPtr reply) {
  auto directory = read.flag("directory", false);
  auto multiple = read.flag("multiple", false);
  auto title = read.optional_text("title");
  auto create = read.flag("canCreateDirectories", true);
  // Null stands for an option that was read well, and the first real problem in this order is the
  // one reported. The pointers aim into the results above, which live to the end of the function.
  for (const std::string* problem :
       {directory ? nullptr : &directory.error(), multiple ? nullptr : &multiple.error(),
        title ? nullptr : &title.error(), create ? nullptr : &create.error()}) {
    if (problem) {
      return refuse(reply, *problem);
    }
  }
  OpenDialogOptions options;
  options.directory = directory.value();
  options.multiple = multiple.value();
  options.title = title.value();
  options.can_create_directories = create.value();
  // Ownership of the reply moves to the platform, which answers when the dialog closes; it must
  // not be touched here afterwards.
  services.platform.open_dialog(options, std::move(reply));
}

void dialog_message(CommandServices& services, const Args& read, ReplyPtr reply) {
  auto message = read.text("message");
  if (!message) {
    return refuse(reply, message.error());
  }
  services.platform.message_dialog(message.value(), std::move(reply));
}

void dialog_confirm(CommandServices& services, const Args& read, ReplyPtr reply) {
  auto message = read.text("message");
  if (!message) {
    return refuse(reply, message.error());
  }
  services.platform.confirm_dialog(message.value(), std::move(reply));
}

// Passes an address on to the platform only when it begins with https, so file paths and other
// schemes stop here.
void opener_open_url(CommandServices& services, const Args& read, ReplyPtr reply) {
  auto url = read.text("url");
  if (!url) {
    return refuse(reply, url.error());
  }
  // Refused openly instead of ignored, so a caller does not believe its chosen application was
  // used. An explicit null counts as not given.
  if (read.find("with") != nullptr) {
    return refuse(reply,
                  read.problem("with", "opening with a chosen application is not supported"));
  }
  const std::string& address = url.value();
  const bool https = address.size() > 8 && (address.compare(0, 8, "https://") == 0 ||
                                            address.compare(0, 8, "HTTPS://") == 0);
  if (!https) {
    return refuse(reply, "opener_open_url opens https addresses only: " + address);
  }
  auto opened = services.platform.open_address(address);
  return opened ? reply->resolve("null") : refuse(reply, opened.error());
}

void downloads_folder(CommandServices& services, const Args&, ReplyPtr reply) {
  reply->resolve(text_json(services.platform.download_folder()));
}

void downloads_open_folder(CommandServices& services, const Args&, ReplyPtr reply) {
  auto opened = services.platform.open_download_folder();
  return opened ? reply->resolve("null") : refuse(reply, opened.error());
}

// Both arguments are read first, but a bad label is reported before a bad value.
void window_set_theme(CommandServices& services, const Args& read, ReplyPtr reply) {
  auto label = read.text("label");
  auto value = read.text("value");
  if (!label) {
    return refuse(reply, label.error());
  }
  if (!value) {
    return refuse(reply, value.error());
  }
  // "main" is the one window label known here.
  if (label.value() != "main") {
    return refuse(reply, "window not found: " + label.value());
  }
  if (value.value() != "dark" && value.value() != "light") {
    return refuse(reply, read.problem("value", "expected \"dark\" or \"light\""));
  }
  auto set = services.platform.set_theme(value.value() == "dark");
  return set ? reply->resolve("null") : refuse(reply, set.error());
}

// The event named by the arguments, when it is one the host emits.
std::optional<std::string> host_event(const Args& read, ReplyPtr& reply) {
  // On nullopt the reply has already been rejected, so the caller just returns without answering.
  // Names are compared exactly with kHostEvents.
  auto event = read.text("event");
  if (!event) {
    refuse(reply, event.error());
    return std::nullopt;
  }
  if (std::find(kHostEvents.begin(), kHostEvents.end(), event.value()) == kHostEvents.end()) {
    refuse(reply, read.problem("event", "unknown event " + event.value()));
    return std::nullopt;
  }
  return std::move(event.value());
}

void event_listen(CommandServices& services, const Args& read, ReplyPtr reply) {
  if (host_event(read, reply)) {
    // fetch_add gives the value before the increment, so the ids run 1, 2, 3 and no two calls
    // share one.
    reply->resolve(std::to_string(services.listener_ids.fetch_add(1)));
  }
}

void event_unlisten(CommandServices&, const Args& read, ReplyPtr reply) {
  if (!host_event(read, reply)) {
    return;
  }
  // The id is checked for its type only. No table of listeners is kept here, so there is nothing
  // to look up or remove.
  auto id = read.number("id");
  return id ? reply->resolve("null") : refuse(reply, id.error());
}

// The credential commands: one key only; the secret service blocks, so they run on the pool.
enum class CredentialAction { kRead, kWrite, kDelete };

// Shared body of the three credential commands. All argument checks happen before the task is
// submitted, so a bad call is refused at once and does not wait for the secret service.
void run_credential(CommandServices& services, const Args& read, ReplyPtr reply,
                    CredentialAction action) {
  auto key = read.text("key");
  if (!key) {
    return refuse(reply, key.error());
  }
  if (key.value() != kSessionTokenKey) {
    return refuse(reply, read.problem("key", "unknown credential " + key.value()));
  }
  std::string value;
  // Only a write carries a value. The refusal names the key "value" and the problem, not what was
  // sent, which keeps the secret out of error texts.
  if (action == CredentialAction::kWrite) {
    auto given = read.text("value");
    if (!given) {
      return refuse(reply, given.error());
    }
    value = std::move(given.value());
  }
  std::shared_ptr<CommandReply> shared(std::move(reply));
  // The store is captured by reference and must outlive the pool's tasks; key and value are moved
  // into the closure.
  services.pool.submit([&store = services.credentials, action, key = std::move(key.value()),
                        value = std::move(value), shared] {
    ordered_json answer = ordered_json::object();
    switch (action) {
      case CredentialAction::kRead: {
        auto found = store.read(key);
        // A secret that is not stored answers null with a resolve, so the page can tell it from a
        // refused call.
        answer["value"] = found.value ? ordered_json(*found.value) : ordered_json(nullptr);
        answer["persistent"] = found.persistent;
        break;
      }
      case CredentialAction::kWrite:
        answer["persistent"] = store.write(key, value);
        break;
      case CredentialAction::kDelete:
        answer["persistent"] = store.remove(key);
        break;
    }
    // Falling back to memory is also a resolve; the page learns of it through "persistent" being
    // false.
    shared->resolve(dump(answer));
  });
}

void credential_read(CommandServices& services, const Args& read, ReplyPtr reply) {
  run_credential(services, read, std::move(reply), CredentialAction::kRead);
}
void credential_write(CommandServices& services, const Args& read, ReplyPtr reply) {
  run_credential(services, read, std::move(reply), CredentialAction::kWrite);
}
void credential_delete(CommandServices& services, const Args& read, ReplyPtr reply) {
  run_credential(services, read, std::move(reply), CredentialAction::kDelete);
}

// One row of the command table. Adding a row both makes the command runnable and lists it in
// allowed_commands().
struct Command {
  std::string_view name;
  Handler run;
};

// Every command the page may run; a name not here is refused.
constexpr Command kCommands[] = {
    {"ai_request", ai_request},
    {"ai_host_status", ai_host_status},
    {"ai_open_data_folder", ai_open_data_folder},
    {"ai_restart", ai_restart},
    {"dialog_open", dialog_open},
    {"dialog_message", dialog_message},
    {"dialog_confirm", dialog_confirm},
    {"opener_open_url", opener_open_url},
    {"downloads_folder", downloads_folder},
    {"downloads_open_folder", downloads_open_folder},
    {"window_set_theme", window_set_theme},
    {"event_listen", event_listen},
    {"event_unlisten", event_unlisten},
    {"credential_read", credential_read},
    {"credential_write", credential_write},
    {"credential_delete", credential_delete},
};

}  // namespace

const std::vector<std::string>& allowed_commands() {
  // Built once on the first call from the same table dispatch() searches, so the two cannot drift
  // apart.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const auto& command : kCommands) {
      out.emplace_back(command.name);
    }
    return out;
  }();
  return names;
}

// Apart from the app handle the services are references, so their owners must outlive this
// dispatcher. The listener counter keeps its default start of 1.
CommandDispatcher::CommandDispatcher(sidecar::AppHandle app, sidecar::SidecarState& state,
                                     TaskPool& pool, PlatformCommands& platform,
                                     CredentialStore& credentials)
    : services_{std::move(app), state, pool, platform, credentials} {}

void CommandDispatcher::dispatch(const std::string& command, const json& args, ReplyPtr reply) {
  const auto* found = std::find_if(std::begin(kCommands), std::end(kCommands),
                                   [&](const Command& entry) { return entry.name == command; });
  // The name is checked before the arguments, so an unknown command is refused as such whatever
  // came with it.
  if (found == std::end(kCommands)) {
    return refuse(reply, "command `" + command + "` is not allowed");
  }
  // Null is let through for commands without arguments; Args then reports each key as missing.
  if (!args.is_null() && !args.is_object()) {
    return refuse(reply, "invalid args for command `" + command + "`: expected an object");
  }
  // The temporary Args lives until the handler returns, which covers its synchronous reads.
  found->run(services_, Args(command, args), std::move(reply));
}

}  // namespace varnel::app
