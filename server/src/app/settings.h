#pragma once
// Settings of `varnel-server serve`: each has a flag and an environment variable; a flag wins.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace varnel::app {

struct Settings {
  std::string host = "127.0.0.1";
  int port = 3000;
  std::filesystem::path data_dir;
  // A postgresql:// address: the bank and the accounts live there instead of the data folder's
  // SQLite file (media stay in the data folder, which instances behind one balancer share).
  std::string database_url;
  std::size_t database_pool = 16;  // connections to PostgreSQL per instance
  // Where images are kept; default DATA_DIR/media. Instances of one bank share one folder: files
  // are named by their content and written aside, then renamed, so writers never collide.
  std::optional<std::filesystem::path> media_dir;
  std::optional<std::filesystem::path> web_dir;
  std::vector<std::string> cors_origins;
  std::string public_url;  // base of media addresses; by default taken from the request's Host
  std::size_t json_limit_mb = 8;
  std::size_t media_limit_mb = 10;
  std::size_t max_question_bytes = std::size_t{2} << 20;  // one stored question, as JSON
  std::int64_t history_versions = 50;                     // replaced versions kept per question
  std::int64_t deleted_days = 30;  // days a deleted question can be undeleted
  int read_timeout = 30;
  int write_timeout = 30;
  std::size_t threads = 64;
  std::size_t read_turns = 0;     // 0: one per core (SQLite) or one per pooled connection
  std::size_t max_waiting = 256;  // accepted connections waiting for a worker
  int header_timeout = 10;        // seconds for a whole request head
  std::vector<std::string> trusted_proxies;  // addresses or CIDR ranges
  std::size_t hash_concurrency = 2;
  std::size_t hash_queue = 16;
  std::size_t fetches_per_minute = 10;
  int fetch_timeout = 15;
  bool fetch_allow_private = false;
  std::size_t signin_identity_limit = 5;
  std::size_t signin_address_limit = 20;
  int signin_window = 900;
  bool access_log = true;
  bool metrics = false;                    // GET /metrics
  std::vector<std::string> metrics_allow;  // who may read it; loopback when empty
  // Where the first administrator's generated password is written (owner-only) instead of
  // being printed, for a server whose output goes to a shared log.
  std::optional<std::filesystem::path> admin_password_file;
};

struct ParsedSettings {
  Settings settings;
  bool show_help = false;
  std::vector<std::string> positional;  // arguments that are not options
  std::string error;                    // non-empty when the command line is wrong
};

// The user's data folder default: $XDG_DATA_HOME/varnel-server, else ~/.local/share/varnel-server.
std::filesystem::path default_data_dir();
// Reads the environment, then the arguments from `first` on.
ParsedSettings parse_settings(int argc, char** argv, int first);
std::string settings_help();

}  // namespace varnel::app
