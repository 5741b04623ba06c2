#pragma once
// RAII over libpq: a connection, a result, a pool of connections. Every failure throws PgError,
// which carries the SQLSTATE so that a transaction can tell a retryable conflict from a fault.
// Values travel as text parameters ($1, $2, ...): no outside value is ever spliced into SQL.
#include <libpq-fe.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "store/store_error.h"

namespace varnel::store {

class PgError : public StoreError {
 public:
  PgError(const std::string& message, std::string sqlstate)
      : StoreError(message), sqlstate_(std::move(sqlstate)) {}
  const std::string& sqlstate() const { return sqlstate_; }
  // A serialisation failure or a deadlock: the transaction may be run again.
  bool retryable() const { return sqlstate_ == "40001" || sqlstate_ == "40P01"; }

 private:
  std::string sqlstate_;
};

// One parameter in its text form; nullopt is SQL NULL.
struct PgParam {
  std::optional<std::string> text;
  PgParam(std::nullopt_t) {}                                // NOLINT(google-explicit-constructor)
  PgParam(std::string value) : text(std::move(value)) {}    // NOLINT(google-explicit-constructor)
  PgParam(const char* value) : text(std::string(value)) {}  // NOLINT(google-explicit-constructor)
  PgParam(std::optional<std::string> value)                 // NOLINT(google-explicit-constructor)
      : text(std::move(value)) {}
  PgParam(std::int64_t value);                             // NOLINT(google-explicit-constructor)
  PgParam(int value);                                      // NOLINT(google-explicit-constructor)
  PgParam(double value);                                   // NOLINT(google-explicit-constructor)
  PgParam(std::optional<double> value);                    // NOLINT(google-explicit-constructor)
  PgParam(bool value) : text(value ? "true" : "false") {}  // NOLINT(google-explicit-constructor)
};

// A text[] literal of `values`, for a parameter cast with ::text[].
std::string pg_text_array(const std::vector<std::string>& values);

class PgResult {
 public:
  explicit PgResult(PGresult* result) : result_(result, &PQclear) {}
  int rows() const { return PQntuples(result_.get()); }
  bool is_null(int row, int column) const { return PQgetisnull(result_.get(), row, column) != 0; }
  std::string text(int row, int column) const;
  std::optional<std::string> optional_text(int row, int column) const;
  std::int64_t integer(int row, int column) const;
  double real(int row, int column) const;
  bool boolean(int row, int column) const { return text(row, column) == "t"; }
  // Rows changed by an INSERT, UPDATE or DELETE.
  std::int64_t affected() const;
  PGresult* raw() const { return result_.get(); }

 private:
  std::unique_ptr<PGresult, decltype(&PQclear)> result_;
};

// One row of a result, read by column as a SQLite statement's current row is.
struct PgRow {
  const PgResult& result;
  int row;
  bool is_null(int column) const { return result.is_null(row, column); }
  std::string text(int column) const { return result.text(row, column); }
  double real(int column) const { return result.real(row, column); }
};

class PgConnection {
 public:
  // Connects to `url` (a postgresql:// URI or key=value string); throws PgError.
  explicit PgConnection(const std::string& url);
  PgResult exec(const std::string& sql, const std::vector<PgParam>& params = {});
  // Several statements without parameters (a schema migration).
  void exec_script(const std::string& sql);
  bool healthy() const { return PQstatus(conn_.get()) == CONNECTION_OK; }
  bool idle() const { return PQtransactionStatus(conn_.get()) == PQTRANS_IDLE; }

 private:
  std::unique_ptr<PGconn, decltype(&PQfinish)> conn_;
};

// A transaction on one connection: rolled back unless committed (also when the work throws).
class PgTransaction {
 public:
  PgTransaction(PgConnection& connection, const char* begin_sql) : connection_(connection) {
    connection_.exec(begin_sql);
  }
  ~PgTransaction();
  PgTransaction(const PgTransaction&) = delete;
  PgTransaction& operator=(const PgTransaction&) = delete;
  void commit() {
    connection_.exec("COMMIT");
    open_ = false;
  }

 private:
  PgConnection& connection_;
  bool open_ = true;
};

// Up to `size` connections, opened when first needed; a broken connection is dropped on return.
class PgPool {
 public:
  PgPool(std::string url, std::size_t size) : url_(std::move(url)), size_(size) {}

  class Lease {
   public:
    Lease(PgPool& pool, std::unique_ptr<PgConnection> connection)
        : pool_(&pool), connection_(std::move(connection)) {}
    Lease(Lease&& other) noexcept = default;
    Lease& operator=(Lease&&) = delete;
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    ~Lease();
    PgConnection& operator*() { return *connection_; }
    PgConnection* operator->() { return connection_.get(); }

   private:
    PgPool* pool_;
    std::unique_ptr<PgConnection> connection_;
  };

  Lease lease();  // waits while every connection is leased
  const std::string& url() const { return url_; }

 private:
  void give_back(std::unique_ptr<PgConnection> connection);

  std::string url_;
  std::size_t size_;
  std::mutex mutex_;  // guards idle_ and open_
  std::condition_variable returned_;
  std::vector<std::unique_ptr<PgConnection>> idle_;
  std::size_t open_ = 0;
};

}  // namespace varnel::store
