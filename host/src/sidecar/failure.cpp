/*
 * Builds failure records and converts them to and from JSON. Parsing accepts a response of
 * whatever shape and still yields a usable record, filling in a default code and message.
 */
#include "sidecar/failure.h"

namespace varnel::sidecar {

SidecarFailure host_error(std::string message, std::optional<std::string> detail) {
  return {"host_error", std::move(message), std::move(detail)};
}

SidecarFailure internal_failure(std::string message) {
  return {"internal", std::move(message), std::nullopt};
}

nlohmann::json to_json(const SidecarFailure& failure) {
  nlohmann::json out = nlohmann::json::object();
  out["code"] = failure.code;
  if (failure.detail) {
    out["detail"] = *failure.detail;
  }
  out["message"] = failure.message;
  return out;
}

SidecarFailure parse_failure(const nlohmann::json& response) {
  // Stands in when the response is no object or has no "error", so the pointer is valid in every
  // case.
  static const nlohmann::json kNull;
  const nlohmann::json* error = &kNull;
  if (response.is_object()) {
    if (auto it = response.find("error"); it != response.end()) {
      error = &*it;
    }
  }
  auto text = [&](const char* key) -> std::optional<std::string> {
    if (!error->is_object()) {
      return std::nullopt;
    }
    auto it = error->find(key);
    // A field of the wrong type counts as absent: {"error":{"code":5}} gives code "internal", the
    // default message and no detail.
    if (it == error->end() || !it->is_string()) {
      return std::nullopt;
    }
    return it->get<std::string>();
  };
  return SidecarFailure{text("code").value_or("internal"),
                        text("message").value_or("sidecar 返回了未说明的错误"), text("detail")};
}

}  // namespace varnel::sidecar
