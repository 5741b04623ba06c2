/*
 * Downloads the body of an http or https address into memory with libcurl. While the transfer
 * runs, curl calls back for two decisions: whether a socket to a resolved address may be opened,
 * and whether more bytes still fit. Both callbacks record a refusal in one Download, which
 * fetch_url reads afterwards to choose the error. Whether the body is an image is not checked
 * here.
 */
#include "media/url_fetch.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

namespace varnel::media {

namespace {

bool internal_v4(std::uint32_t host_order) {
  const auto in = [&](std::uint32_t net, int bits) {
    // Shifting a 32-bit value by 32 is undefined, so a prefix of 0 bits gets its mask separately.
    // For 8 bits the mask is 0xFF000000.
    const std::uint32_t mask = bits == 0 ? 0 : ~std::uint32_t{0} << (32 - bits);
    return (host_order & mask) == (net & mask);
  };
  return in(0x00000000, 8) ||   // "this" network
         in(0x0A000000, 8) ||   // 10/8
         in(0x64400000, 10) ||  // carrier-grade NAT
         in(0x7F000000, 8) ||   // loopback
         in(0xA9FE0000, 16) ||  // link-local, cloud metadata 169.254.169.254
         in(0xAC100000, 12) ||  // 172.16/12
         in(0xC0000000, 24) ||  // IETF protocol assignments
         in(0xC0A80000, 16) ||  // 192.168/16
         in(0xC6120000, 15) ||  // benchmarking
         in(0xE0000000, 4) ||   // multicast
         in(0xF0000000, 4);     // reserved, broadcast
}

// Lives on fetch_url's stack and reaches the callbacks as a raw pointer, so it must stay in place
// until the transfer has ended. The limits are set before the transfer and the flags during it.
struct Download {
  std::string body;
  std::size_t max_bytes = 0;
  bool too_large = false;
  bool refused_address = false;
  bool allow_private = false;
};

std::size_t on_data(char* data, std::size_t size, std::size_t count, void* user) {
  auto* download = static_cast<Download*>(user);
  const std::size_t bytes = size * count;
  // Counts the bytes that really arrive, so the cap holds even when the server announced no size.
  // A body of exactly max_bytes still passes.
  if (download->body.size() + bytes > download->max_bytes) {
    download->too_large = true;
    return 0;  // aborts the transfer
  }
  download->body.append(data, bytes);
  return bytes;
}

curl_socket_t open_socket(void* user, curlsocktype, curl_sockaddr* address) {
  auto* download = static_cast<Download*>(user);
  if (!download->allow_private && is_internal_address(&address->addr)) {
    // The flag stays set even if another address of the host is tried next, and fetch_url then
    // rejects the whole fetch.
    download->refused_address = true;
    return CURL_SOCKET_BAD;
  }
  return socket(address->family, address->socktype, address->protocol);
}

struct CurlDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

}  // namespace

bool is_internal_address(const sockaddr* address) {
  if (address->sa_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
    return internal_v4(ntohl(v4->sin_addr.s_addr));
  }
  if (address->sa_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
    const unsigned char* b = v6->sin6_addr.s6_addr;
    static const unsigned char zero[16] = {};
    if (std::memcmp(b, zero, 15) == 0 && (b[15] == 0 || b[15] == 1)) return true;  // :: and ::1
    // The mask ignores the lowest bit of the first byte, so both fc and fd match.
    if ((b[0] & 0xFE) == 0xFC) return true;                                        // fc00::/7
    // Only the top two bits of the second byte count: fe9a has 0x9A & 0xC0 = 0x80 and is
    // link-local too.
    if (b[0] == 0xFE && (b[1] & 0xC0) == 0x80) return true;                        // fe80::/10
    if (b[0] == 0xFE && (b[1] & 0xC0) == 0xC0) return true;                        // fec0::/10
    if (b[0] == 0xFF) return true;                                                 // multicast
    if (b[0] == 0x20 && b[1] == 0x02) return true;  // 2002::/16, 6to4: any IPv4 behind it
    static const unsigned char local_nat64[6] = {0, 0x64, 0xFF, 0x9B, 0, 0x01};
    if (std::memcmp(b, local_nat64, 6) == 0) return true;  // 64:ff9b:1::/48
    static const unsigned char mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    static const unsigned char nat64[12] = {0, 0x64, 0xFF, 0x9B, 0, 0, 0, 0, 0, 0, 0, 0};
    if (std::memcmp(b, mapped, 12) == 0 || std::memcmp(b, nat64, 12) == 0) {
      std::uint32_t v4;
      std::memcpy(&v4, b + 12, 4);
      return internal_v4(ntohl(v4));
    }
    return false;
  }
  return true;  // anything else is not an Internet address
}

Result<std::string> fetch_url(const std::string& url, const FetchSettings& settings) {
  // When "://" is missing, this takes the whole string as the scheme; the test below rejects that
  // case.
  std::string scheme = url.substr(0, url.find("://"));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (url.find("://") == std::string::npos || (scheme != "http" && scheme != "https")) {
    return make_error(ErrorKind::invalid, "url: 只支持 http 或 https 地址");
  }
  static std::once_flag curl_ready;
  // Curl's global setup must come before any handle is made. call_once runs it a single time and
  // makes concurrent first callers wait for it.
  std::call_once(curl_ready, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) return make_error(ErrorKind::internal, "curl_easy_init failed");
  Download download;
  download.max_bytes = settings.max_bytes;
  download.allow_private = settings.allow_private;
  CURL* h = curl.get();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 3L);
  curl_easy_setopt(h, CURLOPT_TIMEOUT, settings.timeout_seconds);
  // Connecting gets at most 10 seconds of the total: the default of 15 gives 10, a setting of 5
  // gives 5.
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, std::min(settings.timeout_seconds, 10L));
  // Keeps curl from using signals for its timeouts, which would disturb a process with several
  // threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_PROXY, "");  // the guard must see the real peer
  // Lets curl give up early on a size the server announces; on_data enforces the same cap on the
  // bytes received.
  curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(settings.max_bytes));
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_data);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &download);
  curl_easy_setopt(h, CURLOPT_OPENSOCKETFUNCTION, open_socket);
  curl_easy_setopt(h, CURLOPT_OPENSOCKETDATA, &download);
  curl_easy_setopt(h, CURLOPT_USERAGENT, "varnel-server");
  const CURLcode code = curl_easy_perform(h);
  // The flags are read before the curl code, because a refusal by a callback reaches curl only as
  // a general connect or write error and would be reported below as a bad gateway.
  if (download.refused_address) {
    return make_error(ErrorKind::invalid, "url: 不允许抓取内网、本机或链路本地地址");
  }
  if (download.too_large || code == CURLE_FILESIZE_EXCEEDED) {
    return make_error(ErrorKind::payload_too_large,
                      "图片过大（上限 " + std::to_string(settings.max_bytes >> 20) + " MB）");
  }
  if (code == CURLE_OPERATION_TIMEDOUT) return make_error(ErrorKind::bad_gateway, "抓取图片超时");
  if (code != CURLE_OK) {
    return make_error(ErrorKind::bad_gateway,
                      std::string("抓取图片失败：") + curl_easy_strerror(code));
  }
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  // Curl reports success for a completed HTTP error reply as well, so without this test the body
  // of a 404 page would be returned as the picture.
  if (status < 200 || status > 299) {
    return make_error(ErrorKind::bad_gateway,
                      "抓取图片失败（HTTP " + std::to_string(status) + "）");
  }
  return std::move(download.body);
}

}  // namespace varnel::media
