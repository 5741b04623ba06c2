#pragma once
// The bank's rules and SQL, written once for every database: checks, messages, the category tree,
// questions with their tags, papers with their sections and items. It runs on a SqlBackend, which
// keeps what differs per database (connections, the write frame, the question list and search).
// Every write goes through `write`: the one place where a change to how the bank records writes
// (revisions, history) belongs.
#include <memory>

#include "store/bank_store.h"
#include "store/question_rows.h"
#include "store/sql_backend.h"

namespace varnel::store {

class SqlBankStore : public BankStore {
 public:
  // What a revision belongs to: the table, the record's name in messages, how it is read.
  enum class Revisioned { paper, category };

  explicit SqlBankStore(std::unique_ptr<SqlBackend> backend, HistoryPolicy history = {})
      : backend_(std::move(backend)), history_(history) {}

  Result<json> categories() override;
  Result<std::string> create_category(const CategoryCreate& category) override;
  Status update_category(const CategoryUpdate& update) override;
  Status delete_category(const std::string& id) override;
  Status reorder_categories(const std::vector<SortOrder>& orders) override;

  Result<json> list_questions(const QuestionQuery& query) override;
  Result<json> question(const std::string& id) override;
  Result<std::string> create_question(const QuestionData& question, const Actor& by) override;
  Status update_question(const std::string& id, const QuestionData& question,
                         const Actor& by) override;
  Status delete_question(const std::string& id, const Actor& by) override;
  Result<std::int64_t> delete_questions(const std::vector<std::string>& ids,
                                        const Actor& by) override;
  Result<std::int64_t> papers_using(const std::vector<std::string>& question_ids) override;

  Result<json> question_revisions(const std::string& id, std::int64_t page,
                                  std::int64_t page_size) override;
  Result<json> question_revision(const std::string& id, std::int64_t revision) override;
  Result<bool> question_deleted(const std::string& id) override;
  Result<json> deleted_questions(std::int64_t page, std::int64_t page_size) override;
  Status undelete_question(const std::string& id, const QuestionData& question,
                           const Actor& by) override;

  Result<json> question_tags() override;
  Result<std::int64_t> rename_tag(const TagRef& tag, const std::string& to,
                                  const Actor& by) override;
  Result<std::int64_t> delete_tag(const TagRef& tag, const Actor& by) override;

  Result<json> papers() override;
  Result<json> paper(const std::string& id) override;
  Result<std::string> create_paper(const PaperFields& paper) override;
  Status update_paper(const std::string& id, const PaperFields& paper) override;
  Status delete_paper(const std::string& id, bool with_questions, const Actor& by) override;
  Result<std::string> import_paper(const std::string& title,
                                   const std::vector<ImportSection>& sections,
                                   const Actor& by) override;

  Result<std::string> create_section(const std::string& paper_id, const std::string& title,
                                     std::optional<std::int64_t> base_revision) override;
  Status update_section(const std::string& id, const SectionFields& fields) override;
  Status delete_section(const std::string& id, std::optional<std::int64_t> base_revision) override;
  Status reorder_sections(const std::vector<std::string>& ids,
                          std::optional<std::int64_t> base_revision) override;

  Result<std::string> add_item(const std::string& section_id, const std::string& question_id,
                               std::optional<double> score,
                               std::optional<std::int64_t> base_revision) override;
  Status update_item(const std::string& id, const ItemFields& fields) override;
  Status delete_item(const std::string& id, std::optional<std::int64_t> base_revision) override;
  Status reorder_items(const std::vector<std::string>& ids,
                       std::optional<std::int64_t> base_revision) override;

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

  // With `base`: raises the record's revision when it is still `base`, else answers 409 with the
  // record as stored and its revision (404 when it is gone). Without: nothing to check.
  static Status claim_revision(SqlWrite& scope, Revisioned what, const std::string& id,
                               std::optional<std::int64_t> base);
  // What an update adds to the revision: nothing when claim_revision already raised it.
  static std::int64_t raise_unless_claimed(std::optional<std::int64_t> base) {
    return base ? 0 : 1;
  }

  // Inserts one question (status "active" unless it names one) made by `by`; answers its id, a
  // new one unless `id` is given (an undelete), with `revision` as its first.
  std::string insert_question(SqlWrite& scope, const QuestionData& question, const Actor& by,
                              std::optional<std::string> id = std::nullopt,
                              std::int64_t revision = 1);
  // Keeps the question's current version (as `load_for_write` read it) in its history, and drops
  // the versions beyond what the policy keeps.
  void keep_version(SqlWrite& scope, const StoredQuestion& stored);
  // Keeps the question's last version, moves it to the trash and deletes it; false when absent.
  bool retire_question(SqlWrite& scope, const std::string& id, const Actor& by);
  // Rewrites the tag list of every question carrying `tag`; answers how many.
  std::int64_t rewrite_tags(SqlWrite& scope, const TagRef& tag, const Actor& by,
                            FunctionRef<std::vector<TagRef>(std::vector<TagRef>)> rewrite);

  std::unique_ptr<SqlBackend> backend_;
  HistoryPolicy history_;
};

}  // namespace varnel::store
