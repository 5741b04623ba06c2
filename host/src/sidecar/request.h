#pragma once
// The line protocol with the runtime: request lines out ("req-N" ids, compact JSON with sorted
// keys), response and event lines in, each caller matched to its response through the pending
// table, and the host events that carry the runtime's output to the interface.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "sidecar/event_sink.h"
#include "sidecar/failure.h"
#include "sidecar/line_framing.h"
#include "sidecar/result.h"
#include "sidecar/settings.h"
#include "sidecar/sidecar_state.h"

namespace varnel::sidecar {

// Starts the runtime if needed, sends one request and waits for its response at most
// app.settings.response_timeout. `params` null sends no params key. Blocks the calling thread.
Result<nlohmann::json, SidecarFailure> send_request(const AppHandle& app, SidecarState& state,
                                                    const std::string& method,
                                                    const nlohmann::json& params);

// {"id", "method", "params"?} as the runtime receives it.
nlohmann::json build_request(const std::string& id, const std::string& method,
                             const nlohmann::json& params);

// Writes one request line to the running child.
Result<void, SidecarFailure> write_request(SidecarState& state, const nlohmann::json& request);

// Handles one line of the runtime's standard output (run by its output reader, in order). A line
// nested deeper than kMaxOutputDepth counts as invalid JSON.
void handle_output_line(SidecarState& state, EventSink& events, std::string_view line);
inline constexpr std::size_t kMaxOutputDepth = 256;

// Handles every line that this chunk of standard output completes. False from the first line that
// is not UTF-8: the stream counts as broken there and nothing after it is read.
bool handle_output_chunk(SidecarState& state, EventSink& events, LineFraming& framing,
                         std::string_view chunk);
// Handles the unterminated rest once the stream has ended.
void handle_output_end(SidecarState& state, EventSink& events, LineFraming& framing);

}  // namespace varnel::sidecar
