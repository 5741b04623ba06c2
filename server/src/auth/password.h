#pragma once
// Password hashes: Argon2id through libsodium, in its self-describing text form.
#include <optional>
#include <string>

namespace varnel::auth {

inline constexpr std::size_t kMinPasswordLength = 8;

// Empty optional when hashing failed (out of memory).
std::optional<std::string> hash_password(const std::string& password);
bool verify_password(const std::string& hash, const std::string& password);
// A readable random password for a generated first admin account.
std::string generate_password();
// Chinese refusal text, or nothing when the password is acceptable.
std::optional<std::string> password_problem(const std::string& password);

}  // namespace varnel::auth
