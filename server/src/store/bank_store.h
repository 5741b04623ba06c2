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
  // Question writes keep the version they replace (see HistoryPolicy); a deleted question waits in
  // the trash with its history.
  virtual Result<std::string> create_question(const QuestionData& question, const Actor& by) = 0;
  // With `question.base_revision`: 409 with the stored question when it has moved on.
  virtual Status update_question(const std::string& id, const QuestionData& question,
                                 const Actor& by) = 0;
  virtual Status delete_question(const std::string& id, const Actor& by) = 0;
  virtual Result<std::int64_t> delete_questions(const std::vector<std::string>& ids,
                                                const Actor& by) = 0;
  // How many papers hold at least one of these questions.
  virtual Result<std::int64_t> papers_using(const std::vector<std::string>& question_ids) = 0;

  // {items: [{revision, updatedAt, updatedBy, operation}], total}: the current version and the
  // kept ones, newest first.
  virtual Result<json> question_revisions(const std::string& id, std::int64_t page,
                                          std::int64_t page_size) = 0;
  // The question as it was at `revision` (the current one included); 404 when not kept.
  virtual Result<json> question_revision(const std::string& id, std::int64_t revision) = 0;
  // Whether `id` is a deleted question still waiting in the trash.
  virtual Result<bool> question_deleted(const std::string& id) = 0;
  // {items: [{id, record, deletedAt, deletedBy}], total}, the latest deleted first; `record` is
  // the question as it was deleted.
  virtual Result<json> deleted_questions(std::int64_t page, std::int64_t page_size) = 0;
  // Stores `question` again under its old id, as a new revision of it; 404 when not in the trash.
  virtual Status undelete_question(const std::string& id, const QuestionData& question,
                                   const Actor& by) = 0;

  virtual Result<json> question_tags() = 0;
  virtual Result<std::int64_t> rename_tag(const TagRef& tag, const std::string& to,
                                          const Actor& by) = 0;
  virtual Result<std::int64_t> delete_tag(const TagRef& tag, const Actor& by) = 0;

  virtual Result<json> papers() = 0;
  virtual Result<json> paper(const std::string& id) = 0;
  virtual Result<std::string> create_paper(const PaperFields& paper) = 0;
  virtual Status update_paper(const std::string& id, const PaperFields& paper) = 0;
  virtual Status delete_paper(const std::string& id, bool with_questions, const Actor& by) = 0;
  virtual Result<std::string> import_paper(const std::string& title,
                                           const std::vector<ImportSection>& sections,
                                           const Actor& by) = 0;

  virtual Result<std::string> create_section(const std::string& paper_id, const std::string& title,
                                             std::optional<std::int64_t> base_revision) = 0;
  virtual Status update_section(const std::string& id, const SectionFields& fields) = 0;
  virtual Status delete_section(const std::string& id,
                                std::optional<std::int64_t> base_revision) = 0;
  virtual Status reorder_sections(const std::vector<std::string>& ids,
                                  std::optional<std::int64_t> base_revision) = 0;

  virtual Result<std::string> add_item(const std::string& section_id,
                                       const std::string& question_id, std::optional<double> score,
                                       std::optional<std::int64_t> base_revision) = 0;
  virtual Status update_item(const std::string& id, const ItemFields& fields) = 0;
  virtual Status delete_item(const std::string& id, std::optional<std::int64_t> base_revision) = 0;
  virtual Status reorder_items(const std::vector<std::string>& ids,
                               std::optional<std::int64_t> base_revision) = 0;
};

}  // namespace varnel::store
