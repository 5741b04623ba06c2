// SqliteBankStore: questions, the list query and deletion.
#include "store/question_query_sql.h"
#include "store/question_rows.h"
#include "store/sqlite_bank_store.h"
#include "store/write_transaction.h"

namespace varnel::store {

Result<json> SqliteBankStore::list_questions(const QuestionQuery& query) {
  return guarded([&]() -> Result<json> {
    // Read before the snapshot: a change committed after it makes what is cached here stale.
    const auto generation = database_.bank_generation();
    auto db = database_.read();
    // One read transaction, so the page and the total see the same snapshot.
    Transaction tx(*db, Transaction::Mode::deferred);
    // The plan is made on the same connection and inside the transaction. The result carries the
    // page SQL, the count SQL and the parameters for them.
    const auto sql =
        build_question_query(query, plan_question_list(*db, list_cache_, generation, query));
    auto page = db->prepare(sql.page_sql);
    // Answers the first parameter index after the filter's own, which the page size and then the
    // offset take.
    int index = bind_page_params(page, sql);
    page.bind(index++, query.page_size);
    // Rows to skip: page 3 with 20 per page starts after 40. Pages count from 1.
    page.bind(index, (query.page - 1) * query.page_size);
    json data = json::array();
    while (page.step()) data.push_back(read_question(page));
    std::int64_t total = 0;
    // A first page that is not full already holds every match: 7 rows out of 20 means a total of
    // 7. A full first page or any later page cannot tell, so those go through the counting cache.
    if (query.page == 1 && static_cast<std::int64_t>(data.size()) < query.page_size) {
      total = static_cast<std::int64_t>(data.size());
    } else {
      total = list_cache_.count(*db, generation, sql.count_sql, sql.params,
                                [&sql](Statement& count) { bind_page_params(count, sql); });
    }
    tx.commit();
    return json{{"data", std::move(data)}, {"total", total}};
  });
}

// The LEFT JOIN lets a question without a category still be found.
Result<json> SqliteBankStore::question(const std::string& id) {
  return guarded([&]() -> Result<json> {
    auto db = database_.read();
    auto stmt = db->cached(std::string("SELECT ") + kQuestionColumns +
                           " FROM questions q LEFT JOIN categories c ON c.id = q.category_id "
                           "WHERE q.id = ?1");
    stmt.bind(1, id);
    if (!stmt.step()) return make_error(ErrorKind::not_found, "题目不存在");
    return read_question(stmt);
  });
}

Result<std::string> SqliteBankStore::create_question(const QuestionData& question) {
  return write_transaction(database_, [&](WriteScope& scope) -> Result<std::string> {
    // Checked before the insert, so a refused category leaves no question row behind.
    if (auto checked = check_category(scope.db(), question.category_id); !checked) {
      return checked.error();
    }
    return insert_question(scope.db(), question, scope.now());
  });
}

// Replaces the question's content as a whole: apart from the status, fields are written as given
// and not merged with the stored ones.
Status SqliteBankStore::update_question(const std::string& id, const QuestionData& q) {
  return write_transaction(database_, [&](WriteScope& scope) -> Status {
    auto& db = scope.db();
    // The public id is resolved to seq once. Besides proving that the question exists, seq is the
    // key for both the UPDATE and write_tags.
    auto seq_stmt = db.prepare("SELECT seq FROM questions WHERE id = ?1");
    seq_stmt.bind(1, id);
    if (!seq_stmt.step()) return make_error(ErrorKind::not_found, "题目不存在");
    const auto seq = seq_stmt.integer(0);
    if (auto checked = check_category(db, q.category_id); !checked) return checked.error();
    // A question sent without a status keeps the one it has.
    auto stmt = db.prepare(
        "UPDATE questions SET type = ?2, difficulty = ?3, status = coalesce(?4, status), "
        "category_id = ?5, title = ?6, answer = ?7, analysis = ?8, options = ?9, "
        "sub_questions = ?10, tags = ?11, search_text = ?12, has_analysis = ?13, has_tags = ?14, "
        "has_options = ?15, updated_at = ?16 WHERE seq = ?1");
    // ?1 is seq here, not the id the caller passed.
    stmt.bind(1, seq).bind(2, q.type).bind(3, q.difficulty).bind(4, q.status);
    stmt.bind(5, q.category_id).bind(6, q.title).bind(7, q.answer).bind(8, q.analysis);
    // Tags are kept twice, as text in this row and through write_tags below, so both writes belong
    // in the same transaction.
    stmt.bind(9, q.options).bind(10, q.sub_questions).bind(11, tags_text(q.tags));
    stmt.bind(12, q.search_text).bind(13, q.has_analysis ? 1 : 0);
    // has_tags is derived from the list itself, so an empty list stores 0, whereas has_analysis
    // and has_options come ready from the caller.
    stmt.bind(14, q.tags.empty() ? 0 : 1).bind(15, q.has_options ? 1 : 0);
    stmt.bind(16, scope.now());
    stmt.run();
    write_tags(db, seq, q.tags);
    return ok_status();
  });
}

Status SqliteBankStore::delete_question(const std::string& id) {
  return write_transaction(database_, [&](WriteScope& scope) -> Status {
    scope.db().prepare("DELETE FROM questions WHERE id = ?1").bind(1, id).run();
    // Read straight after the DELETE, before another statement can replace the count; zero means
    // the id matched nothing.
    if (scope.db().changes() == 0) return make_error(ErrorKind::not_found, "题目不存在");
    return ok_status();
  });
}

// Unlike delete_question, an unknown id is no error and just adds nothing. For [a, a, x] with only
// a stored, the counts are 1, 0 and 0, and the answer is 1. An empty list answers 0.
Result<std::int64_t> SqliteBankStore::delete_questions(const std::vector<std::string>& ids) {
  return write_transaction(database_, [&](WriteScope& scope) -> Result<std::int64_t> {
    std::int64_t deleted = 0;
    auto stmt = scope.db().prepare("DELETE FROM questions WHERE id = ?1");
    for (const auto& id : ids) {
      stmt.bind(1, id).run();
      deleted += scope.db().changes();
    }
    return deleted;
  });
}

}  // namespace varnel::store
