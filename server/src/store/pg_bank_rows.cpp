/*
 * Turns PostgreSQL result rows into JSON records and holds the small statements that the question
 * writes are built from. Columns are found by position, so a reader and the select list it serves
 * must keep the same order. Inserting a question creates its id, stores the row and hands the
 * generated seq to the tag index writer. The functions work on the connection they are given and
 * open no transaction, so the caller decides what belongs together.
 */
#include "store/pg_bank_rows.h"

#include "core/random.h"
#include "store/pg_search.h"
#include "store/question_rows.h"

namespace varnel::store {

using nlohmann::json;

json pg_json_column(const PgResult& result, int row, int column) {
  // SQL NULL becomes JSON null. Any other text must be valid JSON, as the parser throws on
  // malformed input.
  if (result.is_null(row, column)) return nullptr;
  return json::parse(result.text(row, column));
}

json pg_optional_text(const PgResult& result, int row, int column) {
  return result.is_null(row, column) ? json(nullptr) : json(result.text(row, column));
}

json pg_optional_number(const PgResult& result, int row, int column) {
  return result.is_null(row, column) ? json(nullptr) : json(result.real(row, column));
}

json pg_read_question(const PgResult& r, int row, int first) {
  // `first` shifts every index, so a row with two columns in front is read with first = 2, from
  // column 2 to column 15.
  json q = {{"id", r.text(row, first)},
            {"type", r.text(row, first + 1)},
            {"title", pg_json_column(r, row, first + 2)},
            {"answer", pg_json_column(r, row, first + 3)},
            {"analysis", pg_json_column(r, row, first + 4)},
            {"options", pg_json_column(r, row, first + 5)},
            {"categoryId", pg_optional_text(r, row, first + 7)},
            {"categoryName", pg_optional_text(r, row, first + 8)},
            {"difficulty", r.text(row, first + 9)},
            {"status", r.text(row, first + 10)},
            {"tags", pg_json_column(r, row, first + 11)},
            {"createdAt", r.text(row, first + 12)},
            {"updatedAt", r.text(row, first + 13)}};
  // Unlike the other nullable columns, which appear as null, this key is left out altogether when
  // the column is NULL.
  if (!r.is_null(row, first + 6)) q["subQuestions"] = pg_json_column(r, row, first + 6);
  return q;
}

bool pg_exists(PgConnection& db, const char* table, const std::string& id) {
  // A table name cannot be a parameter and is joined into the text; the id is bound.
  return db.exec(std::string("SELECT 1 FROM ") + table + " WHERE id = $1", {id}).rows() > 0;
}

std::optional<std::string> pg_text_of(PgConnection& db, const std::string& sql,
                                      const std::string& key) {
  auto result = db.exec(sql, {key});
  if (result.rows() == 0) return std::nullopt;
  // An empty optional means that no row was found; a row whose column is NULL answers an empty
  // string instead.
  return result.optional_text(0, 0).value_or("");
}

double pg_next_order(PgConnection& db, const std::string& sql, const PgParam& key) {
  auto result = db.exec(sql, {key});
  // An aggregate such as max() answers one row holding NULL when nothing matches, which gives 0. A
  // largest order of 4 gives 5.
  return result.is_null(0, 0) ? 0 : result.real(0, 0) + 1;
}

void pg_write_tags(PgConnection& db, std::int64_t seq, const std::vector<TagRef>& tags) {
  // The old rows go first, so a shorter or empty list leaves none behind.
  db.exec("DELETE FROM question_tags WHERE question_seq = $1", {seq});
  if (tags.empty()) return;
  std::vector<std::string> kinds;
  std::vector<std::string> values;
  for (const auto& tag : tags) {
    kinds.push_back(tag.kind);
    values.push_back(tag.value);
  }
  // unnest pairs the two arrays element by element, so they must have equal length, and one
  // statement writes the whole list. Ordinality counts from 1 and positions from 0: the second tag
  // is stored at position 1.
  db.exec(
      "INSERT INTO question_tags (question_seq, position, kind, value) "
      "SELECT $1, t.position - 1, t.kind, t.value "
      "FROM unnest($2::text[], $3::text[]) WITH ORDINALITY AS t(kind, value, position)",
      {seq, pg_text_array(kinds), pg_text_array(values)});
}

Status pg_check_category(PgConnection& db, const std::optional<std::string>& category_id) {
  // No category at all is valid; only an id that is given has to exist.
  if (category_id && !pg_exists(db, "categories", *category_id)) {
    return make_error(ErrorKind::invalid, "categoryId: 分类不存在");
  }
  return ok_status();
}

std::string pg_insert_question(PgConnection& db, const QuestionData& q, const std::string& now) {
  std::string id = new_record_id();
  const auto search = pg_search_document(q.search_text);
  // The database generates seq, and RETURNING brings it back for the tag rows. $18 is used twice,
  // so a new question starts with equal creation and update times.
  auto inserted = db.exec(
      "INSERT INTO questions (id, type, difficulty, status, category_id, title, answer, analysis, "
      "options, sub_questions, tags, search_text, search_folded, search_tokens, has_analysis, "
      "has_tags, has_options, created_at, updated_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, "
      "$10, $11, $12, $13, $14::text[], $15, $16, $17, $18, $18) RETURNING seq",
      {id, q.type, q.difficulty, q.status.value_or("active"), q.category_id, q.title, q.answer,
       q.analysis, q.options, q.sub_questions, tags_text(q.tags), q.search_text, search.folded,
       pg_text_array(search.tokens), q.has_analysis, !q.tags.empty(), q.has_options, now});
  pg_write_tags(db, inserted.integer(0, 0), q.tags);
  return id;
}

}  // namespace varnel::store
