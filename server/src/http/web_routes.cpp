// Browser mode: the built interface at "/", with the single-page fallback for client routes.
#include "http/api_server.h"
#include "http/json_io.h"
#include "http/static_files.h"

namespace varnel::http {

namespace fs = std::filesystem;

namespace {

void send_file(const fs::path& file, const std::string& path, httplib::Response& res) {
  std::string body;
  if (!read_file(file, body)) {
    res.status = 404;
    return;
  }
  const auto type = content_type_for(file);
  if (type.rfind("text/html", 0) == 0) {
    res.set_header("Content-Security-Policy", kContentSecurityPolicy);
    res.set_header("Cache-Control", "no-cache");
  } else if (path.rfind("/assets/", 0) == 0) {
    // Build output under assets/ carries content hashes in its names.
    res.set_header("Cache-Control", "public, max-age=31536000, immutable");
  } else {
    res.set_header("Cache-Control", "no-cache");
  }
  res.set_content(std::move(body), type.c_str());
  res.status = 200;
}

}  // namespace

void add_web_routes(httplib::Server& server, const fs::path& web_dir) {
  server.Get("/.*", [web_dir](const httplib::Request& req, httplib::Response& res) {
    if (req.path == "/api" || req.path.rfind("/api/", 0) == 0) {
      return send_error(res, ErrorKind::not_found, "接口不存在：GET " + req.path);
    }
    if (auto file = resolve_under(web_dir, req.path)) return send_file(*file, req.path, res);
    // A client route (no file extension in its last segment) gets the entry page.
    const auto last = req.path.substr(req.path.rfind('/') + 1);
    if (last.find('.') == std::string::npos) {
      if (auto index = resolve_under(web_dir, "index.html")) return send_file(*index, "/", res);
    }
    res.status = 404;
    res.set_content("not found", "text/plain; charset=utf-8");
  });
}

}  // namespace varnel::http
