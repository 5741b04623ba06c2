#pragma once
// The bank's rules and SQL, written once for every database: checks, messages, the category tree,
// questions with their tags, papers with their sections and items. It runs on a SqlBackend, which
// keeps what differs per database (connections, the write frame, the question list and search).
// Every write goes through `write`: the one place where a change to how the bank records writes
// (revisions, history) belongs.
#include <memory>

#include "store/bank_store.h"
#include "store/sql_backend.h"

namespace varnel::store {

class SqlBankStore : public BankStore {
 public:
  explicit SqlBankStore(std::unique_ptr<SqlBackend> backend) : backend_(std::move(backend)) {}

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
  // One bank write transaction (see write_through).
  template <class Work>
  auto write(Work&& work) {
    return write_through(*backend_, WriteKind::bank, std::forward<Work>(work));
  }
  template <class Read>
  auto read(Read&& body, bool snapshot = false) {
    return read_through(*backend_, snapshot, std::forward<Read>(body));
  }

  // Inserts one question (status "active" unless it names one); answers its id.
  std::string insert_question(SqlWrite& scope, const QuestionData& question);
  // Rewrites the tag list of every question carrying `tag`; answers how many.
  std::int64_t rewrite_tags(SqlWrite& scope, const TagRef& tag,
                            FunctionRef<std::vector<TagRef>(std::vector<TagRef>)> rewrite);

  std::unique_ptr<SqlBackend> backend_;
};

}  // namespace varnel::store
