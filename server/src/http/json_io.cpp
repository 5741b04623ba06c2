/*
 * Turns results and errors into JSON responses, and reads JSON bodies and bearer tokens from
 * requests. Handlers pass an Error to send_error, which picks the status through status_for and
 * writes the body through send_json. The body size limit is shared by all threads.
 */
#include "http/json_io.h"

#include "http/gzip.h"
#include "http/json_body.h"

#include <atomic>

namespace varnel::http {

int status_for(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::bad_request:
      return 400;
    case ErrorKind::invalid:
      return 422;
    case ErrorKind::unauthorized:
      return 401;
    case ErrorKind::forbidden:
      return 403;
    case ErrorKind::not_found:
      return 404;
    case ErrorKind::conflict:
      return 409;
    case ErrorKind::payload_too_large:
      return 413;
    case ErrorKind::unsupported_media:
      return 415;
    case ErrorKind::too_many_requests:
      return 429;
    case ErrorKind::bad_gateway:
      return 502;
    case ErrorKind::internal:
      return 500;
  }
  // Reached only for a value outside the enumerators; with no default label, compilers can warn
  // about a kind left out of the switch.
  return 500;
}

void send_json(httplib::Response& res, int status, const json& body) {
  res.status = status;
  res.set_header("Cache-Control", "no-store");
  // The replace handler writes U+FFFD for invalid UTF-8, where the default one would throw in the
  // middle of answering.
  res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

void send_json(const httplib::Request& req, httplib::Response& res, int status, const json& body) {
  res.status = status;
  res.set_header("Cache-Control", "no-store");
  send_body(req, res, body.dump(-1, ' ', false, json::error_handler_t::replace),
            "application/json");
}

void send_error(httplib::Response& res, const Error& error) {
  // Internal details go to the log, not to the client.
  const std::string message =
      error.kind == ErrorKind::internal ? std::string("服务器内部错误") : error.message;
  if (error.kind == ErrorKind::internal) {
    std::fprintf(stderr, "varnel-server: internal error: %s\n", error.message.c_str());
  }
  if (error.retry_after_seconds > 0) {
    res.set_header("Retry-After", std::to_string(error.retry_after_seconds));
  }
  json body = {{"error", message}};
  // current_json is already serialized, so it is parsed back to nest as a JSON value rather than
  // as a quoted string.
  if (!error.current_json.empty())
    body["current"] = json::parse(error.current_json, nullptr, false);
  send_json(res, status_for(error.kind), body);
}

namespace {
// Atomic, so that requests on any worker can read it without a lock. The default is 8 MiB.
std::atomic<std::size_t> json_body_limit{8u << 20};
}  // namespace

void set_json_body_limit(std::size_t bytes) { json_body_limit = bytes; }

Result<json> parse_body(const httplib::Request& req) {
  return parse_json_body(req.body, json_body_limit.load());
}

std::string bearer_token(const httplib::Request& req) {
  const std::string header = req.get_header_value("Authorization");
  constexpr std::string_view prefix = "Bearer ";
  // Besides ruling out a missing token, this keeps std::equal inside the header, since that call
  // gets no end iterator for it.
  if (header.size() <= prefix.size()) return {};
  if (!std::equal(prefix.begin(), prefix.end(), header.begin(),
                  [](char a, char b) { return std::tolower(a) == std::tolower(b); })) {
    return {};
  }
  // Extra spaces around the token are dropped, so "bearer   abc" gives "abc".
  auto token = header.substr(prefix.size());
  while (!token.empty() && token.back() == ' ') token.pop_back();
  while (!token.empty() && token.front() == ' ') token.erase(token.begin());
  return token;
}

}  // namespace varnel::http
