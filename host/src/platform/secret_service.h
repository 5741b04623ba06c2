#pragma once
// The credential store's backend on Linux: libsecret's Secret Service.
#include <memory>

#include "app/credential_store.h"

namespace varnel::platform {

std::unique_ptr<app::SecretBackend> make_secret_service_backend();

}  // namespace varnel::platform
