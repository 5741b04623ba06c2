/*
 * Copies a whole bank from SQLite into an empty PostgreSQL database. One SQLite transaction spans
 * the reading and one write frame spans the writing, and the outcome of the copy is what the
 * frame's callback reports. Most tables are described by data and pass through one generic loop;
 * questions have their own, because their search columns are computed on the way. The order of the
 * copies matters, since later rows refer to earlier ones. At the end the rows of each copied table
 * are counted on both sides, and a difference turns the copy into an error.
 */
#include "store/pg_copy.h"

#include <array>

#include "store/pg_backend.h"
#include "store/pg_search.h"

namespace varnel::store {

namespace {

// One table's copy: what is read from SQLite, what is written to PostgreSQL ($1.. in the order
// of the selected columns), and how each column travels.
enum class Column { text, integer, real, boolean };

// Entry i of `columns` says how selected column i is read, and it is bound as $i+1. The select
// list, the insert's placeholders and `columns` must therefore change together.
struct TableCopy {
  const char* name;
  const char* select_sql;
  const char* insert_sql;
  std::vector<Column> columns;
};

PgParam read_column(const Statement& row, int index, Column kind) {
  // NULL is tested before the kind, since a typed read could turn it into an ordinary value such
  // as 0 or an empty text.
  if (row.is_null(index)) return std::nullopt;
  switch (kind) {
    case Column::text:
      return row.text(index);
    case Column::integer:
      return row.integer(index);
    case Column::real:
      return row.real(index);
    case Column::boolean:
      // SQLite keeps booleans as integers, while the PostgreSQL column takes a real boolean; any
      // number but 0 is true.
      return row.integer(index) != 0;
  }
  return std::nullopt;
}

std::int64_t copy_table(Connection& from, PgConnection& to, const TableCopy& table) {
  auto rows = from.prepare(table.select_sql);
  std::int64_t copied = 0;
  std::vector<PgParam> params;
  while (rows.step()) {
    // The vector is reused between rows; without clearing it, the second row would be bound after
    // the values of the first.
    params.clear();
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
      params.push_back(read_column(rows, static_cast<int>(i), table.columns[i]));
    }
    to.exec(table.insert_sql, params);
    ++copied;
  }
  return copied;
}

// Questions also get the search columns that PostgreSQL keeps itself.
std::int64_t copy_questions(Connection& from, PgConnection& to) {
  // The positions in this list are the indexes used below. The two computed search columns go in
  // after search_text, so the later ones shift by two: has_analysis is read at index 13 and bound
  // as $16.
  auto rows = from.prepare(
      "SELECT seq, id, type, difficulty, status, category_id, title, answer, analysis, options, "
      "sub_questions, tags, search_text, has_analysis, has_tags, has_options, created_at, "
      "updated_at, revision, updated_by, updated_by_name, operation FROM questions ORDER BY seq");
  std::int64_t copied = 0;
  while (rows.step()) {
    const auto search = pg_search_document(rows.text(12));
    // OVERRIDING SYSTEM VALUE lets the insert set the identity column itself. Each question has to
    // keep its seq, because the rows of question_tags are copied with the numbers they hold in the
    // source.
    to.exec(
        "INSERT INTO questions (seq, id, type, difficulty, status, category_id, title, answer, "
        "analysis, options, sub_questions, tags, search_text, search_folded, search_tokens, "
        "has_analysis, has_tags, has_options, created_at, updated_at, revision, updated_by, "
        "updated_by_name, operation) OVERRIDING SYSTEM VALUE "
        "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15::text[], $16, "
        "$17, $18, $19, $20, $21, $22, $23, $24)",
        {rows.integer(0),        rows.text(1),           rows.text(2),
         rows.text(3),           rows.text(4),           rows.optional_text(5),
         rows.text(6),           rows.optional_text(7),  rows.optional_text(8),
         rows.optional_text(9),  rows.optional_text(10), rows.text(11),
         rows.text(12),          search.folded,          pg_text_array(search.tokens),
         rows.integer(13) != 0,  rows.integer(14) != 0,  rows.integer(15) != 0,
         rows.text(16),          rows.text(17),          rows.integer(18),
         rows.optional_text(19), rows.optional_text(20), rows.text(21)});
    ++copied;
  }
  // Inserting explicit numbers does not advance the sequence, so without this a new question could
  // be given a seq already in use. With a largest seq of 57 the next one is 58. In an empty table
  // max() is NULL, which greatest() ignores, and the sequence is set to 1, the lowest value it
  // accepts by default.
  to.exec(
      "SELECT setval(pg_get_serial_sequence('questions', 'seq'), "
      "greatest((SELECT max(seq) FROM questions), 1))");
  return copied;
}

std::int64_t count_rows(Connection& db, const std::string& table) {
  auto stmt = db.prepare("SELECT count(*) FROM " + table);  // a fixed name
  // The count is available only once the statement has stepped to its single row.
  stmt.step();
  return stmt.integer(0);
}

std::int64_t count_rows(PgConnection& db, const std::string& table) {
  return db.exec("SELECT count(*) FROM " + table).integer(0, 0);  // a fixed name
}

const std::vector<TableCopy>& plain_tables() {
  using enum Column;
  // Built once, on first use. The order here is not the order of copying, which copy_bank decides.
  // Questions are absent because copy_questions handles them.
  static const std::vector<TableCopy> tables = {
      {"users",
       "SELECT id, username, email, name, image, role, password_hash, disabled, created_at, "
       "updated_at FROM users ORDER BY created_at, id",
       "INSERT INTO users (id, username, email, name, image, role, password_hash, disabled, "
       "created_at, updated_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10)",
       {text, text, text, text, text, text, text, boolean, text, text}},
      {"sessions",
       "SELECT token_hash, user_id, created_at, last_used_at FROM sessions",
       "INSERT INTO sessions (token_hash, user_id, created_at, last_used_at) "
       "VALUES ($1, $2, $3, $4)",
       {text, text, integer, integer}},
      // Parents are set once every category exists.
      {"categories",
       "SELECT id, name, description, sort_order, created_at, updated_at, revision "
       "FROM categories",
       "INSERT INTO categories (id, name, description, sort_order, created_at, updated_at, "
       "revision) VALUES ($1, $2, $3, $4, $5, $6, $7)",
       {text, text, text, real, text, text, integer}},
      {"question_tags",
       "SELECT question_seq, position, kind, value FROM question_tags",
       "INSERT INTO question_tags (question_seq, position, kind, value) VALUES ($1, $2, $3, $4)",
       {integer, integer, text, text}},
      {"papers",
       "SELECT id, title, description, time_limit, total_score, status, created_at, updated_at, "
       "revision FROM papers",
       "INSERT INTO papers (id, title, description, time_limit, total_score, status, "
       "created_at, updated_at, revision) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9)",
       {text, text, text, real, real, text, text, text, integer}},
      // In rowid order, so that ties of sort order keep their order.
      {"paper_sections",
       "SELECT id, paper_id, title, description, sort_order FROM paper_sections ORDER BY rowid",
       "INSERT INTO paper_sections (id, paper_id, title, description, sort_order) "
       "VALUES ($1, $2, $3, $4, $5)",
       {text, text, text, text, real}},
      {"paper_items",
       "SELECT id, section_id, question_id, score, sort_order FROM paper_items ORDER BY rowid",
       "INSERT INTO paper_items (id, section_id, question_id, score, sort_order) "
       "VALUES ($1, $2, $3, $4, $5)",
       {text, text, text, real, real}},
      {"question_revisions",
       "SELECT question_id, revision, record, updated_at, updated_by, updated_by_name, operation "
       "FROM question_revisions",
       "INSERT INTO question_revisions (question_id, revision, record, updated_at, updated_by, "
       "updated_by_name, operation) VALUES ($1, $2, $3, $4, $5, $6, $7)",
       {text, integer, text, text, text, text, text}},
      {"deleted_questions",
       "SELECT id, revision, deleted_at, deleted_by, deleted_by_name FROM deleted_questions",
       "INSERT INTO deleted_questions (id, revision, deleted_at, deleted_by, deleted_by_name) "
       "VALUES ($1, $2, $3, $4, $5)",
       {text, integer, text, text, text}},
  };
  return tables;
}

const TableCopy& table_named(const std::string& name) {
  for (const auto& table : plain_tables()) {
    // Compares the characters, not the pointers, as one side is a std::string. The names copy_bank
    // asks for are all in the list.
    if (table.name == name) return table;
  }
  return plain_tables().front();
}

// Copies every table into `db`, which must hold no bank yet; checks every table's count.
Result<CopyCounts> copy_bank(Connection& source, PgConnection& db, const CopyOptions& options) {
  // The sum of four counts is 0 only if all four tables are empty. The check comes before the
  // first insert, so a bank already in use is refused untouched.
  const auto held = db.exec(
      "SELECT (SELECT count(*) FROM users) + (SELECT count(*) FROM categories) + "
      "(SELECT count(*) FROM questions) + (SELECT count(*) FROM papers)");
  if (held.integer(0, 0) > 0) {
    return make_error(ErrorKind::conflict,
                      "the target database is not empty: copy only into a new database");
  }
  CopyCounts counts;
  auto copy = [&](const std::string& name) {
    // The name is kept with the count, so the check at the end visits exactly the tables that were
    // copied.
    counts.emplace_back(name, copy_table(source, db, table_named(name)));
  };
  copy("users");
  // Skipped sessions get no entry in `counts`, and so the missing rows are not taken for a failed
  // copy.
  if (options.with_sessions) copy("sessions");
  copy("categories");
  // Categories are read in no particular order, so a child can come before its parent. They go in
  // without a parent first and are linked in this second pass.
  auto parents = source.prepare("SELECT id, parent_id FROM categories WHERE parent_id IS NOT NULL");
  while (parents.step()) {
    db.exec("UPDATE categories SET parent_id = $2 WHERE id = $1",
            {parents.text(0), parents.text(1)});
  }
  // Questions follow the categories they name and precede the tags, which refer to them by seq.
  counts.emplace_back("questions", copy_questions(source, db));
  copy("question_tags");
  copy("papers");
  copy("paper_sections");
  copy("paper_items");
  copy("question_revisions");
  copy("deleted_questions");
  // Three numbers must agree: rows in the source, rows the loop inserted and rows the target now
  // holds. With 10 in the source, 10 inserted and 9 stored, the copy fails and names the table.
  for (const auto& [table, copied] : counts) {
    const auto expected = count_rows(source, table);
    const auto stored = count_rows(db, table);
    if (expected != copied || stored != copied) {
      return make_error(ErrorKind::internal, table + ": " + std::to_string(expected) +
                                                 " rows in the source, " + std::to_string(stored) +
                                                 " copied");
    }
  }
  return counts;
}

}  // namespace

Result<CopyCounts> copy_sqlite_to_pg(Database& from, PgDatabase& to, const CopyOptions& options) {
  try {
    auto source = from.read();
    // A deferred transaction takes its snapshot at the first read and keeps it, so the closing
    // counts see the same rows as the copy even if the bank is written to meanwhile. Declared
    // after `source`, it ends before the connection is given back.
    Transaction snapshot(*source, Transaction::Mode::deferred);
    return catch_store_errors([&]() -> Result<CopyCounts> {
      // The callback can return only a bool to the frame, so the full result, counts or error,
      // leaves through this variable.
      std::optional<Result<CopyCounts>> answer;
      pg_write_frame(to, true, [&](PgConnection& db) {
        answer.emplace(copy_bank(*source, db, options));
        // Reports a refused or mismatched copy to the frame as a failure, although no exception
        // was thrown.
        return answer->ok();
      });
      return std::move(*answer);
    });
  } catch (const SqliteError& e) {
    // Opening the source connection and beginning its transaction happen outside
    // catch_store_errors, so their failures arrive here and are marked as coming from the SQLite
    // side.
    return make_error(ErrorKind::internal, std::string("reading the SQLite bank: ") + e.what());
  }
}

}  // namespace varnel::store
