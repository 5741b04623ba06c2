#pragma once
// The PostgreSQL side of the shared stores: sessions over the pool, the write frame shared by
// every instance of one bank (an advisory lock, the bank's version raised on commit, a bounded
// retry after a serialisation failure or deadlock), the search columns (pg_search.h) and the
// question list with its own plan.
#include "store/pg_database.h"
#include "store/pg_list_cache.h"
#include "store/sql_backend.h"

namespace varnel::store {

class PgBackend final : public SqlBackend {
 public:
  explicit PgBackend(PgDatabase& database) : database_(database) {}

  std::unique_ptr<SqlSession> reader(bool snapshot) override;
  void write(WriteKind kind, FunctionRef<bool(SqlSession&)> work) override;
  nlohmann::json list_questions(const QuestionQuery& query) override;
  std::vector<SearchColumn> search_columns(const std::string& search_text) override;
  std::string_view insertion_order() const override { return "seq"; }

 private:
  PgDatabase& database_;
  PgListCache list_cache_;
};

inline constexpr int kPgWriteAttempts = 8;

// Runs `work` in one transaction on a pooled connection, committing when it answers true. With
// `bank_lock` it first takes the bank's write lock, and raises bank_version before the commit.
// A serialisation failure or deadlock runs `work` again, up to kPgWriteAttempts times.
void pg_write_frame(PgDatabase& database, bool bank_lock, FunctionRef<bool(PgConnection&)> work);

}  // namespace varnel::store
