/*
 * Turns environment variables and command-line arguments into one Settings value, driven by a
 * single table of options. parse_settings starts with the default data folder, applies the
 * environment, then the arguments from left to right, so a flag can replace what the environment
 * set, while list options add to it. Each table row carries the function that checks and stores
 * its value, and settings_help prints the same rows, so a new row is parsed and documented at
 * once. The first bad value fills the error text and ends parsing, so callers must look at the
 * error before they use the settings.
 */
#include "app/settings.h"

#include <cstdlib>
#include <functional>
#include <sstream>
#include <string_view>

#include "core/ip_address.h"

namespace varnel::app {

namespace {

// One row of the table. The strings must not be null, since the parser and the help text read
// their first character to see whether they are empty. An empty value_name makes the parser leave
// the following argument alone.
struct Option {
  const char* flag;
  const char* env;         // may be empty
  const char* value_name;  // empty for a switch
  const char* help;
  // It may already have changed the Settings when it returns false, so the result of a failed
  // parse is not for use.
  std::function<bool(Settings&, const std::string&)> apply;  // false: bad value
};

// Accepts a whole decimal number from min to max, both included, and leaves out untouched
// otherwise.
bool to_int(const std::string& text, long min, long max, long& out) {
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  // The end pointer must reach the terminator, so "30s" fails. Empty text needs its own test
  // because there the end is the terminator too. Numbers too large for long come back as its
  // largest or smallest value, which the range test refuses as long as the limits lie inside those
  // extremes.
  if (text.empty() || *end != '\0' || value < min || value > max) return false;
  out = value;
  return true;
}

// Makes the apply function of a numeric option from a pointer to the field. The cast to T happens
// after the range check, so min and max must both fit in T. For --port, "65535" is stored, while
// "65536" returns false and leaves the field alone.
template <class T>
std::function<bool(Settings&, const std::string&)> number(T Settings::*field, long min, long max) {
  return [field, min, max](Settings& s, const std::string& text) {
    long value = 0;
    if (!to_int(text, min, max, value)) return false;
    s.*field = static_cast<T>(value);
    return true;
  };
}

// The match is exact and any other text means off, so a switch never reports a bad value:
// "--metrics=no" turns metrics off.
bool truthy(const std::string& text) {
  return text == "1" || text == "true" || text == "yes" || text == "on";
}

// Splits at commas, trims spaces and then trailing slashes, and drops what ends up empty: "a/ ,
// ,b" gives "a" and "b". Spaces go first, since a slash followed by a space would otherwise stay.
// Losing the slash matters for origins, which browsers send without one.
std::vector<std::string> split_list(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    while (!item.empty() && item.back() == ' ') item.pop_back();
    while (!item.empty() && item.front() == ' ') item.erase(item.begin());
    while (!item.empty() && item.back() == '/') item.pop_back();
    if (!item.empty()) out.push_back(item);
  }
  return out;
}

// Built on the first call and shared from then on. The order of the rows is the order in which the
// environment is applied and the help is printed.
const std::vector<Option>& options() {
  static const std::vector<Option> all = {
      {"--host", "VARNEL_HOST", "ADDR", "address to listen on (127.0.0.1)",
       [](Settings& s, const std::string& v) {
         // Stored before the check; an empty text is refused, so a variable that is set but empty
         // stops the start with an error.
         s.host = v;
         return !v.empty();
       }},
      {"--port", "VARNEL_PORT", "N", "port to listen on (3000)", number(&Settings::port, 0, 65535)},
      {"--data-dir", "VARNEL_DATA_DIR", "DIR",
       "data folder: database, media, downloads (~/.local/share/varnel-server)",
       [](Settings& s, const std::string& v) {
         s.data_dir = v;
         return !v.empty();
       }},
      {"--database", "VARNEL_DATABASE", "URL",
       "a postgresql:// database to keep the bank in (default: SQLite in the data folder)",
       [](Settings& s, const std::string& v) {
         s.database_url = v;
         // rfind with position 0 tests for a prefix. Empty text is valid and selects SQLite, so
         // "--database=" undoes a URL from the environment.
         return v.empty() || v.rfind("postgresql://", 0) == 0 || v.rfind("postgres://", 0) == 0;
       }},
      {"--database-pool", "VARNEL_DATABASE_POOL", "N",
       "connections to the PostgreSQL database per instance (16)",
       number(&Settings::database_pool, 2, 1000)},
      {"--media-dir", "VARNEL_MEDIA_DIR", "DIR",
       "image folder, shared by every instance of one bank (DATA_DIR/media)",
       [](Settings& s, const std::string& v) {
         // An empty value is ignored and keeps what was set before; while media_dir is unset,
         // ServerApp uses the media folder inside the data folder.
         if (!v.empty()) s.media_dir = v;
         return true;
       }},
      {"--web-dir", "VARNEL_WEB_DIR", "DIR", "built interface served at / for browser mode",
       [](Settings& s, const std::string& v) {
         if (!v.empty()) s.web_dir = v;
         return true;
       }},
      {"--cors-origin", "VARNEL_CORS_ORIGINS", "ORIGIN[,ORIGIN]",
       "further origins allowed to call the API (varnel://app always is)",
       [](Settings& s, const std::string& v) {
         // Appends, so origins from the environment, from repeated flags and from one
         // comma-separated value all add up.
         for (auto& origin : split_list(v)) s.cors_origins.push_back(origin);
         return true;
       }},
      {"--public-url", "VARNEL_PUBLIC_URL", "URL",
       "base address of media links (default: from the request's Host header)",
       [](Settings& s, const std::string& v) {
         s.public_url = v;
         while (!s.public_url.empty() && s.public_url.back() == '/') s.public_url.pop_back();
         return true;
       }},
      {"--json-limit-mb", "VARNEL_JSON_LIMIT_MB", "N", "largest JSON request body (8)",
       number(&Settings::json_limit_mb, 1, 1024)},
      {"--media-limit-mb", "VARNEL_MEDIA_LIMIT_MB", "N", "largest image upload or fetch (10)",
       number(&Settings::media_limit_mb, 1, 1024)},
      {"--max-question-bytes", "VARNEL_MAX_QUESTION_BYTES", "N",
       "largest question: stem, options, answers, explanations, sub-questions as JSON (2097152)",
       number(&Settings::max_question_bytes, 1024, 1L << 30)},
      {"--history-versions", "VARNEL_HISTORY_VERSIONS", "N",
       "earlier versions kept per question, for its history and restore; 0 keeps none (50)",
       number(&Settings::history_versions, 0, 100000)},
      {"--deleted-days", "VARNEL_DELETED_DAYS", "DAYS",
       "days a deleted question waits in the trash, with its history, to be undeleted (30)",
       number(&Settings::deleted_days, 1, 36500)},
      {"--read-timeout", "VARNEL_READ_TIMEOUT", "SECONDS", "request read timeout (30)",
       number(&Settings::read_timeout, 1, 3600)},
      {"--write-timeout", "VARNEL_WRITE_TIMEOUT", "SECONDS", "response write timeout (30)",
       number(&Settings::write_timeout, 1, 3600)},
      {"--threads", "VARNEL_THREADS", "N", "request worker threads: one per open connection (64)",
       number(&Settings::threads, 2, 1024)},
      {"--read-turns", "VARNEL_READ_TURNS", "N",
       "bank reads handled at once, the rest queue in order (cores; PostgreSQL: its pool)",
       number(&Settings::read_turns, 1, 1024)},
      {"--max-waiting", "VARNEL_MAX_WAITING", "N",
       "connections that wait for a busy worker; past them a 503 answers (256)",
       number(&Settings::max_waiting, 0, 100000)},
      {"--header-timeout", "VARNEL_HEADER_TIMEOUT", "SECONDS",
       "time for a client to send a whole request head (10)",
       number(&Settings::header_timeout, 1, 3600)},
      {"--trusted-proxy", "VARNEL_TRUSTED_PROXIES", "ADDR[/BITS][,...]",
       "reverse proxies whose X-Forwarded-For and X-Forwarded-Proto are believed (none)",
       [](Settings& s, const std::string& v) {
         for (auto& entry : split_list(v)) {
           // Checking here makes a mistyped range stop the start with a message, and ServerApp
           // relies on it when it parses the list again.
           if (!parse_ip_range(entry)) return false;
           s.trusted_proxies.push_back(entry);
         }
         return true;
       }},
      {"--hash-concurrency", "VARNEL_HASH_CONCURRENCY", "N",
       "sign-in password checks at once, 64 MiB each (2)",
       number(&Settings::hash_concurrency, 1, 64)},
      {"--hash-queue", "VARNEL_HASH_QUEUE", "N",
       "sign-ins that wait for a password check; past them a 429 answers (16)",
       number(&Settings::hash_queue, 0, 10000)},
      {"--fetch-per-minute", "VARNEL_FETCH_PER_MINUTE", "N",
       "upload-by-url fetches one user may start per minute, 0 for no limit (10)",
       number(&Settings::fetches_per_minute, 0, 100000)},
      {"--fetch-timeout", "VARNEL_FETCH_TIMEOUT", "SECONDS", "time limit of upload-by-url (15)",
       number(&Settings::fetch_timeout, 1, 600)},
      {"--fetch-allow-private", "VARNEL_FETCH_ALLOW_PRIVATE", "",
       "let upload-by-url reach loopback, private, link-local and metadata addresses",
       [](Settings& s, const std::string& v) {
         s.fetch_allow_private = truthy(v);
         return true;
       }},
      {"--signin-identity-limit", "VARNEL_SIGNIN_IDENTITY_LIMIT", "N",
       "failed sign-ins per user name or e-mail from one client address within the window (5)",
       number(&Settings::signin_identity_limit, 0, 1000000)},
      {"--signin-address-limit", "VARNEL_SIGNIN_ADDRESS_LIMIT", "N",
       "failed sign-ins per client address within the window (20)",
       number(&Settings::signin_address_limit, 0, 1000000)},
      {"--signin-window", "VARNEL_SIGNIN_WINDOW", "SECONDS", "sign-in limit window (900)",
       number(&Settings::signin_window, 1, 86400L * 7)},
      {"--metrics", "VARNEL_METRICS", "",
       "serve Prometheus metrics at /metrics to the --metrics-allow addresses (off)",
       [](Settings& s, const std::string& v) {
         s.metrics = truthy(v);
         return true;
       }},
      {"--metrics-allow", "VARNEL_METRICS_ALLOW", "ADDR[/BITS][,...]",
       "addresses that may read /metrics (loopback)",
       [](Settings& s, const std::string& v) {
         for (auto& entry : split_list(v)) {
           if (!parse_ip_range(entry)) return false;
           s.metrics_allow.push_back(entry);
         }
         return true;
       }},
      {"--admin-password-file", "VARNEL_ADMIN_PASSWORD_FILE", "FILE",
       "write a generated first administrator password here (owner-only) instead of printing it",
       [](Settings& s, const std::string& v) {
         // Empty is an error here, not ignored as for --media-dir, so a blank path cannot silently
         // lead to the password being printed.
         if (v.empty()) return false;
         s.admin_password_file = v;
         return true;
       }},
      {"--no-access-log", "VARNEL_NO_ACCESS_LOG", "", "do not log requests on stderr",
       [](Settings& s, const std::string& v) {
         // The flag is negative and the field positive, hence the inversion: a bare
         // --no-access-log arrives as "1" and sets access_log to false.
         s.access_log = !truthy(v);
         return true;
       }},
  };
  return all;
}

}  // namespace

