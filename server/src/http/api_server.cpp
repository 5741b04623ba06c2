/*
 * Builds the HTTP server from its settings and services and wraps the routes in shared request
 * handling. The constructor sets the limits, installs the middleware and then adds routes for the
 * services that are present. A request gets its client address resolved and its body budget set
 * before routing; the response gets its CORS headers afterwards, and an error without a body is
 * given a JSON one. request_started carries the start time from the pre-routing handler to the
 * logger. The owner binds first, then calls listen(), and ends it with stop().
 */
#include "http/api_server.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>
#include <utility>

#include "http/health.h"
#include "http/json_io.h"

namespace varnel::http {

namespace {

// One value per worker thread is enough because a worker serves one connection, and so one
// request, at a time.
thread_local std::chrono::steady_clock::time_point request_started;

// Keeps repeated headers as separate values in their order of arrival, since a proxy chain may
// spread X-Forwarded-For over several lines.
std::vector<std::string> header_values(const httplib::Request& req, const char* key) {
  std::vector<std::string> values;
  const auto count = req.get_header_value_count(key);
  for (std::size_t i = 0; i < count; ++i) values.push_back(req.get_header_value(key, i));
  return values;
}

// One line per request on stderr; only the method, the path without its query, the status and
// sizes: never a header, a body or a query string, so no token or password can end up here.
void log_request(const httplib::Request& req, const httplib::Response& res) {
  const auto elapsed =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - request_started)
          .count();
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &parts);
  // The path comes from the client: its length is capped, and control characters and quotes are
  // replaced so that it cannot break the line or close the quoted part early.
  std::string path = req.path.substr(0, 200);
  for (char& c : path) {
    if (static_cast<unsigned char>(c) < 0x20 || c == '"') c = '?';
  }
  std::fprintf(stderr, "%s %s \"%s %s\" %d %zu %.1fms\n", stamp, req.remote_addr.c_str(),
               req.method.c_str(), path.c_str(), res.status, res.body.size(), elapsed);
}

// The bytes a body may take on the wire: its limit plus room for chunk and multipart framing.
std::size_t wire_budget(std::size_t body_limit) {
  // A limit of 1 MiB (1048576 bytes) gives 1048576 + 131072 + 65536 = 1245184 bytes. The fixed
  // part matters for small limits, where an eighth would be too little for the framing.
  return body_limit + body_limit / 8 + (64u << 10);
}

std::size_t read_turns(const HttpSettings& settings) {
  if (settings.read_turns > 0) return settings.read_turns;
  // hardware_concurrency() may answer 0 when the count is unknown; at least one turn is needed for
  // reads to run at all.
  return std::max(std::thread::hardware_concurrency(), 1u);
}

ConnectionLimits connection_limits(const HttpSettings& settings) {
  ConnectionLimits limits;
  limits.workers = std::max<std::size_t>(settings.threads, 2);
  limits.max_waiting = settings.max_waiting_connections;
  limits.stream.head_timeout = std::chrono::seconds(settings.header_timeout_seconds);
  limits.stream.read_timeout = std::chrono::seconds(settings.read_timeout_seconds);
  limits.stream.write_timeout = std::chrono::seconds(settings.write_timeout_seconds);
  limits.keep_alive = std::chrono::seconds(settings.keep_alive_seconds);
  limits.keep_alive_requests = std::max<std::size_t>(settings.keep_alive_max_requests, 1);
  // Connections start with the JSON budget; the pre-routing handler sets the budget again once the
  // path is known.
  limits.body_budget = wire_budget(settings.json_body_limit);
  return limits;
}

}  // namespace

// The initialisers after settings_ read the member, as the parameter has been moved from by then.
// Members are initialised in declaration order, so settings_ must be declared before server_ and
// the read turns.
ApiServer::ApiServer(Services services, HttpSettings settings)
    : services_(std::move(services)),
      settings_(std::move(settings)),
      server_(connection_limits(settings_)),
      read_turns_(read_turns(settings_)),
      read_turn_count_(read_turns(settings_)) {
  server_.set_tcp_nodelay(true);
  server_.set_read_timeout(settings_.read_timeout_seconds);
  server_.set_write_timeout(settings_.write_timeout_seconds);
  server_.set_keep_alive_timeout(settings_.keep_alive_seconds);
  server_.set_keep_alive_max_count(settings_.keep_alive_max_requests);
  // This cap holds for the whole server, so it must fit the larger of the two body kinds. Media
  // gets 1 MiB more for the multipart parts around the file; the limit by path is set in the
  // pre-routing handler.
  server_.set_payload_max_length(
      std::max(settings_.json_body_limit, settings_.media_body_limit + (1u << 20)));
  install_middleware();

  add_health_route(server_, settings_.version, services_.database_reachable);
  // A service that is null simply has no routes. The similarity, bank and media routes also need
  // auth, because they are handed it to work with.
  if (services_.auth != nullptr) add_auth_routes(server_, *services_.auth);
  if (services_.auth != nullptr && services_.similarity != nullptr) {
    add_similarity_routes(server_, *services_.auth, *services_.similarity, read_turns_);
  }
  if (services_.auth != nullptr && services_.bank != nullptr) {
    add_bank_routes(server_, *services_.auth, *services_.bank, read_turns_);
  }
  if (!settings_.data_dir.empty()) add_download_routes(server_, settings_.data_dir);
  if (services_.auth != nullptr && services_.media != nullptr && services_.fetch != nullptr) {
    add_media_routes(server_, *services_.auth, *services_.media, *services_.fetch,
                     MediaRouteSettings{settings_.public_url, settings_.fetches_per_minute});
  }
  if (settings_.metrics) add_metrics_route();
  // Handlers are tried in the order they were registered, so the web routes are added after those
  // of the API.
  if (settings_.web_dir) add_web_routes(server_, *settings_.web_dir);
}

