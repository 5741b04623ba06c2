/*
 * Turns nullable columns into JSON, with SQL null becoming JSON null, and runs one-parameter
 * lookups.
 */
#include "store/sqlite_rows.h"

namespace varnel::store {

using nlohmann::json;

json json_column(const Statement& stmt, int column) {
  if (stmt.is_null(column)) return nullptr;
  return json::parse(stmt.text(column));
}

json optional_text(const Statement& stmt, int column) {
  return stmt.is_null(column) ? json(nullptr) : json(stmt.text(column));
}

json optional_number(const Statement& stmt, int column) {
  return stmt.is_null(column) ? json(nullptr) : json(stmt.real(column));
}

bool exists(Connection& db, const char* table, const std::string& id) {
  auto stmt = db.prepare(std::string("SELECT 1 FROM ") + table + " WHERE id = ?1");
  stmt.bind(1, id);
  return stmt.step();
}

std::optional<std::string> text_of(Connection& db, const std::string& sql, const std::string& key) {
  auto stmt = db.prepare(sql);
  stmt.bind(1, key);
  // No row gives nullopt, while a row with a null column gives an empty string.
  if (!stmt.step()) return std::nullopt;
  return stmt.optional_text(0).value_or("");
}

double next_order(Connection& db, const std::string& sql, const std::optional<std::string>& key) {
  auto stmt = db.prepare(sql);
  stmt.bind(1, key);
  stmt.step();
  // `sql` should answer one row even for an empty group, as max() does with null. Null starts at
  // 0; a largest order of 4 gives 5.
  return stmt.is_null(0) ? 0 : stmt.real(0) + 1;
}

}  // namespace varnel::store
