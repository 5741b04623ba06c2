#pragma once
// A question's row: read as the client's JSON, inserted from QuestionData, its tag index kept in
// step with its tag list.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/result.h"
#include "store/bank_records.h"
#include "store/sqlite.h"

namespace varnel::store {

// A row selected with kQuestionColumns starting at column `first`.
nlohmann::json read_question(const Statement& stmt, int first = 0);

std::string tags_text(const std::vector<TagRef>& tags);
std::vector<TagRef> parse_tags(const std::string& text);
// A question's tag list after `tag` is renamed to `to`: renaming onto a tag the question already
// has merges the two.
std::vector<TagRef> renamed_tag(const std::vector<TagRef>& tags, const TagRef& tag,
                                const std::string& to);
// A question's tag list without `tag`.
std::vector<TagRef> without_tag(std::vector<TagRef> tags, const TagRef& tag);
// Replaces the tag index rows of one question.
void write_tags(Connection& db, std::int64_t seq, const std::vector<TagRef>& tags);

// A 422 when the question names a category that does not exist.
Status check_category(Connection& db, const std::optional<std::string>& category_id);

// Inserts one question (status "active" unless it names one); answers its id.
std::string insert_question(Connection& db, const QuestionData& question, const std::string& now);

}  // namespace varnel::store
