#pragma once
// JSON answers and error bodies ({"error": "..."}) with the status codes the client maps.
#include <httplib.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/result.h"

namespace varnel::http {

using nlohmann::json;

int status_for(ErrorKind kind);
void send_json(httplib::Response& res, int status, const json& body);
// The same, gzip-compressed when the request accepts it: for answers that can be large.
void send_json(const httplib::Request& req, httplib::Response& res, int status, const json& body);
void send_error(httplib::Response& res, const Error& error);
inline void send_error(httplib::Response& res, ErrorKind kind, const std::string& message) {
  send_error(res, Error{kind, message});
}
// Bodies above this size are refused by parse_body with 413 (set once at start-up).
void set_json_body_limit(std::size_t bytes);
// Parses the request body as JSON; a broken body is a bad_request with a message for the user.
Result<json> parse_body(const httplib::Request& req);
// The token of an "authorization: Bearer ..." header, or empty.
std::string bearer_token(const httplib::Request& req);

}  // namespace varnel::http
