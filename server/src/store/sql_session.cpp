/*
 * Small lookups shared by the stores, each running one query on the caller's session and reading
 * at most its first row.
 */
#include "store/sql_session.h"

namespace varnel::store {

bool row_exists(SqlSession& db, std::string_view table, const std::string& id) {
  return db.query("SELECT 1 FROM " + std::string(table) + " WHERE id = $1", {id})->next();
}

std::optional<std::string> first_text(SqlSession& db, std::string_view sql, const SqlParam& key) {
  auto rows = db.query(sql, {key});
  if (!rows->next()) return std::nullopt;
  return rows->optional_text(0).value_or("");
}

double next_sort_order(SqlSession& db, std::string_view sql, const SqlParam& key) {
  auto rows = db.query(sql, {key});
  // An aggregate such as max() over no rows still answers one row holding NULL, so that case
  // starts at 0 too.
  return !rows->next() || rows->is_null(0) ? 0 : rows->real(0) + 1;
}

}  // namespace varnel::store
