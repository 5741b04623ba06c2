/*
 * Passes secrets to the backend until one call fails, then stays with the in-memory map for the
 * rest of the run. The public methods take the lock; read_locked() expects it held.
 */
#include "app/credential_store.h"

namespace varnel::app {

CredentialStore::CredentialStore(std::unique_ptr<SecretBackend> backend)
    : backend_(std::move(backend)) {
  // A missing backend counts as failed, which keeps the later calls from dereferencing null.
  service_failed_ = backend_ == nullptr;
}

CredentialStore::ReadAnswer CredentialStore::read(const std::string& key) {
  std::lock_guard lock(mutex_);
  // extract removes the entry while returning it, so a second read asks the service again.
  if (auto ahead = ahead_.extract(key)) {
    return std::move(ahead.mapped());
  }
  return read_locked(key);
}

void CredentialStore::read_ahead(const std::string& key) {
  std::lock_guard lock(mutex_);
  ahead_[key] = read_locked(key);
}

CredentialStore::ReadAnswer CredentialStore::read_locked(const std::string& key) {
  if (!service_failed_) {
    auto found = backend_->lookup(key);
    if (found) {
      return {found.value(), true};
    }
    service_failed_ = true;
  }
  auto it = memory_.find(key);
  return {it == memory_.end() ? std::nullopt : std::optional(it->second), false};
}

bool CredentialStore::write(const std::string& key, const std::string& value) {
  std::lock_guard lock(mutex_);
  // Dropped before storing, or the next read would return the old value.
  ahead_.erase(key);
  if (!service_failed_) {
    if (backend_->store(key, value)) {
      return true;
    }
    service_failed_ = true;
  }
  memory_[key] = value;
  return false;
}

bool CredentialStore::remove(const std::string& key) {
  std::lock_guard lock(mutex_);
  ahead_.erase(key);
  memory_.erase(key);
  if (!service_failed_) {
    if (backend_->clear(key)) {
      return true;
    }
    service_failed_ = true;
  }
  return false;
}

}  // namespace varnel::app
