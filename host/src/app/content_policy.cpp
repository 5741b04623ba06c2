/*
 * Builds the policy text from fixed sources plus one wildcard derived from the default server's
 * address. Both public variants go through policy(), so they differ only where its development
 * flag is tested: the local ports in connect-src and the script-src rules.
 */
#include "app/content_policy.h"

#include <utility>

namespace varnel::app {

namespace {

// The page reaches the host commands through these, and may show files from the disk through the
// local-file pair; both are this shell's own names.
constexpr std::string_view kCommandChannel = "varnel-ipc: http://ipc.localhost";
constexpr std::string_view kLocalFiles = "varnel-asset: http://asset.localhost";

std::string host_of(std::string_view url) {
  if (auto scheme = url.find("://"); scheme != std::string_view::npos) {
    url.remove_prefix(scheme + 3);
  }
  // The path must go first, since an '@' or ':' in it would mislead the steps below.
  url = url.substr(0, url.find_first_of("/?#"));
  if (auto at = url.rfind('@'); at != std::string_view::npos) {
    url.remove_prefix(at + 1);
  }
  // An IPv6 host contains colons itself, so it is taken up to its bracket: "[::1]:3000" gives
  // "[::1]".
  if (!url.empty() && url.front() == '[') {
    return std::string(url.substr(0, url.find(']') + 1));
  }
  return std::string(url.substr(0, url.find(':')));
}

bool is_ip_address(const std::string& host) {
  if (!host.empty() && host.front() == '[') {
    return true;
  }
  return !host.empty() && host.find_first_not_of("0123456789.") == std::string::npos;
}

std::string policy(std::string_view default_server_url, bool development) {
  std::string connect = "'self' data: blob: ";
  connect += kCommandChannel;
  connect += " http: https: ws: wss: ws://localhost:1420 ws://127.0.0.1:1420 ";
  connect += development ? "http://localhost:* http://127.0.0.1:*"
                         : "http://localhost:3000 http://127.0.0.1:3000";
  connect += ' ';
  connect += wildcard_https_source(default_server_url);
  std::string images = "'self' data: http: https: ";
  images += kLocalFiles;
  // These views point into connect and images, which must be complete by now and stay unchanged
  // until the text is joined.
  const std::pair<std::string_view, std::string_view> directives[] = {
      {"default-src", "'self'"},
      {"connect-src", connect},
      {"img-src", images},
      {"style-src", "'self' 'unsafe-inline'"},
      {"script-src", development ? "'self' 'unsafe-inline' 'unsafe-eval'" : "'self'"},
  };
  std::string out;
  for (const auto& [name, sources] : directives) {
    if (!out.empty()) {
      out += "; ";
    }
    out += name;
    out += ' ';
    out += sources;
  }
  return out;
}

}  // namespace

std::string wildcard_https_source(std::string_view default_server_url) {
  std::string host = host_of(default_server_url);
  if (host.empty()) {
    host = "localhost";
  }
  if (is_ip_address(host)) {
    return "https://" + host + ":*";
  }
  // Keep the hosting domain: drop the first label when three or more are left.
  std::size_t labels = 1;
  for (char c : host) {
    labels += c == '.' ? 1 : 0;
  }
  // "bank.example.com" has three labels and becomes "example.com"; "example.com" has two and stays
  // whole.
  if (labels >= 3) {
    host = host.substr(host.find('.') + 1);
  }
  return "https://*." + host;
}

std::string production_policy(std::string_view default_server_url) {
  return policy(default_server_url, false);
}

std::string development_policy(std::string_view default_server_url) {
  return policy(default_server_url, true);
}

}  // namespace varnel::app
