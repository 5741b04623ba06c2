/*
 * Declares a user store that leases a connection from a PgDatabase for each call and caches no
 * account or session itself, so a change made by another instance shows at the next call.
 */
#pragma once
// UserStore over PostgreSQL: accounts and sessions live in the shared database, so a session made
// through one instance is good on every other.
#include "store/pg_database.h"
#include "store/user_store.h"

namespace varnel::store {

class PgUserStore final : public UserStore {
 public:
  explicit PgUserStore(PgDatabase& database) : database_(database) {}

  Result<User> create_user(const NewUser& user) override;
  Result<std::vector<User>> list_users() override;
  Result<std::int64_t> count_users() override;
  Result<std::optional<UserCredentials>> find_credentials(const std::string& identity) override;
  Status set_password_hash(const std::string& user_id, const std::string& hash) override;
  Status set_disabled(const std::string& user_id, bool disabled) override;
  Status set_role(const std::string& user_id, const std::string& role) override;
  Status create_session(const std::string& token_hash, const std::string& user_id,
                        std::int64_t now) override;
  Result<std::optional<User>> session_user(const std::string& token_hash, std::int64_t now,
                                           std::int64_t idle_limit) override;
  Status delete_session(const std::string& token_hash) override;

 private:
  // `sql` must use $1 for the user id, $2 for `value` and $3 for the update time; `end_sessions`
  // also deletes the user's sessions.
  Status update_user(const std::string& sql, const std::string& user_id, const PgParam& value,
                     bool end_sessions);
  // Not owned: the PgDatabase has to outlive this store.
  PgDatabase& database_;
};

}  // namespace varnel::store
