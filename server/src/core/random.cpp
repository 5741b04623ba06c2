/*
 * Draws random bytes from libsodium and encodes them as text; both generators call ensure_sodium()
 * before drawing.
 */
#include "core/random.h"

#include <sodium.h>

#include <stdexcept>
#include <vector>

namespace varnel {

void ensure_sodium() {
  // The result is kept: after a failed start, later calls throw too.
  static const bool ready = sodium_init() >= 0;
  if (!ready) throw std::runtime_error("libsodium could not be initialised");
}

std::string to_hex(const unsigned char* data, std::size_t size) {
  // The extra byte holds the terminating NUL that sodium_bin2hex writes; it is removed below.
  std::string out(size * 2 + 1, '\0');
  sodium_bin2hex(out.data(), out.size(), data, size);
  out.pop_back();
  return out;
}

std::string new_record_id() {
  ensure_sodium();
  unsigned char bytes[12];
  randombytes_buf(bytes, sizeof bytes);
  return to_hex(bytes, sizeof bytes);
}

std::string random_base64url(std::size_t bytes) {
  ensure_sodium();
  std::vector<unsigned char> raw(bytes);
  randombytes_buf(raw.data(), raw.size());
  const auto variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
  std::string out(sodium_base64_ENCODED_LEN(bytes, variant), '\0');
  sodium_bin2base64(out.data(), out.size(), raw.data(), raw.size(), variant);
  // Cuts the text at its NUL: 32 bytes leave 43 characters.
  out.resize(out.find('\0'));
  sodium_memzero(raw.data(), raw.size());
  return out;
}

}  // namespace varnel
