// Browser mode: the built interface at "/", with the single-page fallback for client routes.
#include <algorithm>
#include <memory>

#include "http/api_server.h"
#include "http/asset_cache.h"
#include "http/gzip.h"
#include "http/json_io.h"
#include "http/static_files.h"

namespace varnel::http {

namespace fs = std::filesystem;

namespace {

void send_file(AssetCache& cache, const fs::path& file, const std::string& path,
               const httplib::Request& req, httplib::Response& res) {
  auto asset = cache.get(file);
  if (!asset) {
    res.status = 404;
    return;
  }
  if (asset->type.rfind("text/html", 0) == 0) {
    res.set_header("Content-Security-Policy", kContentSecurityPolicy);
    res.set_header("Cache-Control", "no-cache");
  } else if (path.rfind("/assets/", 0) == 0) {
    // Build output under assets/ carries content hashes in its names.
    res.set_header("Cache-Control", "public, max-age=31536000, immutable");
  } else {
    res.set_header("Cache-Control", "no-cache");
  }
  const bool gzip = !asset->gzip.empty() && !req.has_header("Range") &&
                    accepts_gzip(req.get_header_value("Accept-Encoding"));
  if (!asset->gzip.empty()) res.set_header("Vary", "Accept-Encoding");
  if (gzip) res.set_header("Content-Encoding", "gzip");
  const std::string& bytes = gzip ? asset->gzip : asset->body;
  // A sized content provider is sent as it is: the HTTP library would otherwise compress the
  // body again on every request, at a cost of about a second for the main script.
  res.set_content_provider(
      bytes.size(), asset->type,
      [asset, gzip](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        const std::string& data = gzip ? asset->gzip : asset->body;
        return sink.write(data.data() + offset, std::min(length, data.size() - offset));
      });
  res.status = 200;
}

}  // namespace

void add_web_routes(httplib::Server& server, const fs::path& web_dir) {
  auto cache = std::make_shared<AssetCache>();
  server.Get("/.*", [web_dir, cache](const httplib::Request& req, httplib::Response& res) {
    if (req.path == "/api" || req.path.rfind("/api/", 0) == 0) {
      return send_error(res, ErrorKind::not_found, "接口不存在：GET " + req.path);
    }
    if (auto file = resolve_under(web_dir, req.path))
      return send_file(*cache, *file, req.path, req, res);
    // A client route (no file extension in its last segment) gets the entry page.
    const auto last = req.path.substr(req.path.rfind('/') + 1);
    if (last.find('.') == std::string::npos) {
      if (auto index = resolve_under(web_dir, "index.html"))
        return send_file(*cache, *index, "/", req, res);
    }
    res.status = 404;
    res.set_content("not found", "text/plain; charset=utf-8");
  });
}

}  // namespace varnel::http
