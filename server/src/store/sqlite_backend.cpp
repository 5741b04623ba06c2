#include "store/sqlite_backend.h"

#include <charconv>

#include "store/question_rows.h"
#include "store/sqlite_question_query.h"

namespace varnel::store {

namespace {

// Statements are kept prepared per connection: the shared SQL is fixed text.
class SqliteSession final : public SqlSession {
 public:
  explicit SqliteSession(Connection& db) : db_(db) {}
  // Keeps its pooled connection, and for a snapshot a read transaction, until it ends.
  SqliteSession(ConnectionPool::Lease lease, bool snapshot)
      : lease_(std::move(lease)), db_(**lease_) {
    if (snapshot) snapshot_.emplace(db_, Transaction::Mode::deferred);
  }

  std::unique_ptr<SqlRows> query(std::string_view sql, const SqlParams& params) override {
    return std::make_unique<Statement>(bound(sql, params));
  }

  std::int64_t exec(std::string_view sql, const SqlParams& params) override {
    bound(sql, params).run();
    return db_.changes();
  }

 private:
  // Binds each $N parameter of the statement to params[N - 1].
  Statement bound(std::string_view sql, const SqlParams& params) {
    auto stmt = db_.cached(sql);
    for (int index = 1; index <= stmt.parameter_count(); ++index) {
      const std::string_view name = stmt.parameter_name(index) ? stmt.parameter_name(index) : "";
      std::size_t number = 0;
      if (name.size() < 2 || name[0] != '$' ||
          std::from_chars(name.data() + 1, name.data() + name.size(), number).ec != std::errc() ||
          number == 0 || number > params.size()) {
        throw SqliteError(SQLITE_RANGE, "no value for parameter " + std::string(name));
      }
      std::visit(
          [&](const auto& value) {
            using Value = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Value, std::monostate>) {
              stmt.bind_null(index);
            } else if constexpr (std::is_same_v<Value, bool>) {
              stmt.bind(index, std::int64_t{value ? 1 : 0});
            } else {
              stmt.bind(index, value);
            }
          },
          params[number - 1].value);
    }
    return stmt;
  }

  std::optional<ConnectionPool::Lease> lease_;
  Connection& db_;
  // Ends (a read needs no commit) before the connection goes back.
  std::optional<Transaction> snapshot_;
};

}  // namespace

std::unique_ptr<SqlSession> SqliteBackend::reader(bool snapshot) {
  return std::make_unique<SqliteSession>(database_.read(), snapshot);
}

void SqliteBackend::write(WriteKind kind, FunctionRef<bool(SqlSession&)> work) {
  auto lease = database_.write();
  Transaction transaction(*lease.connection, Transaction::Mode::immediate);
  SqliteSession session(*lease.connection);
  if (!work(session)) return;
  transaction.commit();
  if (kind == WriteKind::bank) database_.note_bank_change();
}

nlohmann::json SqliteBackend::list_questions(const QuestionQuery& query) {
  // Read before the snapshot: a change committed after it makes what is cached here stale.
  const auto generation = database_.bank_generation();
  auto db = database_.read();
  // One read transaction, so the page and the total see the same snapshot.
  Transaction tx(*db, Transaction::Mode::deferred);
  const auto sql =
      build_question_query(query, plan_question_list(*db, list_cache_, generation, query));
  auto page = db->prepare(sql.page_sql);
  int index = bind_page_params(page, sql);
  page.bind(index++, query.page_size);
  page.bind(index, (query.page - 1) * query.page_size);
  nlohmann::json data = nlohmann::json::array();
  while (page.step()) data.push_back(read_question(page));
  std::int64_t total = 0;
  if (query.page == 1 && static_cast<std::int64_t>(data.size()) < query.page_size) {
    total = static_cast<std::int64_t>(data.size());
  } else {
    total = list_cache_.count(*db, generation, sql.count_sql, sql.params,
                              [&sql](Statement& count) { bind_page_params(count, sql); });
  }
  tx.commit();
  return {{"data", std::move(data)}, {"total", total}};
}

}  // namespace varnel::store
