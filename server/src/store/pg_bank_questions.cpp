// PgBankStore: questions, the list query, deletion and tags.
#include <algorithm>
#include <functional>

#include "store/pg_bank_rows.h"
#include "store/pg_bank_store.h"
#include "store/pg_search.h"
#include "store/pg_transaction.h"
#include "store/question_query_sql.h"
#include "store/question_rows.h"

namespace varnel::store {

namespace {

// The list's WHERE clause with its parameters, numbered as they are added.
class ListConditions {
 public:
  // Answers the placeholder of the slot the value has just taken: the first value gets $1, the
  // second $2. Because the number comes from the stored list, two calls inside one expression may
  // run in either order and each placeholder still names its own value.
  std::string bind(PgParam value) {
    params_.push_back(std::move(value));
    std::string placeholder = "$";  // appended, not "$" + …: GCC 12 warns on that (-Wrestrict)
    placeholder += std::to_string(params_.size());
    return placeholder;
  }
  void add(std::string condition) { where_.push_back(std::move(condition)); }

  // Parts are joined as they stand, so a condition holding an OR must bring its own parentheses.
  // With no condition the answer is "true", which keeps "WHERE " + sql() a valid statement.
  std::string sql() const {
    std::string out;
    for (const auto& part : where_) out += (out.empty() ? "" : " AND ") + part;
    return out.empty() ? "true" : out;
  }
  const std::vector<PgParam>& params() const { return params_; }