void ApiServer::add_metrics_route() {
  // The gauges hold callbacks, so their values are read when the metrics are rendered. They
  // capture `this`, which ties them to this object's address and lifetime.
  metrics_.add_gauge({"varnel_read_turns", "Bank reads that may run at once.",
                      [this] { return static_cast<double>(read_turn_count_); }});
  // Turns in use are derived from the total: 8 turns with 5 free report 3. The total is kept in
  // read_turn_count_ because read_turns_ is asked here only for its free ones.
  metrics_.add_gauge({"varnel_read_turns_in_use", "Bank reads running now.", [this] {
                        return static_cast<double>(read_turn_count_ - read_turns_.free_turns());
                      }});
  metrics_.add_gauge({"varnel_read_turns_waiting", "Bank reads waiting for a turn.",
                      [this] { return static_cast<double>(read_turns_.waiting()); }});
  metrics_.add_gauge({"varnel_worker_threads", "Request worker threads, one per open connection.",
                      [this] { return static_cast<double>(settings_.threads); }});
  metrics_.add_gauge({"varnel_connections_waiting", "Accepted connections waiting for a worker.",
                      [this] { return static_cast<double>(server_.waiting_connections()); }});
  if (services_.bank_questions) {
    metrics_.add_gauge(
        {"varnel_bank_questions", "Questions in the bank.", services_.bank_questions});
  }
  // Scrapers reach the server directly: anything relayed by a proxy (it names the client in
  // X-Forwarded-For) or from an address outside the allowed ones is refused.
  auto allowed = settings_.metrics_allow.empty()
                     ? TrustedProxies::parse({"127.0.0.0/8", "::1"}).value_or(TrustedProxies())
                     : settings_.metrics_allow;
  server_.Get("/metrics", [this, allowed](const httplib::Request& req, httplib::Response& res) {
    // By now remote_addr holds the resolved client rather than the peer of the socket, so the
    // address alone does not show whether a proxy relayed the request; the header does.
    if (!allowed.trusts(req.remote_addr) || req.has_header("X-Forwarded-For")) {
      return send_error(res, ErrorKind::forbidden, "无权读取运行指标");
    }
    res.set_header("Cache-Control", "no-store");
    res.set_content(metrics_.render(), "text/plain; version=0.0.4; charset=utf-8");
  });
}

ApiServer::~ApiServer() = default;

