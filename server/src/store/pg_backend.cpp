/*
 * Runs the shared stores' SQL on pooled PostgreSQL connections. Readers hold a lease for as long
 * as the session lives, while writes borrow the connection of pg_write_frame, which owns the
 * transaction and its retries. Bank writes raise a generation number inside their transaction, and
 * the question list passes that number to its cache with every subtree and total. The list reads
 * the generation, subtree, page and total in one snapshot, so they agree with each other.
 */
#include "store/pg_backend.h"

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>

#include "store/pg_search.h"
#include "store/question_list_sql.h"
#include "store/question_rows.h"

namespace varnel::store {

namespace {

// monostate stands for NULL; each other alternative picks the matching PgParam constructor.
PgParam pg_param(const SqlParam& param) {
  return std::visit(
      [](const auto& value) -> PgParam {
        using Value = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<Value, std::monostate>) {
          return std::nullopt;
        } else {
          return value;
        }
      },
      param.value);
}

// Cursor over a result that is already wholly in memory. It starts before the first row, so next()
// must answer true before a column is read.
class PgRows final : public SqlRows {
 public:
  explicit PgRows(PgResult result) : result_(std::move(result)) {}
  bool next() override { return ++row_ < result_.rows(); }
  bool is_null(int column) const override { return result_.is_null(row_, column); }
  std::string text(int column) const override { return result_.text(row_, column); }
  std::int64_t integer(int column) const override { return result_.integer(row_, column); }
  double real(int column) const override { return result_.real(row_, column); }
  bool boolean(int column) const override { return result_.boolean(row_, column); }

 private:
  PgResult result_;
  int row_ = -1;
};

class PgSession final : public SqlSession {
 public:
  // Borrows a connection that already has a transaction open, as write() does; the connection must
  // outlive the session.
  explicit PgSession(PgConnection& db) : db_(db) {}
  // Keeps its pooled connection, and for a snapshot a read-only transaction, until it ends.
  PgSession(PgPool::Lease lease, bool snapshot) : lease_(std::move(lease)), db_(**lease_) {
    if (snapshot) snapshot_.emplace(db_, "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
  }

  std::unique_ptr<SqlRows> query(std::string_view sql, const SqlParams& params) override {
    return std::make_unique<PgRows>(run(sql, params));
  }
  std::int64_t exec(std::string_view sql, const SqlParams& params) override {
    return run(sql, params).affected();
  }

 private:
  PgResult run(std::string_view sql, const SqlParams& params) {
    std::vector<PgParam> values;
    values.reserve(params.size());
    for (const auto& param : params) values.push_back(pg_param(param));
    return db_.exec(std::string(sql), values);
  }

  // The member order matters: db_ is bound to the connection inside lease_, so lease_ must be
  // constructed first.
  std::optional<PgPool::Lease> lease_;
  PgConnection& db_;
  std::optional<PgTransaction> snapshot_;  // rolled back before the connection goes back
};

// The list's WHERE clause with its parameters, numbered as they are added.
class ListConditions {
 public:
  // Placeholders count from $1 in the order of the calls, so a value must be bound once for each
  // placeholder the SQL text uses.
  std::string bind(PgParam value) {
    params_.push_back(std::move(value));
    std::string placeholder = "$";  // appended, not "$" + …: GCC 12 warns on that (-Wrestrict)
    placeholder += std::to_string(params_.size());
    return placeholder;
  }
  void add(std::string condition) { where_.push_back(std::move(condition)); }

  std::string sql() const {
    std::string out;
    // Parts are joined with a bare AND, so a part containing OR must bring its own parentheses, as
    // the category condition does.
    for (const auto& part : where_) out += (out.empty() ? "" : " AND ") + part;
    // With no parts the answer is "true", which keeps the text valid after WHERE.
    return out.empty() ? "true" : out;
  }
  const std::vector<PgParam>& params() const { return params_; }

