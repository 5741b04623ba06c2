/*
 * Keeps accounts and login sessions in the users and sessions tables. Each operation passes its
 * SQL as a lambda to the class's read or write helper, and reports expected failures as error
 * values. The setters for password, disabled flag and role share one update routine, which can
 * also end the user's sessions. Looking up a session starts as a read and turns into a write only
 * when the session has idled out or its stored last use is old enough to refresh.
 */
#include "store/sql_user_store.h"

#include "core/random.h"

namespace varnel::store {

namespace {

// The order is fixed: read_user takes positions 0 to 7 and find_credentials takes password_hash at
// 8. The column list written out in session_user must keep the same first eight.
constexpr const char* kUserColumns =
    "id, username, email, name, image, role, disabled, created_at, password_hash";

User read_user(const SqlRows& row) {
  User user;
  user.id = row.text(0);
  user.username = row.text(1);
  user.email = row.optional_text(2);
  user.name = row.optional_text(3);
  user.image = row.optional_text(4);
  user.role = row.text(5);
  user.disabled = row.boolean(6);
  user.created_at = row.text(7);
  return user;
}

constexpr const char* kTaken = "用户名或邮箱已被使用";

// Refreshing the last use on every request would turn each read into a write; a coarse
// granularity is enough for a 30-day idle limit.
constexpr std::int64_t kTouchGranularity = 600;

}  // namespace

// Both new values are compared with both columns, so a new username "Ann" clashes with a stored
// "ann" in either one. A missing e-mail binds NULL, which switches off the second half of the
// condition.
Result<User> SqlUserStore::create_user(const NewUser& input) {
  return write([&](SqlWrite& scope) -> Result<User> {
    // User names and e-mail addresses are one namespace, compared without ASCII case.
    const bool taken =
        scope.db()
            .query(
                "SELECT 1 FROM users WHERE lower(username) = lower($1) OR lower(email) = lower($1) "
                "OR (CAST($2 AS TEXT) IS NOT NULL AND (lower(email) = lower($2) OR "
                "lower(username) = lower($2)))",
                {input.username, input.email})
            ->next();
    if (taken) return make_error(ErrorKind::conflict, kTaken);
    User user;
    user.id = new_record_id();
    user.username = input.username;
    user.email = input.email;
    user.name = input.name;
    user.role = input.role;
    user.created_at = scope.now();
    // Another instance may take the name between the check and the insert.
    const auto inserted = scope.db().exec(
        "INSERT INTO users (id, username, email, name, role, password_hash, created_at, "
        "updated_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $7) ON CONFLICT DO NOTHING",
        {user.id, user.username, user.email, user.name, user.role, input.password_hash,
         user.created_at});
    // ON CONFLICT DO NOTHING turns a clash into zero inserted rows, so a lost race gets the same
    // answer as the check above.
    if (inserted == 0) return make_error(ErrorKind::conflict, kTaken);
    return user;
  });
}

Result<std::vector<User>> SqlUserStore::list_users() {
  return read([](SqlSession& db) -> Result<std::vector<User>> {
    // The id breaks ties between equal creation times, which keeps the order stable.
    auto rows =
        db.query(std::string("SELECT ") + kUserColumns + " FROM users ORDER BY created_at, id");
    std::vector<User> users;
    while (rows->next()) users.push_back(read_user(*rows));
    return users;
  });
}

Result<std::int64_t> SqlUserStore::count_users() {
  return read([](SqlSession& db) -> Result<std::int64_t> {
    auto rows = db.query("SELECT count(*) FROM users");
    // count(*) without grouping answers exactly one row, so the result of next() needs no test.
    rows->next();
    return rows->integer(0);
  });
}

// Only one column is searched, chosen by whether the identity contains '@'. Disabled accounts are
// answered too, with their flag set in the User.
Result<std::optional<UserCredentials>> SqlUserStore::find_credentials(const std::string& identity) {
  return read([&](SqlSession& db) -> Result<std::optional<UserCredentials>> {
    const bool by_email = identity.find('@') != std::string::npos;
    auto rows = db.query(std::string("SELECT ") + kUserColumns + " FROM users WHERE lower(" +
                             (by_email ? "email" : "username") + ") = lower($1)",
                         {identity});
    if (!rows->next()) return std::optional<UserCredentials>();
    return std::optional<UserCredentials>(UserCredentials{read_user(*rows), rows->text(8)});
  });
}

// The statement must use $1 for the id, $2 for the value and $3 for the update time. Writing the
// value a user already has still counts as a changed row, so zero means the id is unknown.
Status SqlUserStore::update_user(const char* sql, const std::string& user_id, SqlParam value,
                                 bool end_sessions) {
  return write([&](SqlWrite& scope) -> Status {
    if (scope.db().exec(sql, {user_id, value, scope.now()}) == 0) {
      return make_error(ErrorKind::not_found, "用户不存在");
    }
    // Part of the same write as the update, so both take effect together.
    if (end_sessions) scope.db().exec("DELETE FROM sessions WHERE user_id = $1", {user_id});
    return ok_status();
  });
}

Status SqlUserStore::set_password_hash(const std::string& user_id, const std::string& hash) {
  return update_user("UPDATE users SET password_hash = $2, updated_at = $3 WHERE id = $1", user_id,
                     hash, true);
}

// The flag serves twice: disabling also ends the sessions, enabling leaves them alone.
Status SqlUserStore::set_disabled(const std::string& user_id, bool disabled) {
  return update_user("UPDATE users SET disabled = $2, updated_at = $3 WHERE id = $1", user_id,
                     disabled, disabled);
}

// Sessions stay open, because session_user reads the role from users on each lookup and so sees
// the new one.
Status SqlUserStore::set_role(const std::string& user_id, const std::string& role) {
  return update_user("UPDATE users SET role = $2, updated_at = $3 WHERE id = $1", user_id, role,
                     false);
}

Status SqlUserStore::create_session(const std::string& token_hash, const std::string& user_id,
                                    std::int64_t now) {
  return write([&](SqlWrite& scope) -> Status {
    scope.db().exec(
        "INSERT INTO sessions (token_hash, user_id, created_at, last_used_at) "
        "VALUES ($1, $2, $3, $3)",
        {token_hash, user_id, now});
    return ok_status();
  });
}

// An unknown token, a disabled user and an expired session all give an empty optional; an error
// means the store failed.
Result<std::optional<User>> SqlUserStore::session_user(const std::string& token_hash,
                                                       std::int64_t now, std::int64_t idle_limit) {
  std::int64_t last_used = 0;
  auto user = read([&](SqlSession& db) -> Result<std::optional<User>> {
    auto rows = db.query(
        "SELECT u.id, u.username, u.email, u.name, u.image, u.role, u.disabled, u.created_at, "
        "s.last_used_at FROM sessions s JOIN users u ON u.id = s.user_id "
        "WHERE s.token_hash = $1",
        {token_hash});
    if (!rows->next()) return std::optional<User>();
    // Position 8 is last_used_at in this query. It is kept outside the lambda because the idle
    // checks run after the read has ended.
    last_used = rows->integer(8);
    return std::optional<User>(read_user(*rows));
  });
  if (!user) return user;
  if (!*user || (*user)->disabled) return std::optional<User>();
  // The limit itself is still allowed: with idle_limit 1000, a session last used at 5000 works
  // through 6000 and is deleted on a lookup at 6001.
  if (now - last_used > idle_limit) {
    if (auto ended = delete_session(token_hash); !ended) return ended.error();
    return std::optional<User>();
  }
  // With a stored last use of 10000, lookups through 10600 write nothing and one at 10601 stores
  // the new time. The stored value can therefore lag the real last use by up to 600.
  if (now - last_used > kTouchGranularity) {
    auto touched = write([&](SqlWrite& scope) -> Status {
      scope.db().exec("UPDATE sessions SET last_used_at = $2 WHERE token_hash = $1",
                      {token_hash, now});
      return ok_status();
    });
    if (!touched) return touched.error();
  }
  return user;
}

// Deleting an unknown token hash changes no row and still succeeds, so ending a session twice is
// not an error.
Status SqlUserStore::delete_session(const std::string& token_hash) {
  return write([&](SqlWrite& scope) -> Status {
    scope.db().exec("DELETE FROM sessions WHERE token_hash = $1", {token_hash});
    return ok_status();
  });
}

}  // namespace varnel::store
