/*
 * Turns C++ values into text parameters, runs statements through libpq and lends connections from
 * a bounded pool. A failed statement becomes a PgError carrying its SQLSTATE, and PgTransaction's
 * destructor then rolls back what was not committed. A Lease hands its connection back on
 * destruction, so a transaction must end before the lease it runs on.
 */
#include "store/pg.h"

#include <charconv>
#include <cstdlib>

namespace varnel::store {

namespace {

std::string number_text(double value) {
  char buffer[64];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  return {buffer, end};
}

}  // namespace

PgParam::PgParam(std::int64_t value) : text(std::to_string(value)) {}
PgParam::PgParam(int value) : text(std::to_string(value)) {}
PgParam::PgParam(double value) : text(number_text(value)) {}
PgParam::PgParam(std::optional<double> value) {
  if (value) text = number_text(*value);
}

// Each element is quoted, so commas, braces, empty strings and the word NULL stay plain data: the
// values a and b"c become {"a","b\"c"}. No values give {}.
std::string pg_text_array(const std::vector<std::string>& values) {
  std::string out = "{";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ',';
    out += '"';
    for (char c : values[i]) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    out += '"';
  }
  return out + "}";
}

// libpq answers an empty string for NULL, so NULL and empty text look alike here; optional_text
// tells them apart.
std::string PgResult::text(int row, int column) const {
  const char* value = PQgetvalue(result_.get(), row, column);
  return {value, static_cast<std::size_t>(PQgetlength(result_.get(), row, column))};
}

std::optional<std::string> PgResult::optional_text(int row, int column) const {
  if (is_null(row, column)) return std::nullopt;
  return text(row, column);
}

std::int64_t PgResult::integer(int row, int column) const {
  return std::strtoll(PQgetvalue(result_.get(), row, column), nullptr, 10);
}

double PgResult::real(int row, int column) const {
  return std::strtod(PQgetvalue(result_.get(), row, column), nullptr);
}

std::int64_t PgResult::affected() const {
  const char* count = PQcmdTuples(result_.get());
  // The count is an empty string for commands that do not report rows.
  return *count == '\0' ? 0 : std::strtoll(count, nullptr, 10);
}

PgConnection::PgConnection(const std::string& url) : conn_(PQconnectdb(url.c_str()), &PQfinish) {
  if (!conn_) throw PgError("cannot allocate a PostgreSQL connection", "");
  if (PQstatus(conn_.get()) != CONNECTION_OK) {
    throw PgError(std::string("cannot connect to PostgreSQL: ") + PQerrorMessage(conn_.get()),
                  "08000");
  }
  // Notices (such as "relation already exists, skipping") are not the server's business.
  PQsetNoticeProcessor(
      conn_.get(), [](void*, const char*) {}, nullptr);
}

PgResult PgConnection::exec(const std::string& sql, const std::vector<PgParam>& params) {
  std::vector<const char*> values;
  values.reserve(params.size());
  // The pointers refer to strings inside params, which must stay unchanged until the call returns.
  for (const auto& param : params) values.push_back(param.text ? param.text->c_str() : nullptr);
  PgResult result(PQexecParams(conn_.get(), sql.c_str(), static_cast<int>(values.size()), nullptr,
                               values.data(), nullptr, nullptr, 0));
  const auto status = PQresultStatus(result.raw());
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
    // A failure without a SQLSTATE, such as a lost connection, is reported as 08000, which
    // retryable() does not accept.
    const char* state = PQresultErrorField(result.raw(), PG_DIAG_SQLSTATE);
    throw PgError(PQerrorMessage(conn_.get()), state != nullptr ? state : "08000");
  }
  return result;
}

void PgConnection::exec_script(const std::string& sql) {
  PgResult result(PQexec(conn_.get(), sql.c_str()));
  const auto status = PQresultStatus(result.raw());
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
    const char* state = PQresultErrorField(result.raw(), PG_DIAG_SQLSTATE);
    throw PgError(PQerrorMessage(conn_.get()), state != nullptr ? state : "08000");
  }
}

PgTransaction::~PgTransaction() {
  // commit() clears open_ only after COMMIT succeeds, so a failed commit also comes through here.
  if (!open_) return;
  try {
    connection_.exec("ROLLBACK");
  } catch (const PgError&) {
    // The connection is broken; the pool drops it when it comes back outside a clean state.
  }
}

PgPool::Lease::~Lease() {
  // A moved-from lease holds no connection and returns nothing.
  if (connection_) pool_->give_back(std::move(connection_));
}

PgPool::Lease PgPool::lease() {
  {
    std::unique_lock lock(mutex_);
    returned_.wait(lock, [&] { return !idle_.empty() || open_ < size_; });
    if (!idle_.empty()) {
      auto connection = std::move(idle_.back());
      idle_.pop_back();
      return Lease(*this, std::move(connection));
    }
    // The slot is counted before connecting, so the slow connect runs without the lock and other
    // callers still cannot exceed size_.
    ++open_;
  }
  try {
    return Lease(*this, std::make_unique<PgConnection>(url_));
  } catch (...) {
    // A failed connect frees its slot and wakes a waiter, which may then try to connect itself.
    std::lock_guard lock(mutex_);
    --open_;
    returned_.notify_one();
    throw;
  }
}

void PgPool::give_back(std::unique_ptr<PgConnection> connection) {
  std::lock_guard lock(mutex_);
  if (connection->healthy() && connection->idle()) {
    idle_.push_back(std::move(connection));
  } else {
    --open_;  // a broken connection, or one left inside a transaction, is closed
  }
  // Both branches make room: the waiter finds an idle connection or a free slot.
  returned_.notify_one();
}

}  // namespace varnel::store
