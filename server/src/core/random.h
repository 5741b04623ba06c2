#pragma once
// Randomness from libsodium: record ids, session tokens and generated passwords.
#include <cstddef>
#include <string>

namespace varnel {

// Initialises libsodium once; safe to call from any thread.
void ensure_sodium();
// A fresh opaque record id: 24 lowercase hex characters (96 random bits).
std::string new_record_id();
// `bytes` random bytes encoded as unpadded base64url.
std::string random_base64url(std::size_t bytes);
std::string to_hex(const unsigned char* data, std::size_t size);

}  // namespace varnel
