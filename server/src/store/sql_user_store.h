/*
 * Declares the SQL-backed user store, whose public methods implement the UserStore interface.
 * Their work goes through two private templates, one for reads and one for account writes, both on
 * the single backend that the object owns.
 */
#pragma once
// Users and sessions, written once for every database over a SqlBackend.
#include <memory>

#include "store/sql_backend.h"
#include "store/user_store.h"

namespace varnel::store {

class SqlUserStore final : public UserStore {
 public:
  explicit SqlUserStore(std::unique_ptr<SqlBackend> backend) : backend_(std::move(backend)) {}

  Result<User> create_user(const NewUser& user) override;
  Result<std::vector<User>> list_users() override;
  Result<std::int64_t> count_users() override;
  // An empty optional means that nobody matched; an error means the lookup itself failed.
  Result<std::optional<UserCredentials>> find_credentials(const std::string& identity) override;
  Status set_password_hash(const std::string& user_id, const std::string& hash) override;
  Status set_disabled(const std::string& user_id, bool disabled) override;
  Status set_role(const std::string& user_id, const std::string& role) override;
  Status create_session(const std::string& token_hash, const std::string& user_id,
                        std::int64_t now) override;
  // Despite being a lookup, it can write: it deletes a session idle for too long and refreshes an
  // old last use.
  Result<std::optional<User>> session_user(const std::string& token_hash, std::int64_t now,
                                           std::int64_t idle_limit) override;
  Status delete_session(const std::string& token_hash) override;

 private:
  // Sets one column ($2) of a user; ends the user's sessions when `end_sessions`.
  Status update_user(const char* sql, const std::string& user_id, SqlParam value,
                     bool end_sessions);
  template <class Work>
  auto write(Work&& work) {
    return write_through(*backend_, WriteKind::accounts, std::forward<Work>(work));
  }
  // No snapshot is requested, as each read in this store is a single statement.
  template <class Read>
  auto read(Read&& body) {
    return read_through(*backend_, false, std::forward<Read>(body));
  }

  std::unique_ptr<SqlBackend> backend_;
};

}  // namespace varnel::store
