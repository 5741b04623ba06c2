/*
 * Works out which address and scheme a request really came from when reverse proxies stand in
 * between. The peer is checked against the configured ranges first, and forwarded headers are
 * looked at only if it matches. The hops are then walked from the nearest proxy back towards the
 * client, stopping at the first one that is not a trusted proxy.
 */
#include "http/client_address.h"

#include <algorithm>
#include <sstream>

namespace varnel::http {

namespace {

std::string trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::vector<std::string> split_commas(const std::vector<std::string>& values) {
  std::vector<std::string> items;
  for (const auto& value : values) {
    std::stringstream in(value);
    std::string item;
    while (std::getline(in, item, ',')) items.push_back(trim(item));
  }
  // Several headers become one list in their original order. An empty value adds nothing, which is
  // how a missing X-Forwarded-Proto leaves the scheme unset.
  return items;
}

// "1.2.3.4:5678" and "[::1]:5678" name the address with a port some proxies add.
std::string without_port(const std::string& item) {
  if (item.size() > 1 && item.front() == '[') {
    const auto close = item.find(']');
    // For "[::1]:5678" the bracket closes at 4, and substr(1, 3) gives "::1".
    return close == std::string::npos ? item : item.substr(1, close - 1);
  }
  // Exactly one colon means an IPv4 address with a port; a bare IPv6 address has at least two and
  // is kept whole.
  const auto colon = item.find(':');
  if (colon != std::string::npos && item.find(':', colon + 1) == std::string::npos) {
    return item.substr(0, colon);
  }
  return item;
}

}  // namespace

std::optional<TrustedProxies> TrustedProxies::parse(const std::vector<std::string>& entries) {
  std::vector<IpRange> ranges;
  for (const auto& entry : entries) {
    auto range = parse_ip_range(trim(entry));
    if (!range) return std::nullopt;
    ranges.push_back(*range);
  }
  return TrustedProxies(std::move(ranges));
}

bool TrustedProxies::trusts(const std::string& address) const {
  const auto parsed = parse_ip_address(address);
  if (!parsed) return false;
  return std::any_of(ranges_.begin(), ranges_.end(),
                     [&](const IpRange& range) { return range.contains(*parsed); });
}

ClientOrigin resolve_client(const TrustedProxies& proxies, const std::string& peer,
                            const std::vector<std::string>& forwarded_for,
                            const std::string& forwarded_proto) {
  ClientOrigin origin{peer, std::nullopt};
  if (!proxies.trusts(peer)) return origin;
  const auto hops = split_commas(forwarded_for);
  // With "client, proxy" the proxy is taken first and, being trusted, gives way to the client. If
  // every hop is trusted, the left-most one stands.
  for (auto hop = hops.rbegin(); hop != hops.rend(); ++hop) {
    const std::string address = without_port(*hop);
    if (!parse_ip_address(address)) break;  // a malformed hop ends what can be believed
    origin.address = address;
    if (!proxies.trusts(address)) break;
  }
  const auto protos = split_commas({forwarded_proto});
  if (!protos.empty()) {
    std::string scheme = protos.front();
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (scheme == "http" || scheme == "https") origin.scheme = scheme;
  }
  return origin;
}

}  // namespace varnel::http