void ApiServer::install_middleware() {
  // The desktop origin is allowed in addition to the configured ones. The list is copied into the
  // post-routing handler, which outlives this function.
  auto allowed = settings_.cors_origins;
  allowed.emplace_back(kDesktopOrigin);
  set_json_body_limit(settings_.json_body_limit);

  server_.set_request_setup([proxies = settings_.trusted_proxies](httplib::Request& req) {
    // Both forwarded headers are read before X-Forwarded-Proto is erased below; resolve_client()
    // decides from the trusted proxies what they count for.
    const auto origin =
        resolve_client(proxies, req.remote_addr, header_values(req, "X-Forwarded-For"),
                       req.get_header_value("X-Forwarded-Proto"));
    req.remote_addr = origin.address;
    // Later code reads the scheme from this header: only a trusted proxy's survives.
    req.headers.erase("X-Forwarded-Proto");
    if (origin.scheme) req.headers.emplace("X-Forwarded-Proto", *origin.scheme);
  });

  const std::size_t json_budget = wire_budget(settings_.json_body_limit);
  // The upload's multipart allowance is added before the wire framing, matching the payload cap
  // set in the constructor.
  const std::size_t media_budget = wire_budget(settings_.media_body_limit + (1u << 20));
  server_.set_pre_routing_handler([json_budget, media_budget](const httplib::Request& req,
                                                              httplib::Response& res) {
    request_started = std::chrono::steady_clock::now();
    // This has to happen before the body is read, which is why it is done ahead of routing and not
    // in the upload route.
    GuardedServer::limit_request_body(req.path == "/api/media/upload" ? media_budget : json_budget);
    // A compressed body could inflate far past its limit; the client sends it plain instead.
    const std::string encoding = req.get_header_value("Content-Encoding");
    if (!encoding.empty() && encoding != "identity") {
      // The body is left unread, and its bytes would be taken for the next request if the
      // connection stayed open.
      GuardedServer::close_after_response();
      send_error(res, ErrorKind::unsupported_media,
                 "不支持压缩的请求体（Content-Encoding: " + encoding.substr(0, 40) +
                     "），请发送未压缩的内容");
      return httplib::Server::HandlerResponse::Handled;
    }
    // A preflight is answered here for any path, without reaching a route. The post-routing
    // handler still adds the allowed origin; without it the browser rejects the preflight.
    if (req.method == "OPTIONS") {
      res.status = 204;
      res.set_header("Access-Control-Allow-Methods", "GET, POST, DELETE, OPTIONS");
      res.set_header("Access-Control-Allow-Headers", "authorization, content-type, accept");
      res.set_header("Access-Control-Max-Age", "600");
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });

  server_.set_post_routing_handler([allowed](const httplib::Request& req, httplib::Response& res) {
    res.set_header("X-Content-Type-Options", "nosniff");
    const std::string origin = req.get_header_value("Origin");
    // The origin is echoed only on an exact match with the list, and Vary tells caches that the
    // answer depends on it. For another origin the request still runs, but the browser keeps the
    // response from the page.
    if (!origin.empty() && std::find(allowed.begin(), allowed.end(), origin) != allowed.end()) {
      res.set_header("Access-Control-Allow-Origin", origin);
      res.set_header("Access-Control-Expose-Headers", "set-auth-token");
      res.set_header("Vary", "Origin");
    }
  });

  server_.set_error_handler(
      httplib::Server::HandlerWithResponse([](const httplib::Request& req, httplib::Response& res) {
        // A route that failed with its own message has already written a body, which is left as it
        // is.
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        int status = res.status;
        // When reading the request failed, the reason recorded by the stream takes precedence over
        // the status already set, so a slow client is told 408 and an oversized body 413.
        const auto failure = GuardedServer::request_failure();
        switch (failure) {
          case StreamFailure::body_too_large:
            status = 413;
            break;
          case StreamFailure::head_too_large:
            status = 431;
            break;
          case StreamFailure::head_timeout:
          case StreamFailure::read_timeout:
            status = 408;
            break;
          case StreamFailure::none:
            break;
        }
        // A request read only in part leaves the connection unusable for another one.
        if (failure != StreamFailure::none || status == 413) {
          GuardedServer::close_after_response();
          res.set_header("Connection", "close");
        }
        if (status == 431) {
          send_error(res, ErrorKind::bad_request, "请求头过大");
        } else if (status == 408) {
          send_error(res, ErrorKind::bad_request, "请求发送超时");
        } else if (status == 413) {
          send_error(res, ErrorKind::payload_too_large, "请求体过大，已停止接收");
        } else if (status == 400) {
          send_error(res, ErrorKind::bad_request, "请求格式不正确");
        } else if (status == 414) {
          send_json(res, status, json{{"error", "请求地址过长"}});
        } else if (status == 404) {
          send_error(res, ErrorKind::not_found, "接口不存在：" + req.method + " " + req.path);
        } else {
          send_json(res, status, json{{"error", "请求失败（" + std::to_string(status) + "）"}});
        }
        // send_error() takes its status from the error kind, and bad_request stands for 400;
        // setting the status again keeps 408 and 431.
        res.status = status;
        return httplib::Server::HandlerResponse::Handled;
      }));

  server_.set_exception_handler(
      [](const httplib::Request&, httplib::Response& res, std::exception_ptr error) {
        std::string what = "unknown exception";
        // An exception_ptr cannot be inspected directly, so it is thrown again to reach what().
        // Anything not derived from std::exception keeps the default text.
        try {
          std::rethrow_exception(std::move(error));
        } catch (const std::exception& e) {
          what = e.what();
        } catch (...) {
        }
        send_error(res, Error{ErrorKind::internal, what});
      });

  // The logger is installed when either user of it is enabled. Metrics take the duration in
  // seconds, the access log prints milliseconds.
  if (settings_.access_log || settings_.metrics) {
    server_.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
      if (settings_.metrics) {
        metrics_.record(
            req.method, req.path, res.status,
            std::chrono::duration<double>(std::chrono::steady_clock::now() - request_started)
                .count());
      }
      if (settings_.access_log) log_request(req, res);
    });
  }
}

bool ApiServer::bind(const std::string& host, int port) {
  if (!server_.bind_to_port(host, port)) return false;
  // The backlog can be raised only once a socket is bound, so a failed bind returns before this.
  server_.raise_listen_backlog();
  return true;
}

int ApiServer::bind_to_any_port(const std::string& host) {
  const int port = server_.bind_to_any_port(host);
  // A result of zero or less means that binding failed and is passed on to the caller.
  if (port > 0) server_.raise_listen_backlog();
  return port;
}

// Needs a successful bind first. It blocks while the server runs, so stop() has to come from
// another thread.
bool ApiServer::listen() { return server_.listen_after_bind(); }

void ApiServer::stop() { server_.stop(); }

}  // namespace varnel::http