// Prefers a non-empty XDG_DATA_HOME, then HOME. With neither variable set the path starts at ".",
// so it depends on the folder the process was started in.
std::filesystem::path default_data_dir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg != '\0') {
    return std::filesystem::path(xdg) / "varnel-server";
  }
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home != nullptr ? home : ".") / ".local/share/varnel-server";
}

// Reading starts at argv[first], which lets the caller skip the words before the options. Nothing
// is printed here; errors, the help request and positional arguments are left for the caller to
// act on.
ParsedSettings parse_settings(int argc, char** argv, int first) {
  ParsedSettings parsed;
  parsed.settings.data_dir = default_data_dir();
  for (const auto& option : options()) {
    // An unset variable is skipped, but one set to empty text still reaches apply, which decides
    // whether that is valid.
    const char* value = *option.env != '\0' ? std::getenv(option.env) : nullptr;
    if (value != nullptr && !option.apply(parsed.settings, value)) {
      parsed.error = std::string("invalid value of ") + option.env + ": " + value;
      return parsed;
    }
  }
  for (int i = first; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      // Parsing goes on after a help request, so a later unknown option still sets the error.
      parsed.show_help = true;
      continue;
    }
    // Anything without two leading dashes is positional, including a single-dash word such as
    // "-p".
    if (arg.rfind("--", 0) != 0) {
      parsed.positional.push_back(arg);
      continue;
    }
    std::optional<std::string> inline_value;
    // Cuts at the first equals sign only, so "--web-dir=a=b" gives the flag --web-dir and the
    // value "a=b".
    if (auto eq = arg.find('='); eq != std::string::npos) {
      inline_value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
    }
    const Option* match = nullptr;
    for (const auto& option : options()) {
      if (arg == option.flag) match = &option;
    }
    if (match == nullptr) {
      parsed.error = "unknown option " + arg;
      return parsed;
    }
    std::string value;
    // A switch takes a value only in the inline form. In "--metrics off" the switch is turned on
    // and "off" becomes a positional argument, which run_serve refuses.
    if (*match->value_name == '\0') {
      value = inline_value.value_or("1");
    } else if (inline_value) {
      value = *inline_value;
    } else if (i + 1 < argc) {
      // Moves the loop index past the value, so it is not read again as an argument. The next
      // argument is taken as it is, even if it starts with dashes.
      value = argv[++i];
    } else {
      parsed.error = "missing value for " + arg;
      return parsed;
    }
    if (!match->apply(parsed.settings, value)) {
      parsed.error = "invalid value for " + arg;
      parsed.error += ": " + value;
      return parsed;
    }
  }
  return parsed;
}

// Prints two lines per option, the flag with its help and below it the variable, both read from
// the table.
std::string settings_help() {
  std::string out;
  for (const auto& option : options()) {
    std::string left = std::string("  ") + option.flag;
    if (*option.value_name != '\0') left += std::string(" ") + option.value_name;
    // Only pads: "  --port N" has 10 characters and gets 24 spaces. The test keeps resize from
    // cutting longer entries; the 35 characters of --trusted-proxy with its value name push that
    // help text one column to the right.
    if (left.size() < 34) left.resize(34, ' ');
    out += left + " " + option.help + "\n";
    // 35 is the padded width of 34 plus the space after it, which lines the variable up under the
    // help text.
    out += std::string(35, ' ') + "env " + option.env + "\n";
  }
  return out;
}

}  // namespace varnel::app
