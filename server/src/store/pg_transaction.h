#pragma once
// The frame of every PostgreSQL store call: libpq and stored-JSON failures become internal Errors,
// and a write runs as one transaction that commits only when its work answers a value. Bank
// writes take one advisory lock first, so that they follow each other across every instance as
// they do on SQLite, and raise the bank's version (bank_version) as they commit; a serialisation
// failure or deadlock runs the whole work again, a bounded number of times.
#include <chrono>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

#include "core/clock.h"
#include "core/result.h"
#include "store/pg_database.h"

namespace varnel::store {

template <class Body>
auto pg_guarded(Body&& body) -> std::invoke_result_t<Body&> {
  try {
    return body();
  } catch (const PgError& e) {
    return Error{ErrorKind::internal, e.what()};
  } catch (const nlohmann::json::exception& e) {
    return Error{ErrorKind::internal, std::string("stored JSON: ") + e.what()};
  }
}

class PgWriteScope {
 public:
  explicit PgWriteScope(PgConnection& db) : db_(db), now_(now_timestamp()) {}

  PgConnection& db() { return db_; }
  const std::string& now() const { return now_; }
  void touch_paper(std::string paper_id) { touched_papers_.insert(std::move(paper_id)); }

  void apply_touches() {
    for (const auto& paper_id : touched_papers_) {
      db_.exec("UPDATE papers SET updated_at = $2 WHERE id = $1", {paper_id, now_});
    }
  }

 private:
  PgConnection& db_;
  std::string now_;
  std::set<std::string> touched_papers_;
};

inline constexpr int kPgWriteAttempts = 8;

// Runs `work(PgWriteScope&)` in one transaction; `bank_lock` takes the bank's write lock first.
template <class Work>
auto pg_write(PgDatabase& database, Work&& work, bool bank_lock = true)
    -> std::invoke_result_t<Work&, PgWriteScope&> {
  using Answer = std::invoke_result_t<Work&, PgWriteScope&>;
  return pg_guarded([&]() -> Answer {
    for (int attempt = 1;; ++attempt) {
      try {
        auto lease = database.connection();
        PgTransaction transaction(*lease, "BEGIN");
        if (bank_lock) lease->exec("SELECT pg_advisory_xact_lock($1)", {kPgBankWriteLock});
        PgWriteScope scope(*lease);
        Answer answer = work(scope);
        if (!answer) return answer;
        scope.apply_touches();
        if (bank_lock) lease->exec("UPDATE bank_version SET generation = generation + 1");
        transaction.commit();
        return answer;
      } catch (const PgError& e) {
        if (!e.retryable() || attempt == kPgWriteAttempts) throw;
        thread_local std::minstd_rand jitter{std::random_device{}()};
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::uniform_int_distribution<int>(1, 5 << attempt)(jitter)));
      }
    }
  });
}

}  // namespace varnel::store
