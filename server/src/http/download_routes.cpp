// The published desktop update: the manifest under /api/media/downloads/ and the /download page.
#include "http/api_server.h"
#include "http/json_io.h"
#include "http/static_files.h"

namespace varnel::http {

namespace fs = std::filesystem;

namespace {

std::string download_page(const fs::path& downloads) {
  std::string html =
      "<!doctype html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
      "<title>Varnel 桌面客户端下载</title></head><body><h1>Varnel 桌面客户端下载</h1>";
  std::string manifest_text;
  const auto manifest_file = resolve_under(downloads, "desktop/latest.json");
  json manifest = manifest_file && read_file(*manifest_file, manifest_text)
                      ? json::parse(manifest_text, nullptr, false)
                      : json();
  if (!manifest.is_object()) {
    html += "<p>当前没有发布的桌面客户端版本。</p>";
  } else {
    if (manifest["version"].is_string()) {
      html += "<p>最新版本：v" + html_escape(manifest["version"].get<std::string>()) + "</p>";
    }
    html += "<ul>";
    if (manifest["platforms"].is_object()) {
      for (const auto& [platform, entry] : manifest["platforms"].items()) {
        if (!entry.is_object() || !entry["url"].is_string()) continue;
        const auto url = entry["url"].get<std::string>();
        const bool safe_scheme = url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0 ||
                                 (url.rfind("/", 0) == 0 && url.rfind("//", 0) != 0);
        html += "<li>" + html_escape(platform) + "：";
        html += safe_scheme ? "<a href=\"" + html_escape(url) + "\">" + html_escape(url) + "</a>"
                            : html_escape(url);
        html += "</li>";
      }
    }
    html += "</ul>";
  }
  return html + "</body></html>";
}

}  // namespace

void add_download_routes(httplib::Server& server, const fs::path& data_dir) {
  const fs::path downloads = data_dir / "downloads";
  server.Get("/api/media/downloads/(.+)",
             [downloads](const httplib::Request& req, httplib::Response& res) {
               const std::string relative = req.matches[1];
               const auto file = resolve_under(downloads, relative);
               std::string body;
               if (!file || !read_file(*file, body)) {
                 return send_error(res, ErrorKind::not_found, "没有已发布的文件：" + relative);
               }
               res.set_header("Cache-Control", "no-cache");
               res.set_content(body, content_type_for(*file));
             });
  server.Get("/download", [downloads](const httplib::Request&, httplib::Response& res) {
    res.set_header("Cache-Control", "no-cache");
    res.set_header("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'");
    res.set_content(download_page(downloads), "text/html; charset=utf-8");
  });
}

}  // namespace varnel::http
