#pragma once
// BankStore over PostgreSQL, giving the same answers as SqliteBankStore. Its operations are
// defined one file per table family: pg_bank_{categories,questions,papers}.cpp, with the row
// helpers they share in pg_bank_rows.h.
#include "store/bank_store.h"
#include "store/pg_database.h"
#include "store/pg_list_cache.h"

namespace varnel::store {

class PgBankStore final : public BankStore {
 public:
  explicit PgBankStore(PgDatabase& database) : database_(database) {}

  Result<json> categories() override;
  Result<std::string> create_category(const CategoryCreate& category) override;
  Status update_category(const CategoryUpdate& update) override;
  Status delete_category(const std::string& id) override;
  Status reorder_categories(const std::vector<SortOrder>& orders) override;

  Result<json> list_questions(const QuestionQuery& query) override;
  Result<json> question(const std::string& id) override;
  Result<std::string> create_question(const QuestionData& question) override;
  Status update_question(const std::string& id, const QuestionData& question) override;
  Status delete_question(const std::string& id) override;
  Result<std::int64_t> delete_questions(const std::vector<std::string>& ids) override;

  Result<json> question_tags() override;
  Result<std::int64_t> rename_tag(const TagRef& tag, const std::string& to) override;
  Result<std::int64_t> delete_tag(const TagRef& tag) override;

  Result<json> papers() override;
  Result<json> paper(const std::string& id) override;
  Result<std::string> create_paper(const PaperFields& paper) override;
  Status update_paper(const std::string& id, const PaperFields& paper) override;
  Status delete_paper(const std::string& id, bool with_questions) override;
  Result<std::string> import_paper(const std::string& title,
                                   const std::vector<ImportSection>& sections) override;

  Result<std::string> create_section(const std::string& paper_id,
                                     const std::string& title) override;
  Status update_section(const std::string& id, const SectionFields& fields) override;
  Status delete_section(const std::string& id) override;
  Status reorder_sections(const std::vector<std::string>& ids) override;

  Result<std::string> add_item(const std::string& section_id, const std::string& question_id,
                               std::optional<double> score) override;
  Status update_item(const std::string& id, const ItemFields& fields) override;
  Status delete_item(const std::string& id) override;
  Status reorder_items(const std::vector<std::string>& ids) override;

 private:
  PgDatabase& database_;
  PgListCache list_cache_;
};

}  // namespace varnel::store
