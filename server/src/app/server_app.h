#pragma once
// Everything `serve` runs, wired together from the settings: the data folder and its database,
// the services and the HTTP server. Tests build one on a temporary folder and a free port.
#include <memory>
#include <optional>
#include <string>

#include "app/settings.h"
#include "auth/auth_service.h"
#include "http/api_server.h"
#include "store/sqlite_database.h"
#include "store/user_store.h"

namespace varnel::bank {
class BankService;
}  // namespace varnel::bank
namespace varnel::store {
class BankStore;
class PgDatabase;
}  // namespace varnel::store
namespace varnel::similarity {
class SimilarityService;
}  // namespace varnel::similarity
namespace varnel::media {
class MediaStore;
struct FetchSettings;
}  // namespace varnel::media

namespace varnel::app {

// The first admin account, made on the first start of an empty data folder.
struct FirstAdmin {
  std::string username;
  std::optional<std::string> generated_password;  // set when no password was configured
};

class ServerApp {
 public:
  // Opens (and creates) the data folder; throws std::runtime_error with a readable message.
  explicit ServerApp(const Settings& settings);
  ~ServerApp();

  // Creates the first admin when the data folder has no user yet, from VARNEL_ADMIN_USER and
  // VARNEL_ADMIN_PASSWORD, else "admin" with a random password.
  Result<std::optional<FirstAdmin>> ensure_first_admin();

  http::ApiServer& http() { return *http_; }
  auth::AuthService& auth() { return *auth_; }

 private:
  Settings settings_;
  // One of the two: SQLite in the data folder, or PostgreSQL from Settings::database_url.
  std::unique_ptr<store::Database> database_;
  std::unique_ptr<store::PgDatabase> pg_database_;
  std::unique_ptr<store::UserStore> users_;
  std::unique_ptr<auth::AuthService> auth_;
  std::unique_ptr<store::BankStore> bank_store_;
  std::unique_ptr<bank::BankService> bank_;
  std::unique_ptr<similarity::SimilarityService> similarity_;
  std::unique_ptr<media::MediaStore> media_;
  std::unique_ptr<media::FetchSettings> fetch_;
  std::unique_ptr<http::ApiServer> http_;
};

// Opens the data folder's database for the administration commands.
std::unique_ptr<store::Database> open_database(const std::filesystem::path& data_dir);

}  // namespace varnel::app
