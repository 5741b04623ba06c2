// Sign-in by user name or e-mail, sign-out and the session read under /api/auth/.
#include "auth/auth_service.h"
#include "http/api_server.h"
#include "http/json_io.h"
#include "http/user_json.h"

namespace varnel::http {

namespace {

// Refusals of the sign-in page carry the text under both keys: the page shows `message`.
void refuse(httplib::Response& res, const Error& error) {
  // send_error fills in the response first, and its body is then read back to copy the text. The
  // parse does not throw, so a body that is no JSON object leaves the response as send_error made
  // it.
  send_error(res, error);
  json body = json::parse(res.body, nullptr, false);
  if (!body.is_object()) return;
  body["message"] = body["error"];
  send_json(res, status_for(error.kind), body);
}

// The string under `key`, or nothing; never copies the body's values.
const std::string* string_field(const json& body, const char* key) {
  if (!body.is_object()) return nullptr;
  const auto found = body.find(key);
  if (found == body.end() || !found->is_string()) return nullptr;
  const auto& text = found->get_ref<const std::string&>();
  // An empty string counts as missing, so sign_in asks for the field instead of trying it. The
  // pointer leads into `body`, which must outlive it.
  return text.empty() ? nullptr : &text;
}

// Both sign-in routes end here and differ only in the body field that names the user. The identity
// is checked before the password, so a request lacking both is asked for the identity.
void sign_in(auth::AuthService& auth, const char* identity_key, const httplib::Request& req,
             httplib::Response& res) {
  auto body = parse_body(req);
  if (!body) return refuse(res, body.error());
  const std::string* identity = string_field(*body, identity_key);
  const std::string* password = string_field(*body, "password");
  if (identity == nullptr) return refuse(res, Error{ErrorKind::bad_request, "请输入用户名或邮箱"});
  if (password == nullptr) return refuse(res, Error{ErrorKind::bad_request, "请输入密码"});
  auto signed_in = auth.sign_in(*identity, *password, req.remote_addr);
  if (!signed_in) return refuse(res, signed_in.error());
  res.set_header("set-auth-token", signed_in->token);
  send_json(
      res, 200,
      json{{"token", signed_in->token}, {"user", user_json(signed_in->user)}, {"redirect", false}});
}

}  // namespace

// The handlers hold `auth` by reference, so the service must outlive the server.
void add_auth_routes(httplib::Server& server, auth::AuthService& auth) {
  server.Post("/api/auth/sign-in/username",
              [&auth](const httplib::Request& req, httplib::Response& res) {
                sign_in(auth, "username", req, res);
              });
  server.Post("/api/auth/sign-in/email",
              [&auth](const httplib::Request& req, httplib::Response& res) {
                sign_in(auth, "email", req, res);
              });
  server.Post("/api/auth/sign-out", [&auth](const httplib::Request& req, httplib::Response& res) {
    if (auto done = auth.sign_out(bearer_token(req)); !done) return send_error(res, done.error());
    send_json(res, 200, json{{"success", true}});
  });
  server.Get("/api/auth/get-session", [&auth](const httplib::Request& req, httplib::Response& res) {
    auto user = auth.authenticate(bearer_token(req));
    if (!user) return send_error(res, user.error());
    // Two layers to unpack: an error above means the lookup itself failed, while an empty optional
    // here means it worked but found no user for the token.
    if (!user->has_value())
      return refuse(res, Error{ErrorKind::unauthorized, "未登录或会话已过期"});
    send_json(res, 200, json{{"user", user_json(**user)}});
  });
}

}  // namespace varnel::http
