/*
 * Turns a URL path into a file below a folder, and supplies what is needed to send it: its content
 * type, its bytes and escaping for text placed in HTML. The functions share no changing state.
 */
#include "http/static_files.h"

#include <fstream>
#include <sstream>
#include <unordered_map>

namespace varnel::http {

namespace fs = std::filesystem;

std::optional<fs::path> resolve_under(const fs::path& root, std::string_view relative) {
  fs::path result = root;
  std::size_t start = 0;
  while (start <= relative.size()) {
    auto end = relative.find('/', start);
    if (end == std::string_view::npos) end = relative.size();
    const auto segment = relative.substr(start, end - start);
    start = end + 1;
    if (segment.empty()) continue;
    // The leading dot covers "." and ".." as well as hidden names such as ".env"; a backslash is
    // refused because some platforms treat it as a separator.
    if (segment.front() == '.' || segment.find('\\') != std::string_view::npos ||
        segment.find('\0') != std::string_view::npos) {
      return std::nullopt;
    }
    result /= fs::path(std::string(segment));
  }
  std::error_code error;
  if (!fs::is_regular_file(result, error)) return std::nullopt;
  // Symbolic links may not lead out of the folder either.
  const auto real_root = fs::canonical(root, error);
  if (error) return std::nullopt;
  const auto real_file = fs::canonical(result, error);
  if (error) return std::nullopt;
  // Compares whole path components, so with the root /srv/web a file in /srv/web-old does not
  // pass, as it would with a plain string prefix.
  const auto [root_end, _] =
      std::mismatch(real_root.begin(), real_root.end(), real_file.begin(), real_file.end());
  if (root_end != real_root.end()) return std::nullopt;
  return result;
}

std::string content_type_for(const fs::path& file) {
  static const std::unordered_map<std::string, std::string> types = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".avif", "image/avif"},
      {".ico", "image/x-icon"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".ttf", "font/ttf"},
      {".txt", "text/plain; charset=utf-8"},
      {".map", "application/json"},
      {".wasm", "application/wasm"}};
  // Only the last extension counts, and case matters: "app.js.map" is looked up as ".map", while
  // "A.PNG" gets the fallback.
  auto found = types.find(file.extension().string());
  return found != types.end() ? found->second : "application/octet-stream";
}

bool read_file(const fs::path& file, std::string& out) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  // For an empty file this sets the fail bit on buffer, not on in; the result is still an empty
  // string and true.
  buffer << in.rdbuf();
  out = std::move(buffer).str();
  return true;
}

std::string html_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // A single pass over the input, so the & of an entity just written is not escaped again.
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace varnel::http
