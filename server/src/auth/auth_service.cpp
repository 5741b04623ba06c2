/*
 * Signs users in and out, resolves bearer tokens to users, and administers accounts, all through
 * one UserStore. A sign-in passes the limiter, looks up the credentials, takes a hashing turn,
 * checks the password, and only then stores a session under the token's hash; the token itself
 * goes back to the caller alone. The methods that change an existing account first resolve a user
 * name or e-mail address with find_user, then write by user id.
 */
#include "auth/auth_service.h"

#include <sodium.h>

#include <algorithm>

#include "auth/password.h"
#include "core/clock.h"
#include "core/random.h"

namespace varnel::auth {

namespace {

// The lambda takes unsigned char because std::tolower is undefined for negative values, which
// UTF-8 bytes become where char is signed.
std::string lowercase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool valid_role(const std::string& role) { return role == "admin" || role == "user"; }

// Bytes from 0x80 up are let through so that UTF-8 names outside ASCII, such as Chinese ones, are
// accepted.
bool valid_username(const std::string& name) {
  if (name.empty() || name.size() > 64) return false;
  return std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '_' || c == '-' || c == '.' || c >= 0x80;
  });
}

// A check of shape only: text on both sides of the first '@', no blanks, at most 254 bytes. `a@b`
// passes, `@b` and `a@` do not.
bool plausible_email(const std::string& email) {
  const auto at = email.find('@');
  return at != std::string::npos && at > 0 && at + 1 < email.size() && email.size() <= 254 &&
         email.find_first_of(" \t\r\n") == std::string::npos;
}

}  // namespace

// No key or salt goes in, so the same token gives the same text each time and a session can be
// looked up by it.
std::string hash_token(const std::string& token) {
  ensure_sodium();
  unsigned char digest[32];
  crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(token.data()),
                     token.size(), nullptr, 0);
  return to_hex(digest, sizeof digest);
}

AuthService::AuthService(store::UserStore& users, SignInLimits limits, HashingLimits hashing)
    : users_(users),
      limiter_(limits),
      hashing_(hashing.concurrent, hashing.max_waiting),
      dummy_hash_(hash_password(random_base64url(16)).value_or("")) {}

// begin_attempt counts the attempt as a failure up front, so each later exit has to settle it:
// cancel_attempt if the password was not checked, record_success if it matched, and nothing if it
// was wrong.
Result<SignedIn> AuthService::sign_in(const std::string& identity, const std::string& password,
                                      const std::string& address) {
  // Only the limiter sees the lowercased form, so `Ann` and `ann` share one allowance; the store
  // gets the identity as typed.
  const std::string key = lowercase(identity);
  if (const auto wait = limiter_.begin_attempt(key, address); wait > 0) {
    // Rounds up to whole minutes: 60 seconds give 1, 61 give 2. The exact seconds travel in the
    // error beside the text.
    const auto minutes = (wait + 59) / 60;
    return Error{ErrorKind::too_many_requests,
                 "登录尝试过于频繁，请 " + std::to_string(minutes) + " 分钟后再试", wait};
  }
  auto found = users_.find_credentials(identity);
  if (!found) {
    limiter_.cancel_attempt(key, address);
    return found.error();
  }
  bool matches = false;
  {
    // The turn lives only in this block, so it is given back before the session is written.
    auto turn = hashing_.enter();
    if (!turn) {
      limiter_.cancel_attempt(key, address);
      return Error{ErrorKind::too_many_requests, "登录请求过多，服务器正忙，请稍后再试", 2};
    }
    // For an unknown identity the comma expression runs the check for its cost alone and yields
    // false, so the code after the mismatch return can rely on a user being present.
    matches = found->has_value() ? verify_password((*found)->password_hash, password)
                                 : (verify_password(dummy_hash_, password), false);
  }
  if (!matches) return make_error(ErrorKind::unauthorized, "用户名或密码错误");
  // Settled before the disabled check, so a right password on a disabled account is not counted as
  // a failure. That the account is disabled is told only after the password matched.
  limiter_.record_success(key, address);
  const store::User& user = (*found)->user;
  if (user.disabled) return make_error(ErrorKind::forbidden, "该账号已停用，请联系系统管理员");
  SignedIn signed_in{random_base64url(32), user};
  if (auto stored = users_.create_session(hash_token(signed_in.token), user.id, unix_seconds_now());
      !stored) {
    return stored.error();
  }
  return signed_in;
}

Result<std::optional<store::User>> AuthService::authenticate(const std::string& token) {
  // An empty or overlong token means "no user", not an error, and is answered without hashing or a
  // store query.
  if (token.empty() || token.size() > 512) return std::optional<store::User>();
  return users_.session_user(hash_token(token), unix_seconds_now(), kSessionIdleLimit);
}

Status AuthService::sign_out(const std::string& token) {
  if (token.empty()) return ok_status();
  return users_.delete_session(hash_token(token));
}

// The checks run first and the costly hash last. Names may not hold '@', which keeps them apart
// from e-mail addresses where an identity can be either.
Result<store::User> AuthService::add_user(const NewAccount& account) {
  if (!valid_username(account.username) || account.username.find('@') != std::string::npos) {
    return make_error(ErrorKind::invalid,
                      "用户名只能包含字母、数字、汉字和 _ - .，且不能含有 @，最长 64 个字符");
  }
  if (account.email && !plausible_email(*account.email)) {
    return make_error(ErrorKind::invalid, "邮箱格式不正确");
  }
  if (!valid_role(account.role)) return make_error(ErrorKind::invalid, "角色只能是 admin 或 user");
  if (auto problem = password_problem(account.password)) {
    return make_error(ErrorKind::invalid, *problem);
  }
  auto hash = hash_password(account.password);
  if (!hash) return make_error(ErrorKind::internal, "无法计算密码哈希");
  return users_.create_user(
      store::NewUser{account.username, account.email, account.name, account.role, *hash});
}

Result<store::User> AuthService::find_user(const std::string& identity) {
  auto found = users_.find_credentials(identity);
  if (!found) return found.error();
  if (!found->has_value()) return make_error(ErrorKind::not_found, "用户不存在：" + identity);
  return (*found)->user;
}

Status AuthService::change_password(const std::string& identity, const std::string& password) {
  if (auto problem = password_problem(password)) return make_error(ErrorKind::invalid, *problem);
  auto user = find_user(identity);
  if (!user) return user.error();
  // Hashed only once the user is known to exist, so a mistyped identity costs no hash.
  auto hash = hash_password(password);
  if (!hash) return make_error(ErrorKind::internal, "无法计算密码哈希");
  return users_.set_password_hash(user->id, *hash);
}

Status AuthService::set_disabled(const std::string& identity, bool disabled) {
  auto user = find_user(identity);
  if (!user) return user.error();
  return users_.set_disabled(user->id, disabled);
}

Status AuthService::set_role(const std::string& identity, const std::string& role) {
  if (!valid_role(role)) return make_error(ErrorKind::invalid, "角色只能是 admin 或 user");
  auto user = find_user(identity);
  if (!user) return user.error();
  return users_.set_role(user->id, role);
}

}  // namespace varnel::auth
