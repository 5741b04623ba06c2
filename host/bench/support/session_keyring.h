#pragma once
// A private session bus with a GNOME Keyring Secret Service on it, in a throwaway home, that the
// measured starts inherit; a stored session's token waits there as a user's does. Both daemons
// and the home go with the owner.
#include <memory>
#include <optional>
#include <string>

#include <gio/gio.h>

#include "app/credential_store.h"
#include "platform/gobject_ptr.h"
#include "sidecar/process.h"

namespace varnel::bench {

class SessionKeyring {
 public:
  SessionKeyring() = default;
  SessionKeyring(const SessionKeyring&) = delete;
  SessionKeyring& operator=(const SessionKeyring&) = delete;
  ~SessionKeyring();

  // Answers "" once the service stands behind the "default" alias, else why not. Sets
  // DBUS_SESSION_BUS_ADDRESS for this process and the starts it spawns.
  std::string start();

  // Puts the session token in the service, or takes it out (nullopt); false when refused.
  bool keep(const std::optional<std::string>& token);

 private:
  std::string home_;
  std::optional<sidecar::SpawnedChild> bus_;
  std::optional<sidecar::SpawnedChild> keyring_;
  platform::GObjectPtr<GDBusConnection> connection_;
  std::unique_ptr<app::SecretBackend> backend_;
};

}  // namespace varnel::bench
