/*
 * Stores, reads and deletes string secrets through libsecret, each found by a single "key"
 * attribute under one fixed schema. The calls are synchronous and hold the calling thread until
 * the service answers, so they belong off the GTK main loop. Failures come back as error text.
 */
#include "platform/secret_service.h"

#include <libsecret/secret.h>

#include "platform/gobject_ptr.h"

namespace varnel::platform {

namespace {

const SecretSchema* schema() {
  // Items are matched by schema name as well as key, so renaming it would leave stored secrets
  // unfound. The null entry ends the attribute list.
  static const SecretSchema kSchema = {
      "com.varnel.desktop.Credential",
      SECRET_SCHEMA_NONE,
      {{"key", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr};
  return &kSchema;
}

using PasswordPtr = GLibPtr<gchar, secret_password_free>;

std::string describe(GErrorPtr error) {
  return error && error->message ? error->message : "secret service error";
}

class SecretServiceBackend : public app::SecretBackend {
 public:
  Result<std::optional<std::string>, std::string> lookup(const std::string& key) override {
    GErrorSlot error;
    PasswordPtr value(
        secret_password_lookup_sync(schema(), nullptr, error.out(), "key", key.c_str(), nullptr));
    // Checked before the value, because a null value alone cannot tell a failed lookup from a
    // missing key.
    if (auto failed = error.take()) {
      return Err{describe(std::move(failed))};
    }
    if (value == nullptr) {
      return std::optional<std::string>();
    }
    return std::optional<std::string>(value.get());
  }

  Result<void, std::string> store(const std::string& key, const std::string& value) override {
    GErrorSlot error;
    // Storing under an existing key replaces its secret.
    secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, "Varnel session token",
                               value.c_str(), nullptr, error.out(), "key", key.c_str(), nullptr);
    if (auto failed = error.take()) {
      return Err{describe(std::move(failed))};
    }
    return {};
  }

  // Clearing an absent key sets no error and therefore succeeds.
  Result<void, std::string> clear(const std::string& key) override {
    GErrorSlot error;
    secret_password_clear_sync(schema(), nullptr, error.out(), "key", key.c_str(), nullptr);
    if (auto failed = error.take()) {
      return Err{describe(std::move(failed))};
    }
    return {};
  }
};

}  // namespace

std::unique_ptr<app::SecretBackend> make_secret_service_backend() {
  return std::make_unique<SecretServiceBackend>();
}

}  // namespace varnel::platform
