/*
 * Wraps the SQLite C interface in owning objects and turns failing result codes into SqliteError.
 * A Connection holds the database handle and a cache of prepared statements, which it lends out as
 * Statement objects. A Transaction rolls back unless it was committed. The pool opens connections
 * on demand up to a limit and hands them out as leases that return them on destruction. A
 * Statement uses its connection's raw handles, so it must be gone before the connection is closed
 * or given back.
 */
#include "store/sqlite.h"

#include "store/sqlite_search_tokenizer.h"

namespace varnel::store {

namespace {

// sqlite3_errmsg describes the latest call on the connection, so call this before making another
// one.
[[noreturn]] void fail(sqlite3* db, int code) {
  throw SqliteError(code, db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code));
}

}  // namespace

// The source gives up both pointers, so its destructor neither touches the statement nor clears
// the lent flag.
Statement::Statement(Statement&& other) noexcept
    : db_(other.db_), stmt_(other.stmt_), owned_(other.owned_), lent_(other.lent_) {
  other.stmt_ = nullptr;
  other.lent_ = nullptr;
}

Statement::~Statement() {
  if (stmt_ == nullptr) return;
  if (owned_) {
    sqlite3_finalize(stmt_);
  } else {
    // A borrowed statement stays in the connection's cache. It is reset and loses its bindings
    // before the flag marks it free, so the next borrower starts without old rows or values.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    if (lent_ != nullptr) *lent_ = false;
  }
}

int Statement::parameter_count() const { return sqlite3_bind_parameter_count(stmt_); }

const char* Statement::parameter_name(int index) const {
  return sqlite3_bind_parameter_name(stmt_, index);
}

// SQLITE_TRANSIENT makes SQLite copy the text at once, so the view need not outlive this call.
// Parameter indexes start at 1.
Statement& Statement::bind(int index, std::string_view text) {
  const int rc =
      sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  if (rc != SQLITE_OK) fail(db_, rc);
  return *this;
}

Statement& Statement::bind(int index, std::int64_t number) {
  const int rc = sqlite3_bind_int64(stmt_, index, number);
  if (rc != SQLITE_OK) fail(db_, rc);
  return *this;
}

Statement& Statement::bind(int index, double number) {
  const int rc = sqlite3_bind_double(stmt_, index, number);
  if (rc != SQLITE_OK) fail(db_, rc);
  return *this;
}

Statement& Statement::bind_null(int index) {
  const int rc = sqlite3_bind_null(stmt_, index);
  if (rc != SQLITE_OK) fail(db_, rc);
  return *this;
}

Statement& Statement::bind(int index, const std::optional<std::string>& text) {
  return text ? bind(index, std::string_view(*text)) : bind_null(index);
}

Statement& Statement::bind(int index, const std::optional<double>& number) {
  return number ? bind(index, *number) : bind_null(index);
}

// With no destructor passed, the pointer stays the caller's and must remain valid while the
// statement uses it.
Statement& Statement::bind_pointer(int index, const void* pointer, const char* type) {
  // SQLite only reads through the pointer; its interface has no const variant.
  const int rc = sqlite3_bind_pointer(stmt_, index, const_cast<void*>(pointer), type, nullptr);
  if (rc != SQLITE_OK) fail(db_, rc);
  return *this;
}

bool Statement::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  fail(db_, rc);
}

// Discards any rows. The bindings survive the reset, so the statement can run again with the same
// values.
void Statement::run() {
  while (step()) {
  }
  sqlite3_reset(stmt_);
}

// Unlike run, this also drops the bindings; a parameter not bound again is NULL.
void Statement::reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

bool Statement::is_null(int column) const {
  return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

std::string Statement::text(int column) const {
  const auto* data = sqlite3_column_text(stmt_, column);
  // Asked after sqlite3_column_text, which may convert the value, so the size is that of the UTF-8
  // text. Using it keeps embedded NUL bytes.
  const int size = sqlite3_column_bytes(stmt_, column);
  return data == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(data), size);
}

std::int64_t Statement::integer(int column) const { return sqlite3_column_int64(stmt_, column); }

double Statement::real(int column) const { return sqlite3_column_double(stmt_, column); }

std::optional<double> Statement::optional_real(int column) const {
  if (is_null(column)) return std::nullopt;
  return real(column);
}

