#pragma once
// Storage of the question bank: categories, questions with their tags, papers with sections and
// items. Every multi-step write is one transaction. Records come back as the JSON the client reads.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "store/bank_records.h"

namespace varnel::store {

using nlohmann::json;

class BankStore {
 public:
  virtual ~BankStore() = default;

  virtual Result<json> categories() = 0;
  virtual Result<std::string> create_category(const CategoryCreate& category) = 0;
  virtual Status update_category(const CategoryUpdate& update) = 0;  // conflict on a loop
  virtual Status delete_category(const std::string& id) = 0;
  virtual Status reorder_categories(const std::vector<SortOrder>& orders) = 0;

  virtual Result<json> list_questions(const QuestionQuery& query) = 0;  // {data, total}
  virtual Result<json> question(const std::string& id) = 0;
  virtual Result<std::string> create_question(const QuestionData& question) = 0;
  virtual Status update_question(const std::string& id, const QuestionData& question) = 0;
  virtual Status delete_question(const std::string& id) = 0;
  virtual Result<std::int64_t> delete_questions(const std::vector<std::string>& ids) = 0;

  virtual Result<json> question_tags() = 0;
  virtual Result<std::int64_t> rename_tag(const TagRef& tag, const std::string& to) = 0;
  virtual Result<std::int64_t> delete_tag(const TagRef& tag) = 0;

  virtual Result<json> papers() = 0;
  virtual Result<json> paper(const std::string& id) = 0;
  virtual Result<std::string> create_paper(const PaperFields& paper) = 0;
  virtual Status update_paper(const std::string& id, const PaperFields& paper) = 0;
  virtual Status delete_paper(const std::string& id, bool with_questions) = 0;
  virtual Result<std::string> import_paper(const std::string& title,
                                           const std::vector<ImportSection>& sections) = 0;

  virtual Result<std::string> create_section(const std::string& paper_id,
                                             const std::string& title) = 0;
  virtual Status update_section(const std::string& id, const SectionFields& fields) = 0;
  virtual Status delete_section(const std::string& id) = 0;
  virtual Status reorder_sections(const std::vector<std::string>& ids) = 0;

  virtual Result<std::string> add_item(const std::string& section_id,
                                       const std::string& question_id,
                                       std::optional<double> score) = 0;
  virtual Status update_item(const std::string& id, const ItemFields& fields) = 0;
  virtual Status delete_item(const std::string& id) = 0;
  virtual Status reorder_items(const std::vector<std::string>& ids) = 0;
};

}  // namespace varnel::store
