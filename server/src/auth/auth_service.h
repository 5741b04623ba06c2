#pragma once
// Sign-in, bearer-token sessions and user administration over a UserStore. Tokens carry 256
// random bits and are stored only as BLAKE2b hashes; a session ends after 30 days unused.
#include <cstdint>
#include <optional>
#include <string>

#include "auth/hashing_gate.h"
#include "auth/sign_in_limiter.h"
#include "core/result.h"
#include "store/user_store.h"

namespace varnel::auth {

struct SignedIn {
  std::string token;
  store::User user;
};

struct NewAccount {
  std::string username;
  std::optional<std::string> email;
  std::optional<std::string> name;
  std::string role = "user";
  std::string password;
};

// How many sign-in password checks run at once, and how many may wait for a turn.
struct HashingLimits {
  std::size_t concurrent = 2;
  std::size_t max_waiting = 16;
};

inline constexpr std::int64_t kSessionIdleLimit = 30LL * 24 * 60 * 60;

class AuthService {
 public:
  AuthService(store::UserStore& users, SignInLimits limits, HashingLimits hashing = {});

  // `identity` is a user name or an e-mail address; `address` the client's network address.
  Result<SignedIn> sign_in(const std::string& identity, const std::string& password,
                           const std::string& address);
  // The user of a valid token, or nothing.
  Result<std::optional<store::User>> authenticate(const std::string& token);
  Status sign_out(const std::string& token);

  Result<store::User> add_user(const NewAccount& account);
  // Looks a user up by user name or e-mail (for the administration commands).
  Result<store::User> find_user(const std::string& identity);
  Status change_password(const std::string& identity, const std::string& password);
  Status set_disabled(const std::string& identity, bool disabled);
  Status set_role(const std::string& identity, const std::string& role);

  store::UserStore& users() { return users_; }

 private:
  store::UserStore& users_;
  SignInLimiter limiter_;
  HashingGate hashing_;
  std::string dummy_hash_;  // verified against when the user does not exist, to even out timing
};

std::string hash_token(const std::string& token);

}  // namespace varnel::auth
