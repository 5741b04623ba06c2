#pragma once
// The session user as the client reads it, and the bearer-token check shared by the routes.
#include <httplib.h>

#include <nlohmann/json.hpp>
#include <optional>

#include "auth/auth_service.h"
#include "store/user_store.h"

namespace varnel::http {

nlohmann::json user_json(const store::User& user);
// The signed-in user of the request, or nothing after answering 401.
std::optional<store::User> require_user(auth::AuthService& auth, const httplib::Request& req,
                                        httplib::Response& res);

}  // namespace varnel::http