 private:
  std::vector<std::string> where_;
  std::vector<PgParam> params_;
};

// `subtree`: the filter's categories with all their descendants (read_subtree).
ListConditions list_conditions(const QuestionQuery& query,
                               const std::vector<std::string>& subtree) {
  ListConditions c;
  auto any_of = [&](const char* column, const std::vector<std::string>& values) {
    if (!values.empty())
      c.add(std::string(column) + " = ANY(" + c.bind(pg_text_array(values)) + "::text[])");
  };
  // The subtree is used only when categories were asked for. If none of them exists the array is
  // empty and matches no question, though uncategorised ones still match when wanted.
  if (!query.category_ids.empty()) {
    const std::string in_subtree =
        "q.category_id = ANY(" + c.bind(pg_text_array(subtree)) + "::text[])";
    c.add(query.uncategorised ? "(" + in_subtree + " OR q.category_id IS NULL)" : in_subtree);
  } else if (query.uncategorised) {
    c.add("q.category_id IS NULL");
  }
  any_of("q.type", query.types);
  any_of("q.difficulty", query.difficulties);
  // Archived questions appear only when a status filter names them.
  if (query.statuses.empty()) {
    c.add("q.status <> 'archived'");
  } else {
    any_of("q.status", query.statuses);
  }
  if (!query.tags.empty()) {
    c.add("q.seq IN (SELECT question_seq FROM question_tags WHERE value = ANY(" +
          c.bind(pg_text_array(query.tags)) + "::text[]))");
  }
  // Every term must match. The token test demands all tokens of the word, and strpos then confirms
  // that the folded word itself occurs in the text, since tokens alone do not prove they stand
  // together.
  for (const auto& term : query.search_terms) {
    const auto word = pg_search_word(term);
    c.add("q.search_tokens @> " + c.bind(pg_text_array(word.tokens)) +
          "::text[] AND strpos(q.search_folded, " + c.bind(word.folded) + ") > 0");
  }
  // An unset flag adds no condition, so it lets both true and false through.
  auto flag = [&](const char* column, const std::optional<bool>& value) {
    if (value) c.add(std::string(column) + (*value ? " = true" : " = false"));
  };
  flag("q.has_analysis", query.has_analysis);
  flag("q.has_tags", query.has_tags);
  flag("q.has_options", query.has_options);
  return c;
}

// The filter's categories with their whole subtrees; UNION stops at a loop in the tree.
std::vector<std::string> read_subtree(PgConnection& db, const std::vector<std::string>& roots) {
  // The first SELECT starts from rows of categories, so ids that do not exist drop out. UNION also
  // removes duplicates when one root lies beneath another.
  auto rows = db.exec(
      "WITH RECURSIVE subtree(id) AS (SELECT id FROM categories WHERE id = ANY($1::text[]) "
      "UNION SELECT child.id FROM categories child JOIN subtree ON child.parent_id = subtree.id) "
      "SELECT id FROM subtree",
      {pg_text_array(roots)});
  std::vector<std::string> ids;
  ids.reserve(static_cast<std::size_t>(rows.rows()));
  for (int row = 0; row < rows.rows(); ++row) ids.push_back(rows.text(row, 0));
  return ids;
}

// A cache key of a statement and its parameters (NULL told apart from every text).
std::string statement_key(const std::string& sql, const std::vector<PgParam>& params) {
  std::string key = sql;
  for (const auto& param : params) {
    // Each text is preceded by \x1e and NULL is a lone \x1f, so the parameters "a" and NULL append
    // \x1e, a, \x1f, while an empty text still leaves its \x1e.
    key += param.text ? "\x1e" + *param.text : std::string("\x1f");
  }
  return key;
}

}  // namespace

// work may run several times, each time in a new transaction, so effects outside the database must
// bear repeating. Answering false leaves without a commit, and the transaction's destructor rolls
// back.
void pg_write_frame(PgDatabase& database, bool bank_lock, FunctionRef<bool(PgConnection&)> work) {
  for (int attempt = 1;; ++attempt) {
    try {
      // Lease and transaction live inside the try block, so both are gone before the catch sleeps;
      // a waiting retry holds neither a connection nor the lock.
      auto lease = database.connection();
      PgTransaction transaction(*lease, "BEGIN");
      // The lock belongs to the transaction and is released by its commit or rollback, so it needs
      // no unlock.
      if (bank_lock) lease->exec("SELECT pg_advisory_xact_lock($1)", {kPgBankWriteLock});
      if (!work(*lease)) return;
      // Raised in the same transaction as the change, so a snapshot sees the new generation
      // exactly when it sees the new data.
      if (bank_lock) lease->exec("UPDATE bank_version SET generation = generation + 1");
      transaction.commit();
      return;
    } catch (const PgError& e) {
      // Other errors are rethrown at once, and a retryable one after the eighth attempt.
      if (!e.retryable() || attempt == kPgWriteAttempts) throw;
      // A random wait keeps colliding writers from meeting again in step. Its upper bound doubles:
      // 10 ms after the first attempt, 20 after the second, 640 after the seventh.
      thread_local std::minstd_rand jitter{std::random_device{}()};
      std::this_thread::sleep_for(
          std::chrono::milliseconds(std::uniform_int_distribution<int>(1, 5 << attempt)(jitter)));
    }
  }
}

std::unique_ptr<SqlSession> PgBackend::reader(bool snapshot) {
  return std::make_unique<PgSession>(database_.connection(), snapshot);
}

void PgBackend::write(WriteKind kind, FunctionRef<bool(SqlSession&)> work) {
  // The session only borrows the frame's connection, so the frame alone decides on commit,
  // rollback and retry.
  pg_write_frame(database_, kind == WriteKind::bank, [&](PgConnection& db) {
    PgSession session(db);
    return work(session);
  });
}

std::vector<SearchColumn> PgBackend::search_columns(const std::string& search_text) {
  auto search = pg_search_document(search_text);
  return {{"search_folded", "TEXT", std::move(search.folded)},
          {"search_tokens", "TEXT[]", pg_text_array(search.tokens)}};
}

nlohmann::json PgBackend::list_questions(const QuestionQuery& query) {
  auto db = database_.connection();
  // One snapshot for the page and the total.
  PgTransaction tx(*db, "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
  // Read first, so that it is the version of the snapshot the page and the total come from.
  const auto version = db->exec("SELECT generation FROM bank_version").integer(0, 0);
  std::vector<std::string> subtree;
  if (!query.category_ids.empty()) {
    auto roots = query.category_ids;
    // Sorting gives the same selection the same key whatever order the client sent it in.
    std::sort(roots.begin(), roots.end());
    const auto key = statement_key("subtree", {pg_text_array(roots)});
    if (auto cached = list_cache_.subtree(version, key)) {
      subtree = std::move(*cached);
    } else {
      subtree = read_subtree(*db, roots);
      list_cache_.keep_subtree(version, key, subtree);
    }
  }
  // Takes a count from the cache or runs it, keyed by the full statement with its parameters under
  // the snapshot's generation.
  auto counted = [&](const std::string& sql, const std::vector<PgParam>& params) {
    const auto key = statement_key(sql, params);
    if (auto cached = list_cache_.total(version, key)) return *cached;
    const auto count = db->exec(sql, params).integer(0, 0);
    list_cache_.keep_total(version, key, count);
    return count;
  };
  // With many matches the page is found sooner walking the sort's index and testing each row
  // than by reading every match and sorting them, which the planner (guessing few matches from
  // the many tokens of a long word) would otherwise do.
  bool along_order = false;
  if (!query.search_terms.empty()) {
    // Counts matches of the search words alone, without the other filters, so the count can be
    // shared by lists that differ only in those filters.
    QuestionQuery words;
    words.search_terms = query.search_terms;
    const auto only_words = list_conditions(words, {});
    const auto matches =
        counted("SELECT count(*) FROM questions q WHERE " + only_words.sql(), only_words.params());
    // reltuples is the planner's estimate and spares a full count. It can be -1 on a table never
    // analysed, which greatest turns into 0.
    const auto questions = db->exec(
                                 "SELECT greatest(reltuples, 0)::bigint FROM pg_class "
                                 "WHERE oid = 'questions'::regclass")
                               .integer(0, 0);
    // The estimate may lag behind the table, so it is raised to at least the number of matches
    // just counted.
    along_order = search_along_order(query, matches, std::max(questions, matches));
  }
  auto conditions = list_conditions(query, subtree);
  const std::string where = conditions.sql();
  // Copied before the limit and offset are bound: the count statement has no placeholders for
  // those two.
  const auto count_params = conditions.params();
  const std::string limit = conditions.bind(query.page_size);
  // Pages count from 1: page 3 with 20 rows a page skips 40.
  const std::string offset = conditions.bind((query.page - 1) * query.page_size);
  // For this statement only: the search index can serve only a bitmap of every match.
  if (along_order) db->exec("SET LOCAL enable_bitmapscan = off");
  // With bitmap and sequential scans both discouraged, the planner is left to walk an index.
  if (along_order) db->exec("SET LOCAL enable_seqscan = off");
  auto page = db->exec(std::string("SELECT ") + kQuestionColumns +
                           " FROM questions q LEFT JOIN categories c ON c.id = q.category_id "
                           "WHERE " +
                           where + " ORDER BY " + question_order_by(query) + " LIMIT " + limit +
                           " OFFSET " + offset,
                       conditions.params());
  // The transaction goes on, so the settings are put back before a total may be counted below.
  if (along_order) db->exec("RESET enable_bitmapscan");
  if (along_order) db->exec("RESET enable_seqscan");
  nlohmann::json data = nlohmann::json::array();
  for (int row = 0; row < page.rows(); ++row) data.push_back(read_question(PgRow{page, row}));
  std::int64_t total = static_cast<std::int64_t>(data.size());
  // A first page that is not full already holds every match: 12 rows with a page size of 20 mean a
  // total of 12. A full first page or any later page needs the count.
  if (query.page != 1 || total >= query.page_size) {
    total = counted("SELECT count(*) FROM questions q WHERE " + where, count_params);
  }
  tx.commit();
  return {{"data", std::move(data)}, {"total", total}};
}

}  // namespace varnel::store
