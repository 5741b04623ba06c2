#pragma once
// The HTTP face of varnel-server: limits, CORS, the access log and every route, on cpp-httplib.
#include <httplib.h>

#include "http/client_address.h"
#include "http/guarded_server.h"
#include "http/metrics.h"
#include "http/turn_queue.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "varnel_version.h"

namespace varnel::auth {
class AuthService;
}
namespace varnel::bank {
class BankService;
}
namespace varnel::similarity {
class SimilarityService;
}
namespace varnel::media {
class MediaStore;
struct FetchSettings;
}  // namespace varnel::media

namespace varnel::http {

struct HttpSettings {
  std::vector<std::string> cors_origins;  // besides the desktop window's "varnel://app"
  std::size_t json_body_limit = 8u << 20;
  std::size_t media_body_limit = 10u << 20;
  int read_timeout_seconds = 30;
  int write_timeout_seconds = 30;
  int header_timeout_seconds = 10;  // the whole request head must arrive within this
  int keep_alive_seconds = 5;
  std::size_t keep_alive_max_requests = 1000;
  std::size_t threads = 64;
  std::size_t read_turns = 0;                 // bank reads handled at once; 0: one per core
  std::size_t max_waiting_connections = 256;  // past these (all workers busy) a 503 answers
  TrustedProxies trusted_proxies;             // whose X-Forwarded-For/-Proto are believed
  std::size_t fetches_per_minute = 10;        // upload-by-url starts per user
  bool access_log = true;
  std::optional<std::filesystem::path> web_dir;  // the built interface for browser mode
  std::filesystem::path data_dir;                // downloads/ lives here
  std::string public_url;  // base of media addresses; empty: taken from the request's Host
  std::string version = std::string(varnel::build::kVersion);
  bool metrics = false;          // GET /metrics, for the addresses below only
  TrustedProxies metrics_allow;  // who may read /metrics (loopback when empty)
};

struct Services {
  auth::AuthService* auth = nullptr;
  bank::BankService* bank = nullptr;
  media::MediaStore* media = nullptr;
  const media::FetchSettings* fetch = nullptr;
  similarity::SimilarityService* similarity = nullptr;
  std::function<bool()> database_reachable;  // reported by GET /api/health when set
  std::function<double()> bank_questions;    // questions in the bank, for /metrics
};

inline constexpr const char* kDesktopOrigin = "varnel://app";

class ApiServer {
 public:
  ApiServer(Services services, HttpSettings settings);
  ~ApiServer();
  ApiServer(const ApiServer&) = delete;
  ApiServer& operator=(const ApiServer&) = delete;

  bool bind(const std::string& host, int port);
  int bind_to_any_port(const std::string& host);
  // Serves until stop(); true when it stopped cleanly.
  bool listen();
  void stop();
  bool is_running() const { return server_.is_running(); }

 private:
  void install_middleware();
  void add_metrics_route();
  Services services_;
  HttpSettings settings_;
  GuardedServer server_;
  TurnQueue read_turns_;
  std::size_t read_turn_count_;
  Metrics metrics_;
};

// Route groups, each in its own file.
void add_auth_routes(httplib::Server& server, auth::AuthService& auth);
// Reads take a turn from `read_turns` while they run.
void add_bank_routes(httplib::Server& server, auth::AuthService& auth, bank::BankService& bank,
                     TurnQueue& read_turns);
// Near-duplicate checks; declared before the bank routes, whose questions/:id would match them.
void add_similarity_routes(httplib::Server& server, auth::AuthService& auth,
                           similarity::SimilarityService& similar, TurnQueue& read_turns);
struct MediaRouteSettings {
  std::string public_url;
  std::size_t fetches_per_minute = 10;
};
void add_media_routes(httplib::Server& server, auth::AuthService& auth, media::MediaStore& media,
                      const media::FetchSettings& fetch, const MediaRouteSettings& settings);
void add_download_routes(httplib::Server& server, const std::filesystem::path& data_dir);
void add_web_routes(httplib::Server& server, const std::filesystem::path& web_dir);

}  // namespace varnel::http
