/*
 * Turns a call into one JSON line for the child, and the child's output lines back into replies
 * and host events. The requesting thread registers a reply sender under its id, writes the line
 * and blocks on the receiver. The output handlers run on the reader's side: they check, parse and
 * sort each line, and hand a response to the state's pending table, which wakes the caller with
 * that id.
 */
#include "sidecar/request.h"

#include "sidecar/text.h"

namespace varnel::sidecar {

namespace {

using nlohmann::json;

// Indent -1 keeps the text on one line, and invalid UTF-8 in a string becomes U+FFFD where the
// default handler would throw.
std::string dump_compact(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

void forward_stderr(EventSink& events, std::string_view line, const char* reason) {
  json payload = json::object();
  payload["line"] = std::string(line);
  payload["reason"] = reason;
  events.emit(kEventAiStderr, payload);
}

}  // namespace

json build_request(const std::string& id, const std::string& method, const json& params) {
  json request = json::object();
  request["id"] = id;
  request["method"] = method;
  if (!params.is_null()) {
    request["params"] = params;
  }
  return request;
}

Result<void, SidecarFailure> write_request(SidecarState& state, const json& request) {
  std::string line = dump_compact(request);
  line.push_back('\n');
  return state.write_line(line);
}

Result<json, SidecarFailure> send_request(const AppHandle& app, SidecarState& state,
                                          const std::string& method, const json& params) {
  if (auto started = start(app, state); !started) {
    return Err{started.error()};
  }
  const std::string id = state.next_request_id();
  auto [sender, receiver] = make_reply_channel();
  // Registered before the line is written: a quick response that found no entry would be discarded
  // and the caller would wait out its limit.
  if (!state.await_reply(id, std::move(sender))) {
    return Err{internal_failure("宿主正在退出")};
  }
  if (auto written = write_request(state, build_request(id, method, params)); !written) {
    state.forget_reply(id);
    return Err{written.error()};
  }

  std::optional<json> response = receiver.wait_for(app.settings.response_timeout);
  // Also empty when stop_children dropped the sender; the entry is then already gone and
  // forgetting it does nothing.
  if (!response) {
    state.forget_reply(id);
    return Err{host_error("sidecar 无响应（超时）")};
  }
  const auto ok = response->find("ok");
  // Anything but a boolean true, such as 1 or a missing key, is read as a failure.
  if (ok != response->end() && ok->is_boolean() && ok->get<bool>()) {
    const auto result = response->find("result");
    return result == response->end() ? json(nullptr) : std::move(*result);
  }
  return Err{parse_failure(*response)};
}

void handle_output_line(SidecarState& state, EventSink& events, std::string_view raw) {
  const std::string_view line = trim_line(raw);
  if (line.empty()) {
    return;
  }
  // Copying and printing a value recurse once per level, so depth is bounded before parsing.
  json value = nests_deeper_than(line, kMaxOutputDepth) ? json(json::value_t::discarded)
                                                        : json::parse(line, nullptr, false);
  if (value.is_discarded()) {
    forward_stderr(events, line, "invalid_json");
    return;
  }
  // Points into value, so value may be moved only after the last test of kind.
  const json* kind = nullptr;
  if (value.is_object()) {
    if (auto it = value.find("kind"); it != value.end() && it->is_string()) {
      kind = &*it;
    }
  }
  if (kind != nullptr && *kind == "event") {
    events.emit(kEventAiEvent, value);
    return;
  }
  if (kind != nullptr && *kind == "response") {
    std::string id;
    if (auto it = value.find("id"); it != value.end() && it->is_string()) {
      id = it->get<std::string>();
    }
    state.deliver_reply(id, std::move(value));
    return;
  }
  forward_stderr(events, line, "unknown_kind");
}

bool handle_output_chunk(SidecarState& state, EventSink& events, LineFraming& framing,
                         std::string_view chunk) {
  for (const auto& line : framing.feed(chunk)) {
    // Checked per completed line, so a character split between two chunks is not mistaken for bad
    // input. Lines before the bad one have already been handled.
    if (!is_valid_utf8(line)) {
      return false;
    }
    handle_output_line(state, events, line);
  }
  return true;
}

void handle_output_end(SidecarState& state, EventSink& events, LineFraming& framing) {
  if (auto rest = framing.finish(); !rest.empty() && is_valid_utf8(rest)) {
    handle_output_line(state, events, rest);
  }
}

}  // namespace varnel::sidecar
