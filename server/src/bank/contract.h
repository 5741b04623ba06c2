#pragma once
// The bank contract: every write body is checked here and turned into the plain records a
// BankStore takes. Failures are 422 (or 400 for a body of the wrong shape) with a Chinese text
// that names each offending field by its path, e.g. "subQuestions.0.title: 非法 JSONContent".
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/result.h"
#include "store/bank_records.h"

namespace varnel::bank {

using nlohmann::json;

struct Issue {
  std::string path;
  std::string message;
};

bool is_json_content(const json& value);
bool is_question_type(const std::string& value);
bool is_difficulty(const std::string& value);
bool is_question_status(const std::string& value);
bool is_tag_kind(const std::string& value);

// The issues of a QuestionWrite (create rule); an empty list means it is valid.
std::vector<Issue> question_write_issues(const json& body);

// createQuestion and updateQuestion (the whole question is sent, not a patch). A sub-question's
// explanation arrives under `analysis` or, from the question editor, under `content`.
Result<store::QuestionData> read_question_write(const json& body);
Result<store::QuestionData> read_import_question(const json& body, const std::string& path);

Result<store::CategoryCreate> read_category_create(const json& body);
Result<store::CategoryUpdate> read_category_update(const std::string& id, const json& body);
Result<std::vector<store::SortOrder>> read_category_orders(const json& body);
Result<store::PaperFields> read_paper_fields(const json& body, bool creating);
Result<store::SectionFields> read_section_fields(const json& body);
Result<store::ItemFields> read_item_fields(const json& body);
Result<std::vector<std::string>> read_id_list(const json& body, const char* key);
Result<store::TagRef> read_tag(const json& body);
Result<std::string> read_required_text(const json& body, const char* key);

// Answers the stored form of a question's sub-questions with their explanation under both keys.
json sub_questions_for_reading(const json& stored);

}  // namespace varnel::bank
