#pragma once
// gzip for answers the server compresses itself: once per file for the interface's assets, and
// per answer for JSON, where the HTTP library's own Brotli (at its slowest setting) costs more
// than the query.
#include <httplib.h>

#include <string>
#include <string_view>

namespace varnel::http {

std::string gzip_compress(std::string_view data);
// True when an Accept-Encoding value allows gzip (a "q=0" weight refuses it).
bool accepts_gzip(std::string_view accept_encoding);
// Sends `body` as it is, or gzip-compressed when the client accepts that and it pays. The body
// goes out as a sized content provider, which the HTTP library does not compress again.
void send_body(const httplib::Request& req, httplib::Response& res, std::string body,
               const std::string& type);

}  // namespace varnel::http
