#pragma once
// Where host events go: the window shell delivers them to every window; tests record them.
// emit may be called from any thread and must not throw.
#include <string_view>

#include <nlohmann/json.hpp>

namespace varnel::sidecar {

inline constexpr std::string_view kEventAiEvent = "ai://event";
inline constexpr std::string_view kEventAiStderr = "ai://stderr";
inline constexpr std::string_view kEventAiExit = "ai://exit";

class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void emit(std::string_view event, const nlohmann::json& payload) noexcept = 0;
};

}  // namespace varnel::sidecar
