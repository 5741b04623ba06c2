#pragma once
// The bank operations: each reads its request through the bank contract, calls the store and
// answers the JSON body the client reads.
#include <nlohmann/json.hpp>
#include <string>

#include "bank/contract.h"
#include "core/result.h"
#include "store/bank_store.h"

namespace varnel::bank {

using nlohmann::json;

class BankService {
 public:
  explicit BankService(store::BankStore& store, BankLimits limits = {})
      : store_(store), limits_(limits) {}

  Result<json> get_categories();
  Result<json> create_category(const json& body);
  Result<json> update_category(const std::string& id, const json& body);
  Result<json> delete_category(const std::string& id);
  Result<json> reorder_categories(const json& body);

  Result<json> list_questions(const json& body);
  Result<json> get_question(const std::string& id);
  // Question writes name who makes them, for the question's history (tools and tests: nobody).
  Result<json> create_question(const json& body, const store::Actor& by = {});
  Result<json> update_question(const std::string& id, const json& body,
                               const store::Actor& by = {});
  Result<json> delete_question(const std::string& id, const store::Actor& by = {});
  Result<json> batch_delete_questions(const json& body, const store::Actor& by = {});

  // `page` and `page_size` are the query values (empty: the defaults).
  Result<json> list_question_revisions(const std::string& id, const std::string& page,
                                       const std::string& page_size);
  Result<json> get_question_revision(const std::string& id, const std::string& revision);
  // A new write whose content is the kept version; answers the question as restored.
  Result<json> restore_question_revision(const std::string& id, const std::string& revision,
                                         const json& body, const store::Actor& by = {});
  Result<json> list_deleted_questions(const json& body);
  Result<json> undelete_question(const std::string& id, const store::Actor& by = {});
  // {papers}: how many papers hold at least one of the questions `ids`.
  Result<json> question_paper_usage(const json& body);

  Result<json> get_question_tags();
  Result<json> rename_question_tag(const json& body, const store::Actor& by = {});
  Result<json> delete_question_tag(const json& body, const store::Actor& by = {});

  Result<json> get_papers();
  Result<json> get_paper(const std::string& id);
  Result<json> create_paper(const json& body);
  Result<json> update_paper(const std::string& id, const json& body);
  // `delete_related` is the query value "true" or "false" (or empty).
  Result<json> delete_paper(const std::string& id, const std::string& delete_related,
                            const store::Actor& by = {});
  Result<json> import_paper(const json& body, const store::Actor& by = {});

  Result<json> create_paper_section(const json& body);
  Result<json> update_paper_section(const std::string& id, const json& body);
  Result<json> delete_paper_section(const std::string& id, const std::string& base_revision);
  Result<json> reorder_paper_sections(const json& body);

  Result<json> add_paper_item(const json& body);
  Result<json> update_paper_item(const std::string& id, const json& body);
  Result<json> delete_paper_item(const std::string& id, const std::string& base_revision);
  Result<json> reorder_paper_items(const json& body);

 private:
  store::BankStore& store_;
  BankLimits limits_;
};

}  // namespace varnel::bank
