#pragma once
// What the shared store code (sql_*.cpp) asks of a database connection, whichever the database:
// run one statement with its $N parameters bound by number, and read the rows it answers. Each
// backend (sqlite_backend, pg_backend) implements it over its own connection. The SQL written
// against it is the dialect SQLite 3.40 and PostgreSQL 15 share: $N parameters, CAST(x AS TEXT),
// IS NOT DISTINCT FROM, ON CONFLICT DO NOTHING, RETURNING, true and false. Failures throw
// StoreError.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace varnel::store {

// One parameter value; nullopt is SQL NULL.
struct SqlParam {
  std::variant<std::monostate, std::string, std::int64_t, double, bool> value;

  SqlParam(std::nullopt_t) {}                               // NOLINT(google-explicit-constructor)
  SqlParam(std::string text) : value(std::move(text)) {}    // NOLINT(google-explicit-constructor)
  SqlParam(const char* text) : value(std::string(text)) {}  // NOLINT(google-explicit-constructor)
  SqlParam(std::optional<std::string> text) {               // NOLINT(google-explicit-constructor)
    if (text) value = std::move(*text);
  }
  SqlParam(std::int64_t number) : value(number) {}       // NOLINT(google-explicit-constructor)
  SqlParam(int number) : value(std::int64_t{number}) {}  // NOLINT(google-explicit-constructor)
  SqlParam(double number) : value(number) {}             // NOLINT(google-explicit-constructor)
  SqlParam(std::optional<double> number) {               // NOLINT(google-explicit-constructor)
    if (number) value = *number;
  }
  SqlParam(bool flag) : value(flag) {}  // NOLINT(google-explicit-constructor)
};

using SqlParams = std::vector<SqlParam>;

// The rows of one statement, read forward. Column numbers start at 0.
class SqlRows {
 public:
  virtual ~SqlRows() = default;
  // Moves to the next row; false once every row has been read.
  virtual bool next() = 0;
  virtual bool is_null(int column) const = 0;
  virtual std::string text(int column) const = 0;
  virtual std::int64_t integer(int column) const = 0;
  virtual double real(int column) const = 0;
  virtual bool boolean(int column) const = 0;

  std::optional<std::string> optional_text(int column) const {
    if (is_null(column)) return std::nullopt;
    return text(column);
  }
};

class SqlSession {
 public:
  virtual ~SqlSession() = default;
  // A statement that answers rows. Read them before running the same statement again.
  virtual std::unique_ptr<SqlRows> query(std::string_view sql, const SqlParams& params = {}) = 0;
  // A statement without rows; answers the number of rows it changed.
  virtual std::int64_t exec(std::string_view sql, const SqlParams& params = {}) = 0;
};

// Whether `table` (a fixed name, never user input) has a row with this id.
bool row_exists(SqlSession& db, std::string_view table, const std::string& id);
// The first column of the first row that `sql` (one parameter: `key`) answers; "" for NULL.
std::optional<std::string> first_text(SqlSession& db, std::string_view sql, const SqlParam& key);
// One past the largest sort order that `sql` (one parameter: `key`) answers, or 0.
double next_sort_order(SqlSession& db, std::string_view sql, const SqlParam& key);

}  // namespace varnel::store