// SQLITE_OPEN_NOMUTEX leaves out SQLite's own locking, so only one thread at a time may use a
// connection.
Connection::Connection(const std::string& path) {
  const int rc =
      sqlite3_open_v2(path.c_str(), &db_,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    // A failed open can still leave a handle that must be closed. Its message is copied first,
    // because closing frees it.
    const std::string message = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    sqlite3_close_v2(db_);
    db_ = nullptr;
    throw SqliteError(rc, "cannot open " + path + ": " + message);
  }
  sqlite3_extended_result_codes(db_, 1);
  try {
    register_search_tokenizer(db_);
  } catch (...) {
    // The destructor does not run when a constructor throws, so the handle is closed here.
    sqlite3_close_v2(db_);
    db_ = nullptr;
    throw;
  }
}

Connection::~Connection() {
  // Cached statements go first; sqlite3_close_v2 would otherwise keep the database open until they
  // were finalized.
  for (auto& [sql, cached] : cache_) sqlite3_finalize(cached.stmt);
  sqlite3_close_v2(db_);
}

void Connection::exec(const std::string& sql) {
  char* message = nullptr;
  const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    // The message is SQLite's allocation: copy it, free it, then throw.
    const std::string text = message != nullptr ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    throw SqliteError(rc, text);
  }
}

Statement Connection::prepare(std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  const int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) fail(db_, rc);
  return Statement(db_, stmt, true);
}

Statement Connection::cached(std::string_view sql) {
  auto found = cache_.find(sql);
  if (found == cache_.end()) {
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()),
                                      SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK) fail(db_, rc);
    found = cache_.emplace(std::string(sql), CachedStatement{stmt}).first;
  }
  // When the cached statement is already on loan, a nested use of the same SQL gets its own copy,
  // leaving the outer one's position and bindings alone.
  if (found->second.lent) return prepare(sql);
  return Statement(db_, found->second.stmt, &found->second.lent);
}

std::int64_t Connection::changes() const { return sqlite3_changes64(db_); }

std::int64_t Connection::last_insert_rowid() const { return sqlite3_last_insert_rowid(db_); }

Transaction::Transaction(Connection& connection, Mode mode) : connection_(connection) {
  // BEGIN IMMEDIATE takes the write lock now, so contention shows up here and not at a later
  // write.
  connection_.exec(mode == Mode::immediate ? "BEGIN IMMEDIATE" : "BEGIN");
}

Transaction::~Transaction() {
  if (done_) return;
  try {
    connection_.exec("ROLLBACK");
  } catch (const SqliteError&) {
    // The transaction is already gone (SQLite rolls back on some errors by itself).
  }
}

void Transaction::commit() {
  connection_.exec("COMMIT");
  // Set only after COMMIT succeeds; if it throws, the destructor still tries to roll back.
  done_ = true;
}

ConnectionPool::Lease::~Lease() {
  if (connection_) pool_->give_back(std::move(connection_));
}

ConnectionPool::ConnectionPool(std::string path, std::size_t max_connections,
                               std::function<void(Connection&)> configure)
    : path_(std::move(path)), max_connections_(max_connections), configure_(std::move(configure)) {}

ConnectionPool::Lease ConnectionPool::lease() {
  std::unique_lock lock(idle_mutex_);
  // opened_ counts idle and leased connections alike. With a limit of 4 and all 4 leased, a fifth
  // caller waits here until one comes back or an opening fails.
  idle_changed_.wait(lock, [&] { return !idle_.empty() || opened_ < max_connections_; });
  if (!idle_.empty()) {
    auto connection = std::move(idle_.back());
    idle_.pop_back();
    return Lease(*this, std::move(connection));
  }
  // The slot is claimed before unlocking, so others can use the pool during a slow open without
  // exceeding the limit.
  ++opened_;
  lock.unlock();
  try {
    auto connection = std::make_unique<Connection>(path_);
    configure_(*connection);
    return Lease(*this, std::move(connection));
  } catch (...) {
    std::lock_guard relock(idle_mutex_);
    // Frees the claimed slot and wakes one waiter, which may now try to open a connection itself.
    --opened_;
    idle_changed_.notify_one();
    throw;
  }
}

// opened_ stays as it is, since the connection remains open while idle.
void ConnectionPool::give_back(std::unique_ptr<Connection> connection) {
  std::lock_guard lock(idle_mutex_);
  idle_.push_back(std::move(connection));
  idle_changed_.notify_one();
}

}  // namespace varnel::store
