#pragma once
// The frame of every store call: SQLite and stored-JSON failures become internal Errors, and a
// write runs as one BEGIN IMMEDIATE transaction that commits only when its work answers a value.
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <type_traits>
#include <utility>

#include "core/clock.h"
#include "core/result.h"
#include "store/database.h"

namespace varnel::store {

// Runs `body`, turning the exceptions of the SQLite layer and of stored JSON into Error values.
template <class Body>
auto guarded(Body&& body) -> std::invoke_result_t<Body&> {
  try {
    return body();
  } catch (const SqliteError& e) {
    return Error{ErrorKind::internal, e.what()};
  } catch (const nlohmann::json::exception& e) {
    return Error{ErrorKind::internal, std::string("stored JSON: ") + e.what()};
  }
}

// What the work of a write transaction sees: the writer connection, one timestamp for every row
// it changes, and the papers whose `updated_at` follows a change to their structure.
class WriteScope {
 public:
  explicit WriteScope(Connection& db) : db_(db), now_(now_timestamp()) {}

  Connection& db() { return db_; }
  const std::string& now() const { return now_; }
  // The paper's updated_at becomes now() when the transaction commits.
  void touch_paper(std::string paper_id) { touched_papers_.insert(std::move(paper_id)); }

  void apply_touches() {
    for (const auto& paper_id : touched_papers_) {
      db_.cached("UPDATE papers SET updated_at = ?2 WHERE id = ?1")
          .bind(1, paper_id)
          .bind(2, now_)
          .run();
    }
  }

 private:
  Connection& db_;
  std::string now_;
  std::set<std::string> touched_papers_;
};

// Runs `work(WriteScope&)` in one write transaction under the database's writer lock. Commits when
// the work answers a value; rolls back when it answers an Error or throws.
template <class Work>
auto write_transaction(Database& database, Work&& work)
    -> std::invoke_result_t<Work&, WriteScope&> {
  using Answer = std::invoke_result_t<Work&, WriteScope&>;
  return guarded([&]() -> Answer {
    auto lease = database.write();
    Transaction transaction(*lease.connection, Transaction::Mode::immediate);
    WriteScope scope(*lease.connection);
    Answer answer = work(scope);
    if (!answer) return answer;
    scope.apply_touches();
    transaction.commit();
    database.note_bank_change();
    return answer;
  });
}

}  // namespace varnel::store
