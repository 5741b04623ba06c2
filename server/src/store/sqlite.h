#pragma once
// Thin RAII layer over SQLite: a connection, statements, transactions and a small connection pool.
// Failures throw SqliteError; the store classes turn them into Result values at their edge.
#include <sqlite3.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "store/sql_session.h"
#include "store/store_error.h"

namespace varnel::store {

class SqliteError : public StoreError {
 public:
  SqliteError(int code, const std::string& message) : StoreError(message), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

// One prepared statement. Owning statements finalize themselves; borrowed ones (from the
// connection's cache) are reset, unbound and given back when the wrapper goes away.
class Statement final : public SqlRows {
 public:
  Statement(sqlite3* db, sqlite3_stmt* stmt, bool owned) : db_(db), stmt_(stmt), owned_(owned) {}
  // A statement borrowed from a cache, which `lent` marks as in use until the wrapper goes away.
  Statement(sqlite3* db, sqlite3_stmt* stmt, bool* lent) : db_(db), stmt_(stmt), lent_(lent) {
    *lent_ = true;
  }
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&&) = delete;
  Statement(const Statement&) = delete;
  ~Statement() override;

  Statement& bind(int index, std::string_view text);
  Statement& bind(int index, const char* text) { return bind(index, std::string_view(text)); }
  Statement& bind(int index, const std::string& text) {
    return bind(index, std::string_view(text));
  }
  Statement& bind(int index, std::int64_t number);
  Statement& bind(int index, int number) { return bind(index, static_cast<std::int64_t>(number)); }
  Statement& bind(int index, double number);
  Statement& bind_null(int index);
  Statement& bind(int index, const std::optional<std::string>& text);
  Statement& bind(int index, const std::optional<double>& number);
  // Passes `pointer` (kept alive by the caller while the statement runs) to an SQL function that
  // asks for the same `type`; SQL text cannot forge such a value.
  Statement& bind_pointer(int index, const void* pointer, const char* type);
  // How many parameters the statement has, and the name of one ("$2"; null when unnamed).
  int parameter_count() const;
  const char* parameter_name(int index) const;

  // Steps once: true when a row is available.
  bool step();
  // Runs to completion, for statements without rows, then resets for the next run.
  void run();
  // Makes the statement ready to run again with new bindings.
  void reset();

  // The current row, read through the class itself (final) without a virtual call.
  bool next() override { return step(); }
  bool is_null(int column) const override;
  std::string text(int column) const override;
  std::int64_t integer(int column) const override;
  double real(int column) const override;
  bool boolean(int column) const override { return integer(column) != 0; }
  std::optional<double> optional_real(int column) const;

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_;
  bool owned_ = false;
  bool* lent_ = nullptr;
};

// Every connection knows the question search tokenizer (store/sqlite_search_tokenizer.h), which the
// search index's triggers need on any write to questions.
class Connection {
 public:
  explicit Connection(const std::string& path);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  void exec(const std::string& sql);
  Statement prepare(std::string_view sql);
  // A statement kept prepared for the connection's lifetime; for fixed, frequently used SQL. While
  // one is in use, the same SQL gets a statement of its own.
  Statement cached(std::string_view sql);
  std::int64_t changes() const;
  std::int64_t last_insert_rowid() const;
  sqlite3* raw() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
      return std::hash<std::string_view>{}(text);
    }
  };
  struct CachedStatement {
    sqlite3_stmt* stmt = nullptr;
    bool lent = false;
  };
  std::unordered_map<std::string, CachedStatement, TextHash, std::equal_to<>> cache_;
};

// BEGIN on construction, ROLLBACK on destruction unless commit() ran.
class Transaction {
 public:
  enum class Mode { deferred, immediate };
  Transaction(Connection& connection, Mode mode);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void commit();

 private:
  Connection& connection_;
  bool done_ = false;
};

// Connections to one database file, opened on demand and handed out one per caller.
class ConnectionPool {
 public:
  class Lease {
   public:
    Lease(ConnectionPool& pool, std::unique_ptr<Connection> connection)
        : pool_(&pool), connection_(std::move(connection)) {}
    Lease(Lease&&) noexcept = default;
    Lease& operator=(Lease&&) = delete;
    ~Lease();
    Connection& operator*() { return *connection_; }
    Connection* operator->() { return connection_.get(); }

   private:
    ConnectionPool* pool_;
    std::unique_ptr<Connection> connection_;
  };

  ConnectionPool(std::string path, std::size_t max_connections,
                 std::function<void(Connection&)> configure);
  Lease lease();
  const std::string& path() const { return path_; }

 private:
  void give_back(std::unique_ptr<Connection> connection);

  std::string path_;
  std::size_t max_connections_;
  std::function<void(Connection&)> configure_;
  std::mutex idle_mutex_;  // guards idle_ and opened_
  std::condition_variable idle_changed_;
  std::vector<std::unique_ptr<Connection>> idle_;
  std::size_t opened_ = 0;
};

}  // namespace varnel::store
