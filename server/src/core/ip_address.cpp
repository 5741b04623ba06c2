/*
 * Parses addresses and CIDR ranges into one 16-byte form, so that IPv4 and IPv6 are compared by
 * the same code. IPv4 gets the ::ffff prefix in front of its four bytes, and its range prefixes
 * are shifted by 96 bits to match. client_limit_key() uses the same parser to reduce an IPv6
 * address to its network.
 */
#include "core/ip_address.h"

#include <arpa/inet.h>

#include <charconv>
#include <cstring>

namespace varnel {

namespace {

constexpr std::array<std::uint8_t, 12> kV4Mapped = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};

}  // namespace

bool IpAddress::is_v4() const {
  return std::memcmp(bytes.data(), kV4Mapped.data(), kV4Mapped.size()) == 0;
}

std::optional<IpAddress> parse_ip_address(std::string_view text) {
  // A bracketed IPv6 literal and a zone suffix ("fe80::1%eth0") are accepted as the address.
  if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
    text = text.substr(1, text.size() - 2);
  }
  if (const auto zone = text.find('%'); zone != std::string_view::npos) text = text.substr(0, zone);
  // 45 characters is the longest textual IPv6 form, one with an embedded IPv4 address.
  if (text.empty() || text.size() > 45) return std::nullopt;
  const std::string copy(text);
  IpAddress address;
  in_addr v4{};
  if (inet_pton(AF_INET, copy.c_str(), &v4) == 1) {
    std::memcpy(address.bytes.data(), kV4Mapped.data(), kV4Mapped.size());
    // inet_pton writes network byte order, so the bytes can be copied as they are.
    std::memcpy(address.bytes.data() + 12, &v4, 4);
    return address;
  }
  in6_addr v6{};
  if (inet_pton(AF_INET6, copy.c_str(), &v6) == 1) {
    std::memcpy(address.bytes.data(), &v6, 16);
    return address;
  }
  return std::nullopt;
}

bool IpRange::contains(const IpAddress& address) const {
  int bits = prefix_bits;
  for (std::size_t i = 0; i < 16 && bits > 0; ++i, bits -= 8) {
    // An IPv4 /20 is stored as 116 bits: the first 14 bytes must match in full, the next has 4
    // bits left and is compared under 0xF0, and the last is not compared. With 0 bits every
    // address matches.
    const auto mask = static_cast<std::uint8_t>(bits >= 8 ? 0xFF : 0xFF << (8 - bits));
    if ((address.bytes[i] & mask) != (network.bytes[i] & mask)) return false;
  }
  return true;
}

std::optional<IpRange> parse_ip_range(std::string_view text) {
  const auto slash = text.find('/');
  auto address = parse_ip_address(text.substr(0, slash));
  if (!address) return std::nullopt;
  IpRange range{*address, 128};
  if (slash == std::string_view::npos) return range;
  const auto digits = text.substr(slash + 1);
  int bits = -1;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), bits);
  const int most = address->is_v4() ? 32 : 128;
  // The digits must be consumed to the end, so "8x" and an empty prefix fail; a negative number
  // parses but is refused here.
  if (error != std::errc() || end != digits.data() + digits.size() || bits < 0 || bits > most) {
    return std::nullopt;
  }
  range.prefix_bits = address->is_v4() ? 96 + bits : bits;
  return range;
}

std::string client_limit_key(const std::string& address) {
  const auto parsed = parse_ip_address(address);
  if (!parsed || parsed->is_v4()) return address;
  in6_addr network{};
  // The first 8 bytes are the /64 network; the rest stays zero, so 2001:db8::1 gives
  // "2001:db8::/64".
  std::memcpy(&network, parsed->bytes.data(), 8);
  char text[INET6_ADDRSTRLEN] = {};
  inet_ntop(AF_INET6, &network, text, sizeof text);
  return std::string(text) + "/64";
}

}  // namespace varnel
