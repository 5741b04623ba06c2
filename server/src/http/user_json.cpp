/*
 * Builds the JSON form of a user and turns a request's bearer token into a user. When
 * require_user() returns nothing it has already written the error answer, so the handler should
 * just return.
 */
#include "http/user_json.h"

#include "http/json_io.h"

namespace varnel::http {

namespace {

nlohmann::json optional_text(const std::optional<std::string>& text) {
  return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
}

}  // namespace

nlohmann::json user_json(const store::User& user) {
  return {{"id", user.id},
          {"name", optional_text(user.name)},
          {"email", optional_text(user.email)},
          {"username", user.username},
          {"image", optional_text(user.image)},
          {"role", user.role},
          {"createdAt", user.created_at}};
}

std::optional<store::User> require_user(auth::AuthService& auth, const httplib::Request& req,
                                        httplib::Response& res) {
  auto user = auth.authenticate(bearer_token(req));
  if (!user) {
    send_error(res, user.error());
    return std::nullopt;
  }
  // The check itself worked but found no user: the outer result holds a value, the inner optional
  // is empty.
  if (!user->has_value()) {
    send_error(res, ErrorKind::unauthorized, "未登录或会话已过期，请重新登录");
    return std::nullopt;
  }
  return std::move(*user);
}

}  // namespace varnel::http
