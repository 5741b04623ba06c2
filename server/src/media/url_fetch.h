#pragma once
// Fetching an image from an address for upload-by-url: http and https only, a size cap, a time
// limit, and no connection to loopback, private, link-local or cloud metadata addresses (checked
// on every address actually connected, redirects included) unless the setting allows them.
#include <sys/socket.h>

#include <string>

#include "core/result.h"

namespace varnel::media {

struct FetchSettings {
  std::size_t max_bytes = 10u << 20;
  long timeout_seconds = 15;
  bool allow_private = false;
};

// True for addresses an outside fetch must not reach.
bool is_internal_address(const sockaddr* address);

Result<std::string> fetch_url(const std::string& url, const FetchSettings& settings);

}  // namespace varnel::media
