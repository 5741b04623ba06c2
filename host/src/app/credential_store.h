#pragma once
// The session token's safekeeping: one named secret of this application in the system's secret
// service. When no service answers, the secret is kept in memory for this run only and every
// answer says so (persistent false). Secrets are never logged or echoed.
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "sidecar/result.h"

namespace varnel::app {

inline constexpr std::string_view kSessionTokenKey = "varnel.desktop.sessionToken";

// The system's secret service; errors are texts that are never shown with a secret in them.
class SecretBackend {
 public:
  virtual ~SecretBackend() = default;
  virtual Result<std::optional<std::string>, std::string> lookup(const std::string& key) = 0;
  virtual Result<void, std::string> store(const std::string& key, const std::string& value) = 0;
  virtual Result<void, std::string> clear(const std::string& key) = 0;
};

class CredentialStore {
 public:
  explicit CredentialStore(std::unique_ptr<SecretBackend> backend);

  struct ReadAnswer {
    std::optional<std::string> value;
    bool persistent = false;
  };
  // Blocking (the secret service is a D-Bus peer): call from the blocking pool.
  ReadAnswer read(const std::string& key);
  // Reads now for a read that is about to come (the page's first request, while the page still
  // loads): the next read of the key takes this answer once; a write or removal drops it.
  void read_ahead(const std::string& key);
  bool write(const std::string& key, const std::string& value);  // answers persistent
  bool remove(const std::string& key);                           // answers persistent

 private:
  ReadAnswer read_locked(const std::string& key);

  std::mutex mutex_;  // guards every member; held across a backend call so calls stay ordered
  std::unique_ptr<SecretBackend> backend_;
  bool service_failed_ = false;  // once a call failed, this run keeps secrets in memory
  std::map<std::string, std::string> memory_;
  std::map<std::string, ReadAnswer> ahead_;
};

}  // namespace varnel::app