 private:
  std::vector<std::string> where_;
  std::vector<PgParam> params_;
};

// `subtree`: the filter's categories with all their descendants (resolve_subtree).
ListConditions list_conditions(const QuestionQuery& query,
                               const std::vector<std::string>& subtree) {
  // Values from the query go in as parameters and only fixed text and column names reach the SQL.
  // Types {"a", "b"} with nothing else set give "q.type = ANY($1::text[]) AND q.status <>
  // 'archived'" and one array parameter.
  ListConditions c;
  // An empty list means no filter. It must add nothing, since = ANY of an empty array would match
  // no row at all.
  auto any_of = [&](const char* column, const std::vector<std::string>& values) {
    if (!values.empty())
      c.add(std::string(column) + " = ANY(" + c.bind(pg_text_array(values)) + "::text[])");
  };
  // The test is on the filter's own ids, not on `subtree`: if none of them exists, the subtree is
  // empty and the condition matches nothing instead of being dropped and matching every question.
  if (!query.category_ids.empty()) {
    const std::string in_subtree =
        "q.category_id = ANY(" + c.bind(pg_text_array(subtree)) + "::text[])";
    // The parentheses keep the OR from splitting the AND chain that sql() builds around it.
    c.add(query.uncategorised ? "(" + in_subtree + " OR q.category_id IS NULL)" : in_subtree);
  } else if (query.uncategorised) {
    c.add("q.category_id IS NULL");
  }
  any_of("q.type", query.types);
  any_of("q.difficulty", query.difficulties);
  // Archived questions are left out unless the caller names that status explicitly.
  if (query.statuses.empty()) {
    c.add("q.status <> 'archived'");
  } else {
    any_of("q.status", query.statuses);
  }
  // Tags are matched by value whatever their kind, and one match is enough. IN rather than a join
  // keeps a question with two matching tags from appearing twice.
  if (!query.tags.empty()) {
    c.add("q.seq IN (SELECT question_seq FROM question_tags WHERE value = ANY(" +
          c.bind(pg_text_array(query.tags)) + "::text[]))");
  }
  // Each term adds its own condition, so a question must match all of them. The token containment
  // narrows the candidates; strpos then confirms that the folded word really stands in the text,
  // because a text can hold all its tokens without holding the word.
  for (const auto& term : query.search_terms) {
    const auto word = pg_search_word(term);
    c.add("q.search_tokens @> " + c.bind(pg_text_array(word.tokens)) +
          "::text[] AND strpos(q.search_folded, " + c.bind(word.folded) + ") > 0");
  }
  // Three states: unset adds no condition, while true and false each ask for that value.
  auto flag = [&](const char* column, const std::optional<bool>& value) {
    if (value) c.add(std::string(column) + (*value ? " = true" : " = false"));
  };
  flag("q.has_analysis", query.has_analysis);
  flag("q.has_tags", query.has_tags);
  flag("q.has_options", query.has_options);
  return c;
}

// Rewrites the tag list of every question carrying `tag`: `rewrite` edits one list.
std::int64_t rewrite_tags(PgWriteScope& scope, const TagRef& tag,
                          const std::function<std::vector<TagRef>(std::vector<TagRef>)>& rewrite) {
  auto& db = scope.db();
  // The carriers are read in full before the first update, so changing question_tags inside the
  // loop does not disturb the walk. IN yields a question once even if it carries the tag at
  // several positions.
  auto carriers = db.exec(
      "SELECT q.seq, q.tags FROM questions q WHERE q.seq IN "
      "(SELECT question_seq FROM question_tags WHERE kind = $1 AND value = $2)",
      {tag.kind, tag.value});
  for (int row = 0; row < carriers.rows(); ++row) {
    const auto seq = carriers.integer(row, 0);
    const auto tags = rewrite(parse_tags(carriers.text(row, 1)));
    // The list, the has_tags flag and the index rows written next describe the same tags and must
    // change together: the list query filters on the flag and the index, while readers are shown
    // the list.
    db.exec("UPDATE questions SET tags = $2, has_tags = $3, updated_at = $4 WHERE seq = $1",
            {seq, tags_text(tags), !tags.empty(), scope.now()});
    pg_write_tags(db, seq, tags);
  }
  return carriers.rows();
}

// The filter's categories with their whole subtrees; UNION stops at a loop in the tree.
std::vector<std::string> read_subtree(PgConnection& db, const std::vector<std::string>& roots) {
  // Starting from the categories table drops ids that do not exist. A root that lies below another
  // root comes out once, as UNION also removes duplicates.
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
  // Each text is preceded by \x1e and a NULL becomes a lone \x1f, so parameters "a" and NULL
  // append \x1e a \x1f, and an empty text still differs from NULL.
  std::string key = sql;
  for (const auto& param : params) {
    key += param.text ? "\x1e" + *param.text : std::string("\x1f");
  }
  return key;
}

}  // namespace

Result<json> PgBankStore::list_questions(const QuestionQuery& query) {
  return pg_guarded([&]() -> Result<json> {
    auto db = database_.connection();
    // One snapshot for the page and the total.
    PgTransaction tx(*db, "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    // Read first, so that it is the version of the snapshot the page and the total come from.
    const auto version = db->exec("SELECT generation FROM bank_version").integer(0, 0);
    std::vector<std::string> subtree;
    if (!query.category_ids.empty()) {
      // A sorted copy, so that the same categories chosen in another order share one cache entry.
      auto roots = query.category_ids;
      std::sort(roots.begin(), roots.end());
      const auto key = statement_key("subtree", {pg_text_array(roots)});
      if (auto cached = list_cache_.subtree(version, key)) {
        subtree = std::move(*cached);
      } else {
        subtree = read_subtree(*db, roots);
        list_cache_.keep_subtree(version, key, subtree);
      }
    }
    // Cached totals are tied to the bank version as well as to the statement. A miss is counted on
    // the same connection, inside the open transaction, and so agrees with the page.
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
      // Counts what the words alone match, without the other filters. As no status is named,
      // list_conditions still leaves archived questions out.
      QuestionQuery words;
      words.search_terms = query.search_terms;
      const auto only_words = list_conditions(words, {});
      const auto matches = counted("SELECT count(*) FROM questions q WHERE " + only_words.sql(),
                                   only_words.params());
      // The planner's row estimate is much cheaper than a full count. It can be -1 for a table
      // never analysed, hence the floor of 0, and it can lag behind, hence the maximum below: an
      // estimate of -1 with 40 matches gives 40 questions.
      const auto questions = db->exec(
                                   "SELECT greatest(reltuples, 0)::bigint FROM pg_class "
                                   "WHERE oid = 'questions'::regclass")
                                 .integer(0, 0);
      along_order = search_along_order(query, matches, std::max(questions, matches));
    }
    auto conditions = list_conditions(query, subtree);
    const std::string where = conditions.sql();
    // Copied before the limit and offset are bound: the count statement has no placeholders for
    // them, and PostgreSQL refuses surplus parameters. It also lets all pages of one query share a
    // cached total.
    const auto count_params = conditions.params();
    const std::string limit = conditions.bind(query.page_size);
    // Pages count from 1, so page 3 of size 20 skips 40 rows.
    const std::string offset = conditions.bind((query.page - 1) * query.page_size);
    // For this statement only: the search index can serve only a bitmap of every match.
    if (along_order) db->exec("SET LOCAL enable_bitmapscan = off");
    if (along_order) db->exec("SET LOCAL enable_seqscan = off");
    auto page = db->exec(std::string("SELECT ") + kQuestionColumns +
                             " FROM questions q LEFT JOIN categories c ON c.id = q.category_id "
                             "WHERE " +
                             where + " ORDER BY " + question_order_by(query) + " LIMIT " + limit +
                             " OFFSET " + offset,
                         conditions.params());
    // SET LOCAL would last until the transaction ends, so both settings are put back before the
    // count below, which should be planned normally.
    if (along_order) db->exec("RESET enable_bitmapscan");
    if (along_order) db->exec("RESET enable_seqscan");
    json data = json::array();
    for (int row = 0; row < page.rows(); ++row) data.push_back(pg_read_question(page, row));
    // A first page that is not full already holds every match: 7 rows at page size 20 mean a total
    // of 7. A full page, or any later page even when empty, needs the count.
    std::int64_t total = static_cast<std::int64_t>(data.size());
    if (query.page != 1 || total >= query.page_size) {
      total = counted("SELECT count(*) FROM questions q WHERE " + where, count_params);
    }
    tx.commit();
    return json{{"data", std::move(data)}, {"total", total}};
  });
}

Result<json> PgBankStore::question(const std::string& id) {
  return pg_guarded([&]() -> Result<json> {
    auto db = database_.connection();
    // The LEFT JOIN keeps a question without a category, whose category name is then NULL.
    auto row = db->exec(std::string("SELECT ") + kQuestionColumns +
                            " FROM questions q LEFT JOIN categories c ON c.id = q.category_id "
                            "WHERE q.id = $1",
                        {id});
    if (row.rows() == 0) return make_error(ErrorKind::not_found, "题目不存在");
    return pg_read_question(row, 0);
  });
}

Result<std::string> PgBankStore::create_question(const QuestionData& question) {
  return pg_write(database_, [&](PgWriteScope& scope) -> Result<std::string> {
    // Checked in the same write scope and ahead of the insert, so an unknown category is answered
    // as an invalid field.
    if (auto checked = pg_check_category(scope.db(), question.category_id); !checked) {
      return checked.error();
    }
    return pg_insert_question(scope.db(), question, scope.now());
  });
}

Status PgBankStore::update_question(const std::string& id, const QuestionData& q) {
  return pg_write(database_, [&](PgWriteScope& scope) -> Status {
    auto& db = scope.db();
    // The tag index is keyed by seq, not by the public id, so the number is looked up first. This
    // also tells a missing question apart before anything is written.
    auto found = db.exec("SELECT seq FROM questions WHERE id = $1", {id});
    if (found.rows() == 0) return make_error(ErrorKind::not_found, "题目不存在");
    const auto seq = found.integer(0, 0);
    if (auto checked = pg_check_category(db, q.category_id); !checked) return checked.error();
    // The folded text and the tokens are derived from search_text and must be written with it, or
    // the search would go on matching the old text.
    const auto search = pg_search_document(q.search_text);
    // A question sent without a status keeps the one it has.
    db.exec(
        "UPDATE questions SET type = $2, difficulty = $3, status = coalesce($4::text, status), "
        "category_id = $5, title = $6, answer = $7, analysis = $8, options = $9, "
        "sub_questions = $10, tags = $11, search_text = $12, search_folded = $13, "
        "search_tokens = $14::text[], has_analysis = $15, has_tags = $16, has_options = $17, "
        "updated_at = $18 WHERE seq = $1",
        {seq, q.type, q.difficulty, q.status, q.category_id, q.title, q.answer, q.analysis,
         q.options, q.sub_questions, tags_text(q.tags), q.search_text, search.folded,
         pg_text_array(search.tokens), q.has_analysis, !q.tags.empty(), q.has_options,
         scope.now()});
    pg_write_tags(db, seq, q.tags);
    return ok_status();
  });
}

Status PgBankStore::delete_question(const std::string& id) {
  return pg_write(database_, [&](PgWriteScope& scope) -> Status {
    // The number of affected rows tells whether the question existed, which saves a lookup before
    // the delete.
    if (scope.db().exec("DELETE FROM questions WHERE id = $1", {id}).affected() == 0) {
      return make_error(ErrorKind::not_found, "题目不存在");
    }
    return ok_status();
  });
}

Result<std::int64_t> PgBankStore::delete_questions(const std::vector<std::string>& ids) {
  return pg_write(database_, [&](PgWriteScope& scope) -> Result<std::int64_t> {
    // Unknown ids are passed over and a repeated id counts once: {"a", "a", "x"} with only "a"
    // stored answers 1. An empty list deletes nothing and answers 0.
    return scope.db()
        .exec("DELETE FROM questions WHERE id = ANY($1::text[])", {pg_text_array(ids)})
        .affected();
  });
}

Result<json> PgBankStore::question_tags() {
  return pg_guarded([&]() -> Result<json> {
    auto db = database_.connection();
    // DISTINCT counts questions rather than index rows, so a tag repeated within one question is
    // one use. Kind and value settle ties, which keeps the order stable between calls.
    auto rows = db->exec(
        "SELECT kind, value, count(DISTINCT question_seq) AS uses FROM question_tags "
        "GROUP BY kind, value ORDER BY uses DESC, kind, value");
    json out = json::array();
    for (int row = 0; row < rows.rows(); ++row) {
      out.push_back({{"kind", rows.text(row, 0)},
                     {"value", rows.text(row, 1)},
                     {"count", rows.integer(row, 2)}});
    }
    return out;
  });
}

Result<std::int64_t> PgBankStore::rename_tag(const TagRef& tag, const std::string& to) {
  // Renaming a tag to its own value returns before any write, so no question gets a new
  // updated_at.
  if (tag.value == to) return std::int64_t{0};
  return pg_write(database_, [&](PgWriteScope& scope) -> Result<std::int64_t> {
    return rewrite_tags(
        scope, tag, [&](const std::vector<TagRef>& tags) { return renamed_tag(tags, tag, to); });
  });
}

Result<std::int64_t> PgBankStore::delete_tag(const TagRef& tag) {
  return pg_write(database_, [&](PgWriteScope& scope) -> Result<std::int64_t> {
    // The answer is the number of questions that carried the tag, as rewrite_tags counts them.
    return rewrite_tags(scope, tag,
                        [&](const std::vector<TagRef>& tags) { return without_tag(tags, tag); });
  });
}

}  // namespace varnel::store
