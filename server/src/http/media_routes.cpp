// Image uploads (a multipart file or an address to fetch) and the stored images themselves.
#include "http/api_server.h"
#include "http/json_io.h"
#include "http/static_files.h"
#include "http/user_json.h"
#include "media/fetch_quota.h"
#include "media/image_type.h"
#include "media/media_store.h"
#include "media/url_fetch.h"

namespace varnel::http {

namespace {

// The address at which a stored image is shown: absolute, because the desktop window's pages
// live under their own origin.
std::string media_url(const std::string& public_url, const httplib::Request& req,
                      const std::string& key) {
  const std::string path = "/api/media/" + key;
  // A configured public address wins over what the request says. It is joined as it stands, so it
  // must come without a trailing slash.
  if (!public_url.empty()) return public_url + path;
  const std::string host = req.get_header_value("Host");
  // Set only by a trusted reverse proxy (see the request setup in api_server.cpp).
  const std::string scheme =
      req.get_header_value("X-Forwarded-Proto") == "https" ? "https" : "http";
  // The Host header is copied into the returned address, so it must be short and made only of
  // characters found in host names, ports and bracketed IPv6 addresses. With "localhost:8080" the
  // scheme and host go before the path; an empty host, or one with a slash or an @, leaves the
  // bare path.
  const bool plain = !host.empty() && host.size() < 256 &&
                     host.find_first_not_of(
                         "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                         "0123456789.-:[]") == std::string::npos;
  return plain ? scheme + "://" + host + path : path;
}

void answer_stored(const Result<media::StoredMedia>& stored, const std::string& public_url,
                   const httplib::Request& req, httplib::Response& res) {
  if (!stored) return send_error(res, stored.error());
  send_json(res, 200, json{{"key", stored->key}, {"url", media_url(public_url, req, stored->key)}});
}

}  // namespace

void add_media_routes(httplib::Server& server, auth::AuthService& auth, media::MediaStore& media,
                      const media::FetchSettings& fetch, const MediaRouteSettings& settings) {
  const std::string& public_url = settings.public_url;
  // Shared by the copies of the handler and kept alive after this function returns, so that all
  // requests count against the same quota.
  auto quota = std::make_shared<media::FetchQuota>(settings.fetches_per_minute);
  // The handlers outlive this call: public_url is copied into them, while auth, media and, in the
  // next one, fetch are held by reference and must live as long as the server.
  server.Post("/api/media/upload", [&auth, &media, public_url](const httplib::Request& req,
                                                               httplib::Response& res) {
    if (!require_user(auth, req, res)) return;
    if (!req.is_multipart_form_data() || !req.has_file("file")) {
      return send_error(res, ErrorKind::bad_request, "请以 multipart 表单上传，文件字段名为 file");
    }
    answer_stored(media.store(req.get_file_value("file").content), public_url, req, res);
  });

  server.Post("/api/media/upload-by-url", [&auth, &media, &fetch, public_url, quota](
                                              const httplib::Request& req, httplib::Response& res) {
    const auto user = require_user(auth, req, res);
    if (!user) return;
    auto body = parse_body(req);
    if (!body) return send_error(res, body.error());
    // An array, a plain value and an object without "url" all end up at end(), so they share one
    // answer with a url that is not a string.
    const auto url = body->is_object() ? body->find("url") : body->end();
    if (url == body->end() || !url->is_string()) {
      return send_error(res, ErrorKind::invalid, "url: 必须是字符串");
    }
    // Taken only after the body has been checked, so a malformed request uses up nothing; a fetch
    // that fails afterwards still counts.
    if (const auto wait = quota->take(user->id); wait > 0) {
      res.set_header("Retry-After", std::to_string(wait));
      return send_error(res, ErrorKind::too_many_requests,
                        "抓取图片过于频繁，请 " + std::to_string(wait) + " 秒后再试");
    }
    auto bytes = media::fetch_url(url->get_ref<const std::string&>(), fetch);
    if (!bytes) return send_error(res, bytes.error());
    answer_stored(media.store(*bytes), public_url, req, res);
  });

  // The pattern admits 64 hex digits, one dot and lowercase letters, so a key cannot carry a slash
  // or a parent folder into locate().
  server.Get("/api/media/([0-9a-f]{64}\\.[a-z]+)",
             [&media](const httplib::Request& req, httplib::Response& res) {
               const std::string key = req.matches[1];
               const auto file = media.locate(key);
               std::string body;
               if (!file || !read_file(*file, body))
                 return send_error(res, ErrorKind::not_found, "图片不存在");
               const auto type = media::image_type_for_extension(key.substr(key.find('.') + 1));
               // 31536000 seconds is 365 days, during which a browser need not ask again, so the
               // bytes behind a key must not change.
               res.set_header("Cache-Control", "public, max-age=31536000, immutable");
               res.set_content(body, std::string(type->mime));
             });
}

}  // namespace varnel::http
