/*
 * Keeps accounts and their sign-in sessions in SQLite, turning a SqliteError into an internal
 * Error at the edge of each public call. Reads take a read connection and changes take the writer
 * lease; account changes also run in an immediate transaction, so a check and the write that
 * depends on it cannot be split by another writer. Sessions are found by token hash and joined to
 * the user's current row, so a changed role or a disabled account shows at the next lookup.
 */
#include "store/sqlite_user_store.h"

#include "core/clock.h"
#include "core/random.h"

namespace varnel::store {

namespace {

// The order is a contract with read_user, which reads columns 0 to 7 by position. The password
// hash stays last, at 8, where find_credentials reads it.
constexpr const char* kUserColumns =
    "id, username, email, name, image, role, disabled, created_at, password_hash";

// Expects the first eight columns in the order of kUserColumns. The query in session_user spells
// out the same eight and puts its own extra column at 8, so a reordering has to change all three
// places.
User read_user(const Statement& stmt) {
  User user;
  user.id = stmt.text(0);
  user.username = stmt.text(1);
  user.email = stmt.optional_text(2);
  user.name = stmt.optional_text(3);
  user.image = stmt.optional_text(4);
  user.role = stmt.text(5);
  user.disabled = stmt.integer(6) != 0;
  user.created_at = stmt.text(7);
  return user;
}

Error internal(const SqliteError& e) { return make_error(ErrorKind::internal, e.what()); }

// Refreshing the last use on every request would turn each read into a write; a coarse
// granularity is enough for a 30-day idle limit.
constexpr std::int64_t kTouchGranularity = 600;

}  // namespace

Result<User> SqliteUserStore::create_user(const NewUser& input) {
  try {
    auto lease = database_.write();
    auto& db = *lease.connection;
    Transaction tx(db, Transaction::Mode::immediate);
    auto taken = db.prepare(
        "SELECT 1 FROM users WHERE username = ?1 OR (?2 IS NOT NULL AND email = ?2) OR "
        "email = ?1 OR username = ?2");
    taken.bind(1, input.username).bind(2, input.email);
    if (taken.step()) return make_error(ErrorKind::conflict, "用户名或邮箱已被使用");
    User user;
    user.id = new_record_id();
    user.username = input.username;
    user.email = input.email;
    user.name = input.name;
    user.role = input.role;
    user.created_at = now_timestamp();
    // ?7 fills both timestamps, so a new row starts with updated_at equal to created_at.
    auto insert = db.prepare(
        "INSERT INTO users (id, username, email, name, role, password_hash, created_at, "
        "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?7)");
    insert.bind(1, user.id).bind(2, user.username).bind(3, user.email).bind(4, user.name);
    insert.bind(5, user.role).bind(6, input.password_hash).bind(7, user.created_at);
    insert.run();
    tx.commit();
    return user;
  } catch (const SqliteError& e) {
    return internal(e);
  }
}

Result<std::vector<User>> SqliteUserStore::list_users() {
  try {
    auto db = database_.read();
    auto stmt =
        db->prepare(std::string("SELECT ") + kUserColumns + " FROM users ORDER BY created_at");
    std::vector<User> users;
    while (stmt.step()) users.push_back(read_user(stmt));
    return users;
  } catch (const SqliteError& e) {
    return internal(e);
  }
}

Result<std::int64_t> SqliteUserStore::count_users() {
  try {
    auto db = database_.read();
    auto stmt = db->prepare("SELECT count(*) FROM users");
    // An aggregate without GROUP BY yields one row even for an empty table, so the step's answer
    // needs no check.
    stmt.step();
    return stmt.integer(0);
  } catch (const SqliteError& e) {
    return internal(e);
  }
}

Result<std::optional<UserCredentials>> SqliteUserStore::find_credentials(
    const std::string& identity) {
  try {
    auto db = database_.read();
    // The "@" picks one column to search, which gives two SQL texts and so two cached statements.
    // Disabled users are found too; the caller sees the flag in the answer.
    const bool by_email = identity.find('@') != std::string::npos;
    auto stmt = db->cached(std::string("SELECT ") + kUserColumns + " FROM users WHERE " +
                           (by_email ? "email" : "username") + " = ?1");
    stmt.bind(1, identity);
    if (!stmt.step()) return std::optional<UserCredentials>();
    return std::optional<UserCredentials>(UserCredentials{read_user(stmt), stmt.text(8)});
  } catch (const SqliteError& e) {
    return internal(e);
  }
}

// Runs one UPDATE whose `sql` must use ?1 for the user id, ?2 for the new value and ?3 for the
// time. The sessions go in the same transaction, so a new password is never committed with the old
// sessions still in place.
Status SqliteUserStore::update_user(const std::string& sql, const std::string& user_id,
                                    const std::optional<std::string>& value, bool end_sessions) {
  try {
    auto lease = database_.write();
    auto& db = *lease.connection;
    Transaction tx(db, Transaction::Mode::immediate);
    auto stmt = db.prepare(sql);
    stmt.bind(1, user_id).bind(2, value).bind(3, now_timestamp());
    stmt.run();
    // Must be read before the DELETE below, which would replace the count with the number of
    // sessions removed.
    if (db.changes() == 0) return make_error(ErrorKind::not_found, "用户不存在");
    if (end_sessions) db.prepare("DELETE FROM sessions WHERE user_id = ?1").bind(1, user_id).run();
    tx.commit();
    return ok_status();
  } catch (const SqliteError& e) {
    return internal(e);
  }
}

Status SqliteUserStore::set_password_hash(const std::string& user_id, const std::string& hash) {
  return update_user("UPDATE users SET password_hash = ?2, updated_at = ?3 WHERE id = ?1", user_id,
                     hash, true);
}

Status SqliteUserStore::set_disabled(const std::string& user_id, bool disabled) {
  // The flag travels as text because update_user binds strings. It also serves as `end_sessions`:
  // disabling deletes the user's sessions, enabling deletes none.
  return update_user("UPDATE users SET disabled = ?2, updated_at = ?3 WHERE id = ?1", user_id,
                     std::string(disabled ? "1" : "0"), disabled);
}

Status SqliteUserStore::set_role(const std::string& user_id, const std::string& role) {
  // Sessions stay, since session_user reads the role from the users table at each lookup.
  return update_user("UPDATE users SET role = ?2, updated_at = ?3 WHERE id = ?1", user_id, role,
                     false);
}

Status SqliteUserStore::create_session(const std::string& token_hash, const std::string& user_id,
                                       std::int64_t now) {
  try {
    auto lease = database_.write();
    auto& db = *lease.connection;
    auto stmt = db.cached(
        "INSERT INTO sessions (token_hash, user_id, created_at, last_used_at) "
        "VALUES (?1, ?2, ?3, ?3)");
    stmt.bind(1, token_hash).bind(2, user_id).bind(3, now);
    stmt.run();
    return ok_status();
  } catch (const SqliteError& e) {
    return internal(e);
  }
}

Result<std::optional<User>> SqliteUserStore::session_user(const std::string& token_hash,
                                                          std::int64_t now,
                                                          std::int64_t idle_limit) {
  try {
    std::optional<User> user;
    std::int64_t last_used = 0;
    {
      // The inner scope gives the read connection back before the writer is asked for below.
      auto db = database_.read();
      auto stmt = db->cached(
          "SELECT u.id, u.username, u.email, u.name, u.image, u.role, u.disabled, u.created_at, "
          "s.last_used_at FROM sessions s JOIN users u ON u.id = s.user_id "
          "WHERE s.token_hash = ?1");
      stmt.bind(1, token_hash);
      if (!stmt.step()) return std::optional<User>();
      user = read_user(stmt);
      last_used = stmt.integer(8);
    }
    if (user->disabled) return std::optional<User>();
    // A session idle for exactly `idle_limit` seconds still counts. The delete is only cleanup:
    // its result is dropped because the session is refused either way.
    if (now - last_used > idle_limit) {
      (void)delete_session(token_hash);
      return std::optional<User>();
    }
    // With a stored last use of 1000, a request at 1600 writes nothing and one at 1601 stores
    // 1601. The stored time can thus lag the real last use by up to 600 seconds.
    if (now - last_used > kTouchGranularity) {
      auto lease = database_.write();
      auto touch =
          lease.connection->cached("UPDATE sessions SET last_used_at = ?2 WHERE token_hash = ?1");
      touch.bind(1, token_hash).bind(2, now);
      touch.run();
    }
    return user;
  } catch (const SqliteError& e) {
    return internal(e);
  }
}

// An unknown token is not an error: the DELETE matches no row and the answer is still ok.
Status SqliteUserStore::delete_session(const std::string& token_hash) {
  try {
    auto lease = database_.write();
    auto stmt = lease.connection->cached("DELETE FROM sessions WHERE token_hash = ?1");
    stmt.bind(1, token_hash);
    stmt.run();
    return ok_status();
  } catch (const SqliteError& e) {
    return internal(e);
  }
}

}  // namespace varnel::store
