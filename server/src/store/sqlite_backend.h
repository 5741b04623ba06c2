#pragma once
// The SQLite side of the shared stores: sessions over pooled connections, writes under the
// database's writer lock in one BEGIN IMMEDIATE transaction, and the question list with its own
// plan (FTS5 search, counts kept by triggers, statements kept prepared).
#include "store/sql_backend.h"
#include "store/sqlite_database.h"
#include "store/sqlite_list_cache.h"

namespace varnel::store {

class SqliteBackend final : public SqlBackend {
 public:
  explicit SqliteBackend(Database& database) : database_(database) {}

  std::unique_ptr<SqlSession> reader(bool snapshot) override;
  void write(WriteKind kind, FunctionRef<bool(SqlSession&)> work) override;
  nlohmann::json list_questions(const QuestionQuery& query) override;
  // The FTS5 index reads search_text itself, through the triggers of the schema.
  std::vector<SearchColumn> search_columns(const std::string&) override { return {}; }
  std::string_view insertion_order() const override { return "rowid"; }

 private:
  Database& database_;
  QuestionListCache list_cache_;
};

}  // namespace varnel::store
