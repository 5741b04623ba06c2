#pragma once
// Rows and small lookups shared by the PostgreSQL bank tables.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "store/bank_records.h"
#include "store/pg.h"

namespace varnel::store {

nlohmann::json pg_json_column(const PgResult& result, int row, int column);
nlohmann::json pg_optional_text(const PgResult& result, int row, int column);
nlohmann::json pg_optional_number(const PgResult& result, int row, int column);

// A row selected with kQuestionColumns (question_query_sql.h) starting at column `first`.
nlohmann::json pg_read_question(const PgResult& result, int row, int first = 0);

// Whether `table` (a fixed name, never user input) has a row with this id.
bool pg_exists(PgConnection& db, const char* table, const std::string& id);
// The first column of the first row that `sql` (one parameter: `key`) answers.
std::optional<std::string> pg_text_of(PgConnection& db, const std::string& sql,
                                      const std::string& key);
// One past the largest sort order that `sql` (one parameter: `key`) answers, or 0.
double pg_next_order(PgConnection& db, const std::string& sql, const PgParam& key);

// Replaces the tag index rows of one question.
void pg_write_tags(PgConnection& db, std::int64_t seq, const std::vector<TagRef>& tags);
// A 422 when the question names a category that does not exist.
Status pg_check_category(PgConnection& db, const std::optional<std::string>& category_id);
// Inserts one question (status "active" unless it names one); answers its id.
std::string pg_insert_question(PgConnection& db, const QuestionData& question,
                               const std::string& now);

}  // namespace varnel::store
