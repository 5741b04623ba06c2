#pragma once
// The small interface the shared stores (SqlBankStore, SqlUserStore) run on: connections handed
// out for a read or a write, the frame of a write transaction, and the few things each database
// does its own way (the question list with its search, the search columns a question keeps, the
// column that orders ties by insertion). SqliteBackend and PgBackend implement it.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/clock.h"
#include "core/function_ref.h"
#include "core/result.h"
#include "store/bank_records.h"
#include "store/sql_session.h"
#include "store/store_error.h"

namespace varnel::store {

// Bank writes follow each other and move the bank's version (what list caches hold depends on
// it); account writes need neither.
enum class WriteKind { bank, accounts };

// A column a backend keeps beside a question's search_text for its search index, with its value.
struct SearchColumn {
  const char* name;
  const char* type;  // the SQL type the value is cast to
  SqlParam value;
};

class SqlBackend {
 public:
  virtual ~SqlBackend() = default;

  // A session for reads on a connection of its own; with `snapshot`, inside one read-only
  // transaction. The connection goes back when the session ends.
  virtual std::unique_ptr<SqlSession> reader(bool snapshot) = 0;
  // Runs `work` in one write transaction: commits when it answers true, rolls back when it
  // answers false or throws. A backend may run `work` again after a transient conflict.
  virtual void write(WriteKind kind, FunctionRef<bool(SqlSession&)> work) = 0;

  // The filtered, sorted page of questions with its total: {data, total}.
  virtual nlohmann::json list_questions(const QuestionQuery& query) = 0;
  // The columns the backend's search keeps for a question with this search text.
  virtual std::vector<SearchColumn> search_columns(const std::string& search_text) = 0;
  // The column that orders the rows of paper_sections and paper_items as they were inserted.
  virtual std::string_view insertion_order() const = 0;
};

// What the work of a write sees: the session, one timestamp for every row it changes, and the
// papers whose updated_at follows a change to their structure.
class SqlWrite {
 public:
  explicit SqlWrite(SqlSession& db) : db_(db), now_(now_timestamp()) {}

  SqlSession& db() { return db_; }
  const std::string& now() const { return now_; }
  // The paper's updated_at becomes now(), and its revision rises by one, when the transaction
  // commits: once however many of its parts the write changed.
  void touch_paper(std::string paper_id) { touched_papers_.insert(std::move(paper_id)); }
  // The paper's revision was already raised by this write (made from a base revision).
  void paper_revision_raised(std::string paper_id) { raised_papers_.insert(std::move(paper_id)); }

  void apply_touches() {
    for (const auto& paper_id : touched_papers_) {
      const std::int64_t raise = raised_papers_.count(paper_id) > 0 ? 0 : 1;
      db_.exec(
          "UPDATE papers SET updated_at = $2, revision = revision + CAST($3 AS BIGINT) "
          "WHERE id = $1",
          {paper_id, now_, raise});
    }
  }

 private:
  SqlSession& db_;
  std::string now_;
  std::set<std::string> touched_papers_;
  std::set<std::string> raised_papers_;
};

// Runs `read(SqlSession&)` through the backend and answers what it answers; database failures
// become internal Errors.
template <class Read>
auto read_through(SqlBackend& backend, bool snapshot, Read&& read)
    -> std::invoke_result_t<Read&, SqlSession&> {
  using Answer = std::invoke_result_t<Read&, SqlSession&>;
  return catch_store_errors([&]() -> Answer {
    auto session = backend.reader(snapshot);
    return read(*session);
  });
}

// Runs `work(SqlWrite&)` in one write transaction: it commits when the work answers a value and
// rolls back when it answers an Error; database failures become internal Errors.
template <class Work>
auto write_through(SqlBackend& backend, WriteKind kind, Work&& work)
    -> std::invoke_result_t<Work&, SqlWrite&> {
  using Answer = std::invoke_result_t<Work&, SqlWrite&>;
  return catch_store_errors([&]() -> Answer {
    std::optional<Answer> answer;
    backend.write(kind, [&](SqlSession& db) {
      SqlWrite scope(db);
      answer.emplace(work(scope));
      if (!*answer) return false;
      scope.apply_touches();
      return true;
    });
    return std::move(*answer);
  });
}

}  // namespace varnel::store
