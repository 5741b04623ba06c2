/*
 * Brings up a private dbus-daemon, then a gnome-keyring-daemon on it, inside one temporary
 * directory, and polls until a default collection resolves. The order in start() matters: the bus
 * address goes into the environment first, because the later children and the GIO connection find
 * the bus through it. keep() works through the backend that start() creates as its last step.
 */
#include "support/session_keyring.h"

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <vector>

#include "platform/secret_service.h"

namespace varnel::bench {

namespace fs = std::filesystem;

// The keyring goes before the bus it is connected to, and the home goes last, once neither daemon
// can still write there. Waiting after the kill reaps the child.
SessionKeyring::~SessionKeyring() {
  for (auto* child : {&keyring_, &bus_}) {
    if (*child) {
      sidecar::kill_child((*child)->pid);
      sidecar::wait_child((*child)->pid);
    }
  }
  std::error_code ec;
  if (!home_.empty()) fs::remove_all(home_, ec);
}

std::string SessionKeyring::start() {
  const fs::path home =
      fs::temp_directory_path() / ("varnel-bench-keyring-" + std::to_string(::getpid()));
  // Recorded before the first step that can fail, so an early return still leaves the destructor a
  // path to remove.
  home_ = home.string();
  fs::create_directories(home);
  fs::permissions(home, fs::perms::owner_all);
  const fs::path config = home / "bus.conf";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the daemon reads it.
  std::ofstream(config) << "<busconfig><type>session</type><listen>unix:path="
                        << (home / "bus").string()
                        << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                           "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                           "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
                           "</busconfig>\n";
  sidecar::SpawnSpec bus;
  bus.program = "dbus-daemon";
  bus.args = {"--config-file=" + config.string(), "--nofork", "--print-address=1"};
  bus.pipe_stdin = false;
  bus.pipe_stderr = false;
  auto started = sidecar::spawn_child(bus);
  if (!started) return "cannot start dbus-daemon: " + started.error();
  bus_ = std::move(started.value());
  std::string address;
  // Reads one byte at a time up to the newline; end of file also stops the loop, so a daemon that
  // dies early gives an empty address.
  char c = 0;
  while (::read(bus_->stdout_fd.get(), &c, 1) == 1 && c != '\n') address += c;
  if (address.empty()) return "dbus-daemon printed no address";
  ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);

  sidecar::SpawnSpec keyring;
  keyring.program = "gnome-keyring-daemon";
  keyring.args = {"--foreground", "--unlock", "--components=secrets"};
  keyring.pipe_stdout = false;
  keyring.pipe_stderr = false;
  const std::vector<std::string_view> homes = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME",
                                               "XDG_RUNTIME_DIR"};
  // The inherited values are taken out before the new ones are added, so each name appears once
  // and points at the throwaway home.
  auto environment = sidecar::environment_without(homes);
  for (const auto name : homes) environment.push_back(std::string(name) + "=" + home_);
  keyring.environment = std::move(environment);
  started = sidecar::spawn_child(keyring);
  if (!started) return "cannot start gnome-keyring-daemon: " + started.error();
  keyring_ = std::move(started.value());
  // --unlock reads the new login keyring's password, which then stands behind "default".
  (void)sidecar::write_all(keyring_->stdin_fd.get(), "bench-keyring-password");
  // Dropping the write end gives the daemon the end of file that finishes the password.
  keyring_->stdin_fd = {};
  sidecar::SpawnSpec probe;
  probe.program = "dbus-send";
  probe.args = {"--session",
                "--print-reply",
                "--reply-timeout=2000",
                "--dest=org.freedesktop.secrets",
                "/org/freedesktop/secrets",
                "org.freedesktop.Secret.Service.ReadAlias",
                "string:default"};
  // The pauses alone allow about 30 seconds (300 times 100 ms).
  for (int attempt = 0; attempt < 300; ++attempt) {
    auto answer = sidecar::run_captured(probe, std::chrono::seconds(5));
    // An alias with no collection answers the path "/", so a reply alone is not enough; a real
    // collection's path starts with "/org/".
    if (answer && answer.value().output.find("object path \"/org/") != std::string::npos) {
      // This process's connection to the bus (shared while a reference lasts, so one is kept)
      // must not end it when the bus goes at the end.
      connection_.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
      if (connection_) g_dbus_connection_set_exit_on_close(connection_.get(), FALSE);
      backend_ = platform::make_secret_service_backend();
      return "";
    }
    ::usleep(100'000);
  }
  return "the Secret Service did not answer";
}

// Before a successful start() there is no backend and this answers false. The backend's error text
// is dropped.
bool SessionKeyring::keep(const std::optional<std::string>& token) {
  const std::string key(app::kSessionTokenKey);
  return backend_ && (token ? backend_->store(key, *token) : backend_->clear(key)).ok();
}

}  // namespace varnel::bench
