/*
 * Hashes and checks passwords with libsodium's Argon2id, generates random ones, and screens new
 * ones by length.
 */
#include "auth/password.h"

#include <sodium.h>

#include "core/random.h"

namespace varnel::auth {

std::optional<std::string> hash_password(const std::string& password) {
  ensure_sodium();
  char out[crypto_pwhash_STRBYTES];
  // The text written to `out` holds the random salt and the cost limits, so verify_password needs
  // no other data and equal passwords give different hashes.
  if (crypto_pwhash_str_alg(out, password.data(), password.size(),
                            crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                            crypto_pwhash_ALG_ARGON2ID13) != 0) {
    return std::nullopt;
  }
  return std::string(out);
}

bool verify_password(const std::string& hash, const std::string& password) {
  ensure_sodium();
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

// 15 bytes are 120 bits, which fill 20 base64url characters exactly, with no padding.
std::string generate_password() { return random_base64url(15); }

std::optional<std::string> password_problem(const std::string& password) {
  if (password.size() < kMinPasswordLength) {
    return "密码至少需要 " + std::to_string(kMinPasswordLength) + " 个字符";
  }
  if (password.size() > 1024) return std::string("密码过长");
  return std::nullopt;
}

}  // namespace varnel::auth
