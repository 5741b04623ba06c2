#pragma once
// The bank contract: every write body of the bank operations is checked here and turned into the
// plain records a BankStore takes. Failures are 422 (or 400 for a body of the wrong shape) with a
// Chinese text that names each offending field by its path, e.g. "subQuestions.0.title: 非法
// JSONContent". Bodies are read through references: no subtree of a body is copied.
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "store/bank_records.h"

namespace varnel::bank {

using nlohmann::json;

struct BankLimits {
  // Largest stored question: its stem, options, answers, explanations and sub-questions as JSON.
  std::size_t max_question_bytes = std::size_t{2} << 20;
};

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

// createQuestion and updateQuestion (the whole question is sent, not a patch; a missing status
// stays unset). A sub-question's explanation arrives under `analysis` or, from the question
// editor, under `content`.
Result<store::QuestionData> read_question_write(const json& body, const BankLimits& limits);
// The optional `baseRevision` of a write (a positive integer, else 422); in a body, or as the
// query value of a delete.
Result<std::optional<std::int64_t>> read_base_revision(const json& body);
Result<std::optional<std::int64_t>> read_base_revision_query(const std::string& value);

// A positive decimal integer (a path or query value), or nothing.
std::optional<std::int64_t> positive_number(const std::string& text);
struct PageRequest {
  std::int64_t page = 1;
  std::int64_t page_size = 20;
};
// `page` and `pageSize` (numbers, or digits from a query; null: 1 and 20); pageSize at most 100.
Result<PageRequest> read_page_request(const json& page, const json& page_size);

struct PaperImport {
  std::string title;
  std::vector<store::ImportSection> sections;
};
// importPaper; each question may carry `score`, its item's score in the paper.
Result<PaperImport> read_paper_import(const json& body, const BankLimits& limits);

Result<store::CategoryCreate> read_category_create(const json& body);
Result<store::CategoryUpdate> read_category_update(const std::string& id, const json& body);
Result<std::vector<store::SortOrder>> read_category_orders(const json& body);

// createPaper (`creating`) and updatePaper. A title is kept as typed; only an empty one is refused.
Result<store::PaperFields> read_paper_fields(const json& body, bool creating);
// The query value of deletePaper: "true", "false" or empty (false).
Result<bool> read_delete_related(const std::string& value);

struct SectionCreate {
  std::string paper_id;
  std::string title;
  std::optional<std::int64_t> base_revision;
};
Result<SectionCreate> read_section_create(const json& body);
Result<store::SectionFields> read_section_fields(const json& body);

struct ItemAdd {
  std::string section_id;
  std::string question_id;
  std::optional<double> score;
  std::optional<std::int64_t> base_revision;
};
Result<ItemAdd> read_item_add(const json& body);
Result<store::ItemFields> read_item_fields(const json& body);

// An array of strings under `key` (batch delete, reorders).
Result<std::vector<std::string>> read_id_list(const json& body, const char* key);

Result<store::TagRef> read_tag(const json& body);
struct TagRename {
  store::TagRef tag;
  std::string to;
};
Result<TagRename> read_tag_rename(const json& body);

// Gives each stored sub-question (recursively) its explanation under both of its keys.
void expose_sub_question_explanations(json& sub_questions);

}  // namespace varnel::bank
