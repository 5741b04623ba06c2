#pragma once
// Textual IPv4/IPv6 addresses as 16 bytes (IPv4 as ::ffff:a.b.c.d), address ranges in CIDR form,
// and the key under which limits count a client: its IPv4 address, or its IPv6 /64 network
// (one subscriber usually holds a whole /64).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace varnel {

struct IpAddress {
  std::array<std::uint8_t, 16> bytes{};
  bool is_v4() const;
};

std::optional<IpAddress> parse_ip_address(std::string_view text);

struct IpRange {
  IpAddress network;
  int prefix_bits = 128;  // counted over the 16-byte form: an IPv4 /24 is 96 + 24
  bool contains(const IpAddress& address) const;
};

// "10.0.0.0/8", "fd00::/8" or a single address; nothing when malformed.
std::optional<IpRange> parse_ip_range(std::string_view text);

// The address itself for IPv4 (and for text that is no address), the /64 network for IPv6.
std::string client_limit_key(const std::string& address);

}  // namespace varnel
