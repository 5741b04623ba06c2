/*
 * Keeps accounts and their login sessions in the users and sessions tables. Account changes go
 * through pg_write, so check, update and session removal commit as one; they pass false for the
 * bank lock, and so neither queue behind bank writes nor raise bank_version. Reads and session
 * calls instead run their statements directly on a leased connection under pg_guarded, which turns
 * a PgError into an internal error.
 */
#include "store/pg_user_store.h"

#include "core/random.h"
#include "store/pg_transaction.h"

namespace varnel::store {

namespace {

// read_user takes columns 0 to 7 by position, and find_credentials takes the hash at 8. A change
// of order here must be made in read_user and in the SELECT of session_user as well.
constexpr const char* kUserColumns =
    "id, username, email, name, image, role, disabled, created_at, password_hash";

// Column 8 is left to the caller, because it differs between queries: the password hash in one,
// the session's last use in another.
User read_user(const PgResult& result, int row) {
  User user;
  user.id = result.text(row, 0);
  user.username = result.text(row, 1);
  user.email = result.optional_text(row, 2);
  user.name = result.optional_text(row, 3);
  user.image = result.optional_text(row, 4);
  user.role = result.text(row, 5);
  user.disabled = result.boolean(row, 6);
  user.created_at = result.text(row, 7);
  return user;
}

// As on SQLite: a session's last use is refreshed at most this often (seconds).
constexpr std::int64_t kTouchGranularity = 600;

}  // namespace

// Answers the record assembled from the input, without reading the row back. Either conflict
// answer makes pg_write return before its commit.
Result<User> PgUserStore::create_user(const NewUser& input) {
  auto created = pg_write(
      database_,
      [&](PgWriteScope& scope) -> Result<User> {
        // Names and emails are checked against each other too, ignoring ASCII case: an existing
        // username Ann blocks ann both as a new username and as a new email. A null email skips
        // the second half.
        auto taken = scope.db().exec(
            "SELECT 1 FROM users WHERE lower(username) = lower($1) OR lower(email) = lower($1) "
            "OR ($2::text IS NOT NULL AND (lower(email) = lower($2) OR "
            "lower(username) = lower($2)))",
            {input.username, input.email});
        if (taken.rows() > 0) return make_error(ErrorKind::conflict, "用户名或邮箱已被使用");
        User user;
        // A retry runs this whole body again, so the id and the time are made anew for each
        // attempt.
        user.id = new_record_id();
        user.username = input.username;
        user.email = input.email;
        user.name = input.name;
        user.role = input.role;
        user.created_at = scope.now();
        // Another instance may take the name between the check and the insert.
        auto inserted = scope.db().exec(
            "INSERT INTO users (id, username, email, name, role, password_hash, created_at, "
            "updated_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $7) ON CONFLICT DO NOTHING",
            {user.id, user.username, user.email, user.name, user.role, input.password_hash,
             user.created_at});
        // A row with the same lower-cased username, or the same lower-cased email, makes the
        // insert affect 0 rows. Without ON CONFLICT the unique index would raise a PgError, and
        // the caller would see an internal error instead of a conflict.
        if (inserted.affected() == 0) {
          return make_error(ErrorKind::conflict, "用户名或邮箱已被使用");
        }
        return user;
      },
      false);
  return created;
}

Result<std::vector<User>> PgUserStore::list_users() {
  return pg_guarded([&]() -> Result<std::vector<User>> {
    auto db = database_.connection();
    auto result =
        db->exec(std::string("SELECT ") + kUserColumns + " FROM users ORDER BY created_at, id");
    std::vector<User> users;
    users.reserve(static_cast<std::size_t>(result.rows()));
    for (int row = 0; row < result.rows(); ++row) users.push_back(read_user(result, row));
    return users;
  });
}

Result<std::int64_t> PgUserStore::count_users() {
  return pg_guarded([&]() -> Result<std::int64_t> {
    auto db = database_.connection();
    return db->exec("SELECT count(*) FROM users").integer(0, 0);
  });
}

// An '@' anywhere in the identity selects the email column, otherwise the username column; the
// unique index on each leaves at most one match. An unknown identity is an empty optional, not an
// error. Disabled accounts are returned as well, so the caller has to look at user.disabled.
Result<std::optional<UserCredentials>> PgUserStore::find_credentials(const std::string& identity) {
  return pg_guarded([&]() -> Result<std::optional<UserCredentials>> {
    auto db = database_.connection();
    const bool by_email = identity.find('@') != std::string::npos;
    auto result = db->exec(std::string("SELECT ") + kUserColumns + " FROM users WHERE lower(" +
                               (by_email ? "email" : "username") + ") = lower($1)",
                           {identity});
    if (result.rows() == 0) return std::optional<UserCredentials>();
    return std::optional<UserCredentials>(UserCredentials{read_user(result, 0), result.text(0, 8)});
  });
}

// PostgreSQL counts matched rows, not altered ones, so setting the value a user already has still
// succeeds and 0 means that the id is unknown. The sessions go in the same transaction, so no
// reader sees the new value committed beside the old sessions.
Status PgUserStore::update_user(const std::string& sql, const std::string& user_id,
                                const PgParam& value, bool end_sessions) {
  return pg_write(
      database_,
      [&](PgWriteScope& scope) -> Status {
        auto changed = scope.db().exec(sql, {user_id, value, scope.now()});
        if (changed.affected() == 0) return make_error(ErrorKind::not_found, "用户不存在");
        if (end_sessions) scope.db().exec("DELETE FROM sessions WHERE user_id = $1", {user_id});
        return ok_status();
      },
      false);
}

Status PgUserStore::set_password_hash(const std::string& user_id, const std::string& hash) {
  return update_user("UPDATE users SET password_hash = $2, updated_at = $3 WHERE id = $1", user_id,
                     hash, true);
}

// The flag also serves as end_sessions: disabling deletes the user's sessions, enabling leaves the
// table alone.
Status PgUserStore::set_disabled(const std::string& user_id, bool disabled) {
  return update_user("UPDATE users SET disabled = $2, updated_at = $3 WHERE id = $1", user_id,
                     disabled, disabled);
}

// Sessions can stay, because session_user joins the users row on each call and so picks up the new
// role at the next lookup.
Status PgUserStore::set_role(const std::string& user_id, const std::string& role) {
  return update_user("UPDATE users SET role = $2, updated_at = $3 WHERE id = $1", user_id, role,
                     false);
}

// A repeated token_hash or an unknown user_id breaks a table constraint and comes back as an
// internal error.
Status PgUserStore::create_session(const std::string& token_hash, const std::string& user_id,
                                   std::int64_t now) {
  return pg_guarded([&]() -> Status {
    auto db = database_.connection();
    db->exec(
        "INSERT INTO sessions (token_hash, user_id, created_at, last_used_at) "
        "VALUES ($1, $2, $3, $3)",
        {token_hash, user_id, now});
    return ok_status();
  });
}

// An unknown token, a disabled account and an expired session all give an empty optional, so the
// caller cannot tell them apart.
Result<std::optional<User>> PgUserStore::session_user(const std::string& token_hash,
                                                      std::int64_t now, std::int64_t idle_limit) {
  return pg_guarded([&]() -> Result<std::optional<User>> {
    auto db = database_.connection();
    auto result = db->exec(
        "SELECT u.id, u.username, u.email, u.name, u.image, u.role, u.disabled, u.created_at, "
        "s.last_used_at FROM sessions s JOIN users u ON u.id = s.user_id "
        "WHERE s.token_hash = $1",
        {token_hash});
    if (result.rows() == 0) return std::optional<User>();
    User user = read_user(result, 0);
    const auto last_used = result.integer(0, 8);
    if (user.disabled) return std::optional<User>();
    // The limit itself still passes: with last_used 1000 and idle_limit 3600, a call at 4600 is
    // accepted and one at 4601 deletes the session.
    if (now - last_used > idle_limit) {
      db->exec("DELETE FROM sessions WHERE token_hash = $1", {token_hash});
      return std::optional<User>();
    }
    // Spares a write on most calls in a busy session: with last_used 1000, a call at 1600 writes
    // nothing and one at 1601 stores 1601. The stored time can thus lag the real last use by up to
    // 600 seconds, and an idle_limit of 600 or less would never see a refresh.
    if (now - last_used > kTouchGranularity) {
      db->exec("UPDATE sessions SET last_used_at = $2 WHERE token_hash = $1", {token_hash, now});
    }
    return std::optional<User>(std::move(user));
  });
}

// Succeeds for an unknown token too, so ending a session twice is no error.
Status PgUserStore::delete_session(const std::string& token_hash) {
  return pg_guarded([&]() -> Status {
    auto db = database_.connection();
    db->exec("DELETE FROM sessions WHERE token_hash = $1", {token_hash});
    return ok_status();
  });
}

}  // namespace varnel::store
