// SqlBankStore: questions with their tags, and the tags across questions.
#include "core/random.h"
#include "store/question_rows.h"
#include "store/sql_bank_store.h"

namespace varnel::store {

namespace {

// A 422 when the question names a category that does not exist.
Status check_category(SqlSession& db, const std::optional<std::string>& category_id) {
  // No category at all is valid and passes; only a named one has to exist.
  if (category_id && !row_exists(db, "categories", *category_id)) {
    return make_error(ErrorKind::invalid, "categoryId: 分类不存在");
  }
  return ok_status();
}

// Parameters $1 to $16 of a question's insert and update: `key` ($1), then its columns.
SqlParams question_params(const SqlParam& key, const QuestionData& q, SqlParam status,
                          const std::string& now) {
  // Position is the contract here: the nth entry binds $n in the SQL of both callers, so adding or
  // moving one means renumbering both statements. The key is the id for an insert and seq for an
  // update. Status is passed separately because an insert fills in a default while an update may
  // leave it empty.
  return {key,
          q.type,
          q.difficulty,
          std::move(status),
          q.category_id,
          q.title,
          q.answer,
          q.analysis,
          q.options,
          q.sub_questions,
          tags_text(q.tags),
          q.search_text,
          q.has_analysis,
          !q.tags.empty(),
          q.has_options,
          now};
}

}  // namespace

// The query is left to the backend without going through read(), so store errors are caught here
// instead.
Result<json> SqlBankStore::list_questions(const QuestionQuery& query) {
  return catch_store_errors([&]() -> Result<json> { return backend_->list_questions(query); });
}

Result<json> SqlBankStore::question(const std::string& id) {
  return read([&](SqlSession& db) -> Result<json> {
    auto row = db.query(std::string("SELECT ") + kQuestionColumns +
                            " FROM questions q LEFT JOIN categories c ON c.id = q.category_id "
                            "WHERE q.id = $1",
                        {id});
    if (!row->next()) return make_error(ErrorKind::not_found, "题目不存在");
    return read_question(*row);
  });
}

// The shared way into the questions table for creating, importing and undeleting. It works in the
// caller's scope and does not check the category, which is the caller's task. A given id is
// reused, which lets an undeleted question keep its identity.
std::string SqlBankStore::insert_question(SqlWrite& scope, const QuestionData& q, const Actor& by,
                                          std::optional<std::string> id, std::int64_t revision) {
  if (!id) id = new_record_id();
  std::string columns =
      "id, type, difficulty, status, category_id, title, answer, analysis, options, "
      "sub_questions, tags, search_text, has_analysis, has_tags, has_options, created_at, "
      "updated_at, revision, updated_by, updated_by_name, operation";
  // $16 fills both created_at and updated_at. $17 to $20 are the four values appended after the
  // shared sixteen.
  std::string values =
      "$1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16, $16, "
      "CAST($17 AS BIGINT), $18, $19, $20";
  auto params = question_params(*id, q, q.status.value_or("active"), scope.now());
  params.insert(params.end(), {revision, who_id(by), who_name(by), q.operation});
  // The backend's own columns are numbered by the list's size after each push: with 20 parameters
  // in place, the first becomes $21. Names and types are written into the SQL and come from the
  // backend; the values are bound.
  for (auto& column : backend_->search_columns(q.search_text)) {
    params.push_back(std::move(column.value));
    columns += std::string(", ") + column.name;
    values += ", CAST($" + std::to_string(params.size()) + " AS " + column.type + ")";
  }
  // The database assigns seq, and the tags are stored under it, so it has to be read back before
  // write_tags can run.
  auto inserted = scope.db().query(
      "INSERT INTO questions (" + columns + ") VALUES (" + values + ") RETURNING seq", params);
  inserted->next();
  const auto seq = inserted->integer(0);
  inserted.reset();
  write_tags(scope.db(), seq, q.tags);
  return *id;
}

Result<std::string> SqlBankStore::create_question(const QuestionData& question, const Actor& by) {
  return write([&](SqlWrite& scope) -> Result<std::string> {
    if (auto checked = check_category(scope.db(), question.category_id); !checked) {
      return checked.error();
    }
    return insert_question(scope, question, by);
  });
}

// Every check comes before the first write, and the old version is kept before the row is
// replaced. A refused update therefore leaves neither a change nor a history entry.
Status SqlBankStore::update_question(const std::string& id, const QuestionData& q,
                                     const Actor& by) {
  return write([&](SqlWrite& scope) -> Status {
    auto& db = scope.db();
    auto stored = load_for_write(db, id);
    if (!stored) return make_error(ErrorKind::not_found, "题目不存在");
    // Bank writes follow each other, so the revision read here is the one the update replaces.
    if (q.base_revision && *q.base_revision != stored->revision) {
      Error conflict = make_error(ErrorKind::conflict, "该题目已被其他人修改（当前版本 " +
                                                           std::to_string(stored->revision) + "）");
      conflict.current_json = stored->record.dump();
      return conflict;
    }
    QuestionData written = q;
    // A restored version may name a category deleted since: it comes back uncategorised.
    if (q.operation == "restore" && q.category_id && !row_exists(db, "categories", *q.category_id))
      written.category_id.reset();
    // Applies to edits other than a restore, whose missing category was just cleared: there an
    // unknown category is an error.
    if (auto checked = check_category(db, written.category_id); !checked) return checked.error();
    keep_version(scope, *stored);
    // A question sent without a status keeps the one it has.
    std::string sql =
        "UPDATE questions SET type = $2, difficulty = $3, status = coalesce(CAST($4 AS TEXT), "
        "status), category_id = $5, title = $6, answer = $7, analysis = $8, options = $9, "
        "sub_questions = $10, tags = $11, search_text = $12, has_analysis = $13, has_tags = $14, "
        "has_options = $15, updated_at = $16, revision = revision + 1, updated_by = $17, "
        "updated_by_name = $18, operation = $19";
    // The key is seq, to match the WHERE clause added at the end. An absent status is bound as
    // NULL, which the coalesce turns into the stored one.
    auto params = question_params(stored->seq, written, written.status, scope.now());
    // These are $17 to $19, so the backend's columns start at $20 here, one earlier than in the
    // insert.
    params.insert(params.end(), {who_id(by), who_name(by), written.operation});
    for (auto& column : backend_->search_columns(written.search_text)) {
      params.push_back(std::move(column.value));
      sql += std::string(", ") + column.name + " = CAST($" + std::to_string(params.size()) +
             " AS " + column.type + ")";
    }
    db.exec(sql + " WHERE seq = $1", params);
    // Tags live both in the question's own column and in question_tags. The two must be written
    // together, since tag counts and tag rewrites search the table.
    write_tags(db, stored->seq, written.tags);
    return ok_status();
  });
}

Status SqlBankStore::delete_question(const std::string& id, const Actor& by) {
  return write([&](SqlWrite& scope) -> Status {
    if (!retire_question(scope, id, by)) return make_error(ErrorKind::not_found, "题目不存在");
    return ok_status();
  });
}

// Ids without a live question are passed over and not counted. For a, b, a the answer is 2,
// because the second a no longer finds a row.
Result<std::int64_t> SqlBankStore::delete_questions(const std::vector<std::string>& ids,
                                                    const Actor& by) {
  return write([&](SqlWrite& scope) -> Result<std::int64_t> {
    std::int64_t deleted = 0;
    for (const auto& id : ids) deleted += retire_question(scope, id, by) ? 1 : 0;
    return deleted;
  });
}

Result<json> SqlBankStore::question_tags() {
  return read([](SqlSession& db) -> Result<json> {
    // Counts questions, not rows, for each kind and value. Ordering by kind and value after the
    // count gives equally used tags a fixed order.
    auto rows = db.query(
        "SELECT kind, value, count(DISTINCT question_seq) AS uses FROM question_tags "
        "GROUP BY kind, value ORDER BY uses DESC, kind, value");
    json out = json::array();
    while (rows->next()) {
      out.push_back(
          {{"kind", rows->text(0)}, {"value", rows->text(1)}, {"count", rows->integer(2)}});
    }
    return out;
  });
}

// Applies `rewrite` to the full tag list of each question carrying `tag` and answers how many
// there were. Each one keeps its old version and moves up one revision, as with an ordinary edit.
std::int64_t SqlBankStore::rewrite_tags(
    SqlWrite& scope, const TagRef& tag, const Actor& by,
    FunctionRef<std::vector<TagRef>(std::vector<TagRef>)> rewrite) {
  auto& db = scope.db();
  // Collected in full before the loop, because write_tags changes the very table this query reads.
  std::vector<std::string> carriers;
  {
    auto rows = db.query(
        "SELECT q.id FROM questions q WHERE q.seq IN "
        "(SELECT question_seq FROM question_tags WHERE kind = $1 AND value = $2)",
        {tag.kind, tag.value});
    while (rows->next()) carriers.push_back(rows->text(0));
  }
  for (const auto& id : carriers) {
    // The id was read from questions within this same write, so the row is taken to be there and
    // is used without a test.
    auto stored = load_for_write(db, id);
    keep_version(scope, *stored);
    const auto tags = rewrite(parse_tags(stored->record["tags"].dump()));
    db.exec(
        "UPDATE questions SET tags = $2, has_tags = $3, updated_at = $4, revision = revision + 1, "
        "updated_by = $5, updated_by_name = $6, operation = 'edit' WHERE seq = $1",
        {stored->seq, tags_text(tags), !tags.empty(), scope.now(), who_id(by), who_name(by)});
    write_tags(db, stored->seq, tags);
  }
  return static_cast<std::int64_t>(carriers.size());
}

Result<std::int64_t> SqlBankStore::rename_tag(const TagRef& tag, const std::string& to,
                                              const Actor& by) {
  // Renaming a tag to itself would give each carrier a new revision with nothing changed, so it
  // ends before a write is opened.
  if (tag.value == to) return std::int64_t{0};
  return write([&](SqlWrite& scope) -> Result<std::int64_t> {
    return rewrite_tags(scope, tag, by, [&](const std::vector<TagRef>& tags) {
      return renamed_tag(tags, tag, to);
    });
  });
}

Result<std::int64_t> SqlBankStore::delete_tag(const TagRef& tag, const Actor& by) {
  return write([&](SqlWrite& scope) -> Result<std::int64_t> {
    // A question whose last tag is removed stays in the bank; rewrite_tags then stores an empty
    // list and sets has_tags to false.
    return rewrite_tags(scope, tag, by, [&](std::vector<TagRef> tags) {
      return without_tag(std::move(tags), tag);
    });
  });
}

}  // namespace varnel::store
