#pragma once
// Users and their sign-in sessions, as the auth service needs them. SqlUserStore implements it on
// either database.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"

namespace varnel::store {

struct User {
  std::string id;
  std::string username;
  std::optional<std::string> email;
  std::optional<std::string> name;
  std::optional<std::string> image;
  std::string role;  // "admin" or "user"
  bool disabled = false;
  std::string created_at;
};

struct NewUser {
  std::string username;
  std::optional<std::string> email;
  std::optional<std::string> name;
  std::string role;
  std::string password_hash;
};

struct UserCredentials {
  User user;
  std::string password_hash;
};

class UserStore {
 public:
  virtual ~UserStore() = default;

  virtual Result<User> create_user(const NewUser& user) = 0;  // conflict when taken
  virtual Result<std::vector<User>> list_users() = 0;
  virtual Result<std::int64_t> count_users() = 0;
  // By user name, or by e-mail when the identity contains "@"; case-insensitive.
  virtual Result<std::optional<UserCredentials>> find_credentials(const std::string& identity) = 0;
  // The next three also end every session of the user.
  virtual Status set_password_hash(const std::string& user_id, const std::string& hash) = 0;
  virtual Status set_disabled(const std::string& user_id, bool disabled) = 0;
  virtual Status set_role(const std::string& user_id, const std::string& role) = 0;

  virtual Status create_session(const std::string& token_hash, const std::string& user_id,
                                std::int64_t now) = 0;
  // The session's user when the token is known, the user enabled and the session used within
  // `idle_limit` seconds; refreshes the session's last use.
  virtual Result<std::optional<User>> session_user(const std::string& token_hash, std::int64_t now,
                                                   std::int64_t idle_limit) = 0;
  virtual Status delete_session(const std::string& token_hash) = 0;
};

}  // namespace varnel::store
