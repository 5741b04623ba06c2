#pragma once
// The host's failure record of an AI call: a code, a message for the user, optional technical
// detail. The host makes "host_error" and "internal"; every other code comes from the runtime.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace varnel::sidecar {

struct SidecarFailure {
  std::string code;
  std::string message;
  std::optional<std::string> detail;

  bool operator==(const SidecarFailure&) const = default;
};

SidecarFailure host_error(std::string message, std::optional<std::string> detail = std::nullopt);
SidecarFailure internal_failure(std::string message);

// {"code", "detail"?, "message"}: keys in ascending order, detail only when present.
nlohmann::json to_json(const SidecarFailure& failure);

// The failure a response whose `ok` is not true stands for.
SidecarFailure parse_failure(const nlohmann::json& response);

}  // namespace varnel::sidecar
