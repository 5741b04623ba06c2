#pragma once
// A question's row as the client reads it, and its tag list: the rules every store shares. `Row`
// is any row reader with is_null, text and real by column (a SqlRows, a SQLite Statement, a
// PgRow), so that the list paths read their rows without a virtual call per column.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "store/bank_records.h"
#include "store/sql_session.h"

namespace varnel::store {

// The columns of read_question, over questions q and categories c.
inline constexpr const char* kQuestionColumns =
    "q.id, q.type, q.title, q.answer, q.analysis, q.options, q.sub_questions, q.category_id, "
    "c.name, q.difficulty, q.status, q.tags, q.created_at, q.updated_at, q.revision";

// A column holding serialised JSON, or null.
template <class Row>
nlohmann::json json_column(const Row& row, int column) {
  if (row.is_null(column)) return nullptr;
  return nlohmann::json::parse(row.text(column));
}

template <class Row>
nlohmann::json nullable_text(const Row& row, int column) {
  return row.is_null(column) ? nlohmann::json(nullptr) : nlohmann::json(row.text(column));
}

template <class Row>
nlohmann::json nullable_number(const Row& row, int column) {
  return row.is_null(column) ? nlohmann::json(nullptr) : nlohmann::json(row.real(column));
}

// A row selected with kQuestionColumns starting at column `first`.
template <class Row>
nlohmann::json read_question(const Row& row, int first = 0) {
  nlohmann::json q = {{"id", row.text(first)},
                      {"type", row.text(first + 1)},
                      {"title", json_column(row, first + 2)},
                      {"answer", json_column(row, first + 3)},
                      {"analysis", json_column(row, first + 4)},
                      {"options", json_column(row, first + 5)},
                      {"categoryId", nullable_text(row, first + 7)},
                      {"categoryName", nullable_text(row, first + 8)},
                      {"difficulty", row.text(first + 9)},
                      {"status", row.text(first + 10)},
                      {"tags", json_column(row, first + 11)},
                      {"createdAt", row.text(first + 12)},
                      {"updatedAt", row.text(first + 13)},
                      {"revision", static_cast<std::int64_t>(row.real(first + 14))}};
  if (!row.is_null(first + 6)) q["subQuestions"] = json_column(row, first + 6);
  return q;
}

// A question as a write finds it: the record the client reads, and who made that version, how.
struct StoredQuestion {
  std::int64_t seq = 0;
  nlohmann::json record;
  std::int64_t revision = 1;
  std::string updated_at;
  std::optional<std::string> updated_by;
  std::optional<std::string> updated_by_name;
  std::string operation;
};
// Who made a write, as stored: NULL for nobody (a tool).
inline SqlParam who_id(const Actor& by) {
  return by.id.empty() ? SqlParam(std::nullopt) : SqlParam(by.id);
}
inline SqlParam who_name(const Actor& by) {
  return by.id.empty() ? SqlParam(std::nullopt) : SqlParam(by.name);
}
// The question `id` as it is stored, inside a write; nothing when there is none.
std::optional<StoredQuestion> load_for_write(SqlSession& db, const std::string& id);

std::string tags_text(const std::vector<TagRef>& tags);
std::vector<TagRef> parse_tags(const std::string& text);
// A question's tag list after `tag` is renamed to `to`: renaming onto a tag the question already
// has merges the two.
std::vector<TagRef> renamed_tag(const std::vector<TagRef>& tags, const TagRef& tag,
                                const std::string& to);
// A question's tag list without `tag`.
std::vector<TagRef> without_tag(std::vector<TagRef> tags, const TagRef& tag);
// Replaces the tag index rows of one question.
void write_tags(SqlSession& db, std::int64_t seq, const std::vector<TagRef>& tags);

}  // namespace varnel::store
