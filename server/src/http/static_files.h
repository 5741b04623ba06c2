#pragma once
// Files served from a folder: path confinement, content types and the HTML policy header.
#include <httplib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace varnel::http {

// The content security policy of the interface's pages in browser mode.
inline constexpr const char* kContentSecurityPolicy =
    "default-src 'self'; connect-src 'self' data: blob: http: https: ws: wss:; "
    "img-src 'self' data: http: https:; style-src 'self' 'unsafe-inline'; script-src 'self'";

// The regular file at `relative` (a URL path, already percent-decoded) below `root`, or nothing
// when the path leaves the folder, names a hidden entry or does not exist.
std::optional<std::filesystem::path> resolve_under(const std::filesystem::path& root,
                                                   std::string_view relative);
std::string content_type_for(const std::filesystem::path& file);
bool read_file(const std::filesystem::path& file, std::string& out);
std::string html_escape(std::string_view text);

}  // namespace varnel::http
