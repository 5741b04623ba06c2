/*
 * Builds the server's objects from one Settings value and makes the first account. The constructor
 * works from the bottom up: the database, the user and bank stores on it, the services on those,
 * and last the HTTP server, which receives plain pointers to the services. ServerApp owns all of
 * them, so the order of its members decides what outlives what. Failures to open a database leave
 * as std::runtime_error with a readable message, while ensure_first_admin, called after
 * construction, reports through its Result.
 */
#include "app/server_app.h"

#include <cstdlib>
#include <stdexcept>

#include "auth/password.h"
#include "bank/bank_service.h"
#include "media/media_store.h"
#include "media/url_fetch.h"
#include "similarity/similarity_service.h"
#include "store/pg_backend.h"
#include "store/pg_bank_store.h"
#include "store/pg_database.h"
#include "store/sql_user_store.h"
#include "store/sqlite_backend.h"
#include "store/sqlite_bank_store.h"

namespace varnel::app {

namespace fs = std::filesystem;

// An existing folder is no error for create_directories; a path that cannot be made is. The folder
// is in place before SQLite opens varnel.db inside it, and a SqliteError is rethrown with the
// folder's name, so callers handle a single exception type.
std::unique_ptr<store::Database> open_database(const fs::path& data_dir, std::size_t connections) {
  std::error_code error;
  fs::create_directories(data_dir, error);
  if (error) {
    throw std::runtime_error("cannot create the data folder " + data_dir.string() + ": " +
                             error.message());
  }
  // Replace sets the mode to exactly 0700, so group and other bits are dropped from a folder that
  // existed before as well.
  fs::permissions(data_dir, fs::perms::owner_all, fs::perm_options::replace, error);
  try {
    return std::make_unique<store::Database>((data_dir / "varnel.db").string(), connections);
  } catch (const store::SqliteError& e) {
    throw std::runtime_error("cannot open the database in " + data_dir.string() + ": " + e.what());
  }
}

// Uses a fixed two connections, where the server derives its number from the worker threads.
std::unique_ptr<store::Database> open_database(const fs::path& data_dir) {
  return open_database(data_dir, 2);
}

namespace {

std::unique_ptr<store::PgDatabase> open_pg_database(const std::string& url, std::size_t pool) {
  try {
    return std::make_unique<store::PgDatabase>(url, pool);
  } catch (const store::PgError& e) {
    throw std::runtime_error(std::string("cannot open the PostgreSQL database: ") + e.what());
  }
}

}  // namespace

// Later objects are handed references or pointers to earlier ones, so the order of these blocks
// matters. If a step throws, the members built so far are destroyed again.
ServerApp::ServerApp(const Settings& settings) : settings_(settings) {
  const store::HistoryPolicy history{settings_.history_versions, settings_.deleted_days};
  // A database URL selects PostgreSQL, and then the SQLite file is never opened. Users and bank
  // share the chosen database. For SQLite the connection count is the threads, capped at 16, plus
  // 2: 64 threads give 18 connections and 4 threads give 6.
  if (!settings_.database_url.empty()) {
    pg_database_ = open_pg_database(settings_.database_url, settings_.database_pool);
    users_ =
        std::make_unique<store::SqlUserStore>(std::make_unique<store::PgBackend>(*pg_database_));
    bank_store_ = std::make_unique<store::PgBankStore>(*pg_database_, history);
  } else {
    // Connections are leased per query, so a few more than the cores serve many request threads.
    database_ = open_database(settings_.data_dir, std::min<std::size_t>(settings_.threads, 16) + 2);
    users_ =
        std::make_unique<store::SqlUserStore>(std::make_unique<store::SqliteBackend>(*database_));
    bank_store_ = std::make_unique<store::SqliteBankStore>(*database_, history);
  }
  auth::SignInLimits limits;
  limits.failures_per_identity = settings_.signin_identity_limit;
  limits.failures_per_address = settings_.signin_address_limit;
  limits.window = std::chrono::seconds(settings_.signin_window);
  auth_ = std::make_unique<auth::AuthService>(
      *users_, limits, auth::HashingLimits{settings_.hash_concurrency, settings_.hash_queue});
  bank_ = std::make_unique<bank::BankService>(*bank_store_,
                                              bank::BankLimits{settings_.max_question_bytes});
  // The near-duplicate index reads the bank on a backend of its own, after each version change.
  if (pg_database_) {
    // The callback borrows the raw pointer, which stays valid because similarity_ is destroyed
    // before pg_database_. Each call takes its own connection and holds it until the number has
    // been read.
    similarity_ = std::make_unique<similarity::SimilarityService>(
        std::make_unique<store::PgBackend>(*pg_database_), [database = pg_database_.get()] {
          auto db = database->connection();
          return static_cast<std::uint64_t>(
              db->exec("SELECT generation FROM bank_version").integer(0, 0));
        });
  } else {
    similarity_ = std::make_unique<similarity::SimilarityService>(
        std::make_unique<store::SqliteBackend>(*database_),
        [database = database_.get()] { return database->bank_generation(); });
  }
  // The shift turns mebibytes into bytes: 10 << 20 is 10485760. The same limit goes to the store,
  // the fetcher and the upload body, so change them together.
  media_ = std::make_unique<media::MediaStore>(
      settings_.media_dir.value_or(settings_.data_dir / "media"), settings_.media_limit_mb << 20);
  fetch_ = std::make_unique<media::FetchSettings>();
  fetch_->max_bytes = settings_.media_limit_mb << 20;
  fetch_->timeout_seconds = settings_.fetch_timeout;
  fetch_->allow_private = settings_.fetch_allow_private;

  // For read_turns, a positive setting wins; without one, PostgreSQL uses its pool size and SQLite
  // passes 0 on.
  http::HttpSettings http_settings;
  http_settings.cors_origins = settings_.cors_origins;
  http_settings.json_body_limit = settings_.json_limit_mb << 20;
  http_settings.media_body_limit = settings_.media_limit_mb << 20;
  http_settings.read_timeout_seconds = settings_.read_timeout;
  http_settings.write_timeout_seconds = settings_.write_timeout;
  http_settings.threads = settings_.threads;
  // A PostgreSQL read mostly waits on its server, so as many run as there are connections.
  http_settings.read_turns = settings_.read_turns > 0 ? settings_.read_turns
                             : pg_database_           ? settings_.database_pool
                                                      : 0;
  http_settings.max_waiting_connections = settings_.max_waiting;
  http_settings.header_timeout_seconds = settings_.header_timeout;
  // Each entry was checked when the settings were read.
  http_settings.trusted_proxies =
      http::TrustedProxies::parse(settings_.trusted_proxies).value_or(http::TrustedProxies());
  http_settings.fetches_per_minute = settings_.fetches_per_minute;
  http_settings.access_log = settings_.access_log;
  http_settings.web_dir = settings_.web_dir;
  http_settings.data_dir = settings_.data_dir;
  http_settings.public_url = settings_.public_url;
  http_settings.metrics = settings_.metrics;
  // parse_settings has already refused entries that are not valid ranges, so its settings should
  // not need the empty fallback.
  http_settings.metrics_allow =
      http::TrustedProxies::parse(settings_.metrics_allow).value_or(http::TrustedProxies());

  // These pointers carry no ownership, so the services must outlive http_.
  http::Services services;
  services.auth = auth_.get();
  services.bank = bank_.get();
  services.media = media_.get();
  services.fetch = fetch_.get();
  services.similarity = similarity_.get();
  // With SQLite this callback stays unset.
  if (pg_database_) {
    services.database_reachable = [database = pg_database_.get()] { return database->reachable(); };
  }
  // Asks for a page of one question because only the total is wanted. A failed listing or a total
  // that is not a number gives -1, which cannot be mistaken for an empty bank's 0.
  services.bank_questions = [bank = bank_.get()] {
    auto page = bank->list_questions(nlohmann::json{{"page", 1}, {"pageSize", 1}});
    return page && (*page)["total"].is_number() ? (*page)["total"].get<double>() : -1.0;
  };
  http_ = std::make_unique<http::ApiServer>(services, http_settings);
}

// Defined here, where the types the header only declares are complete, as unique_ptr needs for
// deletion. Members go in reverse order of declaration: http_ first, then the services, the stores
// and the databases.
ServerApp::~ServerApp() = default;

// Has three outcomes: an error, an empty optional when nothing was created here, or the new
// account. A restart with users present stops at the count and ignores both environment variables.
Result<std::optional<FirstAdmin>> ServerApp::ensure_first_admin() {
  auto count = users_->count_users();
  if (!count) return count.error();
  if (*count > 0) return std::optional<FirstAdmin>();
  const char* user_env = std::getenv("VARNEL_ADMIN_USER");
  const char* password_env = std::getenv("VARNEL_ADMIN_PASSWORD");
  auth::NewAccount account;
  account.role = "admin";
  // A variable that is set but empty counts as unset, here and for the password.
  std::string identity = user_env != nullptr && *user_env != '\0' ? user_env : "admin";
  // A name with an at sign fills both fields: "a@b" gives the e-mail a@b and the user name a.
  if (auto at = identity.find('@'); at != std::string::npos) {
    account.email = identity;
    account.username = identity.substr(0, at);
  } else {
    account.username = identity;
  }
  FirstAdmin admin{account.username, std::nullopt};
  if (password_env != nullptr && *password_env != '\0') {
    account.password = password_env;
  } else {
    account.password = auth::generate_password();
    // Set only for a generated password, so one taken from the environment is never handed back
    // for printing.
    admin.generated_password = account.password;
  }
  auto created = auth_->add_user(account);
  // Instances started together on one database: another one made the account first.
  if (!created && created.error().kind == ErrorKind::conflict) return std::optional<FirstAdmin>();
  if (!created) return created.error();
  return std::optional<FirstAdmin>(admin);
}

}  // namespace varnel::app
