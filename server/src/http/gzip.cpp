/*
 * Compresses answers in memory and decides per request whether the packed form is sent. send_body
 * uses it only for bodies of at least 1024 bytes, when the client allows gzip and the result is
 * smaller. An empty string from gzip_compress means failure, and the plain body then goes out.
 */
#include "http/gzip.h"

#include <zlib.h>

#include <algorithm>
#include <memory>

namespace varnel::http {

namespace {

std::string_view trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

}  // namespace

std::string gzip_compress(std::string_view data) {
  z_stream stream{};
  // 15 window bits plus 16 selects the gzip wrapper browsers expect.
  if (deflateInit2(&stream, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  // deflateBound covers the worst case, so a single deflate call with Z_FINISH can complete the
  // stream; any status but Z_STREAM_END counts as failure.
  std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return status == Z_STREAM_END ? out : std::string{};
}

// The first gzip or * entry decides: "br, gzip;q=0" gives false, "gzip;q=0.5, br" gives true, and
// an empty value gives false.
bool accepts_gzip(std::string_view accept_encoding) {
  while (!accept_encoding.empty()) {
    const auto comma = accept_encoding.find(',');
    auto item = trim(accept_encoding.substr(0, comma));
    accept_encoding =
        comma == std::string_view::npos ? std::string_view{} : accept_encoding.substr(comma + 1);
    const auto semicolon = item.find(';');
    const auto name = trim(item.substr(0, semicolon));
    if (name != "gzip" && name != "*") continue;
    if (semicolon == std::string_view::npos) return true;
    const auto params = trim(item.substr(semicolon + 1));
    return !(params == "q=0" || params == "q=0.0" || params == "q=0.00" || params == "q=0.000");
  }
  return false;
}

void send_body(const httplib::Request& req, httplib::Response& res, std::string body,
               const std::string& type) {
  if (body.size() >= 1024) {
    // Set even when the plain body is sent, because caches must know that the answer depends on
    // this request header.
    res.set_header("Vary", "Accept-Encoding");
    if (accepts_gzip(req.get_header_value("Accept-Encoding"))) {
      if (auto packed = gzip_compress(body); !packed.empty() && packed.size() < body.size()) {
        body = std::move(packed);
        res.set_header("Content-Encoding", "gzip");
      }
    }
  }
  // The provider runs after this function has returned, so the lambda shares ownership of the
  // bytes.
  auto shared = std::make_shared<const std::string>(std::move(body));
  res.set_content_provider(
      shared->size(), type,
      [shared](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        return sink.write(shared->data() + offset, std::min(length, shared->size() - offset));
      });
}

}  // namespace varnel::http
