// The published desktop update: the manifest under /api/media/downloads/ and the /download page.
#include <algorithm>
#include <array>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>

#include "http/api_server.h"
#include "http/json_io.h"
#include "http/static_files.h"

namespace varnel::http {

namespace fs = std::filesystem;

namespace {

// Base64 of the bytes a hexadecimal text spells, for the Repr-Digest header.
std::optional<std::string> hex_to_base64(const std::string& hex) {
  static const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<unsigned char> bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    const auto pair = hex.substr(i, 2);
    // Checked before std::stoi, which would throw on "zz" and quietly read "1g" as 1.
    if (pair.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return std::nullopt;
    bytes.push_back(static_cast<unsigned char>(std::stoi(pair, nullptr, 16)));
  }
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // Three bytes make 24 bits, cut into four 6-bit indexes; absent bytes count as zero and their
    // characters become "=". For "4d61" the value is 0x4d6100, the indexes are 19, 22 and 4, and
    // the text is "TWE=".
    const unsigned value = (bytes[i] << 16) | (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0) |
                           (i + 2 < bytes.size() ? bytes[i + 2] : 0);
    out += kAlphabet[(value >> 18) & 63];
    out += kAlphabet[(value >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(value >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kAlphabet[value & 63] : '=';
  }
  return out;
}

// Builds the page from desktop/latest.json on each call, so a newly published manifest shows
// without a restart. Fields are checked one by one, and one that is missing or of the wrong type
// just drops its part of the page. Text taken from the manifest goes through html_escape before it
// joins the markup.
std::string download_page(const fs::path& downloads) {
  std::string html =
      "<!doctype html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
      "<title>Varnel 桌面客户端下载</title></head><body><h1>Varnel 桌面客户端下载</h1>";
  std::string manifest_text;
  const auto manifest_file = resolve_under(downloads, "desktop/latest.json");
  // A missing or unreadable file gives a JSON null and a malformed one a discarded value. Neither
  // is an object, so both lead to the "no version" text below.
  json manifest = manifest_file && read_file(*manifest_file, manifest_text)
                      ? json::parse(manifest_text, nullptr, false)
                      : json();
  if (!manifest.is_object()) {
    html += "<p>当前没有发布的桌面客户端版本。</p>";
  } else {
    // On this non-const object, operator[] adds a null for a missing key, so the type test simply
    // fails. That holds only because is_object() was checked above.
    if (manifest["version"].is_string()) {
      html += "<p>最新版本：v" + html_escape(manifest["version"].get<std::string>()) + "</p>";
    }
    html += "<ul>";
    if (manifest["platforms"].is_object()) {
      for (const auto& [platform, entry] : manifest["platforms"].items()) {
        if (!entry.is_object() || !entry["url"].is_string()) continue;
        const auto url = entry["url"].get<std::string>();
        // Only http and https URLs and paths on this site become links. "//host/file" also begins
        // with a slash, but browsers read it as another host, so it is ruled out separately; other
        // values are listed as plain text.
        const bool safe_scheme = url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0 ||
                                 (url.rfind("/", 0) == 0 && url.rfind("//", 0) != 0);
        html += "<li>" + html_escape(platform) + "：";
        html += safe_scheme ? "<a href=\"" + html_escape(url) + "\">" + html_escape(url) + "</a>"
                            : html_escape(url);
        html += "</li>";
      }
    }
    html += "</ul>";
    // A package published by `varnel-server publish-desktop` is served from here.
    if (manifest["path"].is_string() && manifest["file"].is_string()) {
      const auto path = manifest["path"].get<std::string>();
      // Only a path under the route that add_download_routes serves gets a link here.
      if (path.rfind("/api/media/downloads/", 0) == 0) {
        html += "<p><a href=\"" + html_escape(path) + "\">" +
                html_escape(manifest["file"].get<std::string>()) + "</a>";
        if (manifest["sha256"].is_string()) {
          html += "<br>SHA-256：<code>" + html_escape(manifest["sha256"].get<std::string>()) +
                  "</code>";
        }
        html += "</p>";
      }
    }
    if (manifest["notes"].is_string() && !manifest["notes"].get<std::string>().empty()) {
      html += "<p>" + html_escape(manifest["notes"].get<std::string>()) + "</p>";
    }
  }
  return html + "</body></html>";
}

}  // namespace

void add_download_routes(httplib::Server& server, const fs::path& data_dir) {
  const fs::path downloads = data_dir / "downloads";
  server.Get("/api/media/downloads/(.+)",
             [downloads](const httplib::Request& req, httplib::Response& res) {
               // The pattern (.+) also matches slashes, so this can be a path with folders, such
               // as desktop/latest.json.
               const std::string relative = req.matches[1];
               const auto file = resolve_under(downloads, relative);
               std::error_code error;
               // The error_code overload does not throw, so a file that is not there gets the same
               // 404 as a path that resolve_under does not resolve.
               const auto size = file ? fs::file_size(*file, error) : 0;
               if (!file || error) {
                 return send_error(res, ErrorKind::not_found, "没有已发布的文件：" + relative);
               }
               // Browsers may keep a copy but must check back before reusing it; the manifest has
               // the same name for every release.
               res.set_header("Cache-Control", "no-cache");
               if (file->extension() == ".deb") {
                 // The checksum that publish-desktop wrote beside the package.
                 std::string line;
                 // 64 hexadecimal digits spell a SHA-256, and whatever follows them in the file is
                 // cut off. Without a checksum file, or with one that is too short, the package is
                 // still served, just without these headers.
                 if (read_file(file->string() + ".sha256", line) && line.size() >= 64) {
                   const auto hex = line.substr(0, 64);
                   res.set_header("X-Checksum-Sha256", hex);
                   if (auto digest = hex_to_base64(hex)) {
                     // The colons mark a byte sequence in a structured header field. The 32 bytes
                     // of the digest make 44 Base64 characters, the last of them "=".
                     res.set_header("Repr-Digest", "sha-256=:" + *digest + ":");
                   }
                 }
                 res.set_header("Content-Disposition",
                                "attachment; filename=\"" + file->filename().string() + "\"");
               }
               // Streamed in slices: a desktop package is tens of megabytes.
               auto stream = std::make_shared<std::ifstream>(*file, std::ios::binary);
               // Tested before the content provider is set, while the answer can still become a
               // 404.
               if (!*stream) {
                 return send_error(res, ErrorKind::not_found, "没有已发布的文件：" + relative);
               }
               const auto type = file->extension() == ".deb"
                                     ? std::string("application/vnd.debian.binary-package")
                                     : content_type_for(*file);
               // The server calls the provider again with a new offset until `size` bytes are
               // sent: 150000 bytes go out as 65536, 65536 and 18928. This happens after the
               // handler has returned, so the lambda shares ownership of the stream to keep it
               // open.
               res.set_content_provider(
                   static_cast<std::size_t>(size), type,
                   [stream](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                     std::array<char, 1 << 16> buffer{};
                     // Each call seeks for itself, because a range request can start anywhere in
                     // the file.
                     stream->seekg(static_cast<std::streamoff>(offset));
                     stream->read(buffer.data(),
                                  static_cast<std::streamsize>(std::min(length, buffer.size())));
                     const auto got = stream->gcount();
                     // Returning false ends the transfer. This happens when the file became
                     // shorter after its size was taken and the promised bytes no longer exist.
                     if (got <= 0) return false;
                     return sink.write(buffer.data(), static_cast<std::size_t>(got));
                   });
             });
  server.Get("/download", [downloads](const httplib::Request&, httplib::Response& res) {
    res.set_header("Cache-Control", "no-cache");
    // The page is only text and links, so the policy lets it load nothing and allows just inline
    // styles.
    res.set_header("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'");
    res.set_content(download_page(downloads), "text/html; charset=utf-8");
  });
}

}  // namespace varnel::http
