#pragma once
// The 28 bank operations: each reads its request through the bank contract, calls the store and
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
  Result<json> create_question(const json& body);
  Result<json> update_question(const std::string& id, const json& body);
  Result<json> delete_question(const std::string& id);
  Result<json> batch_delete_questions(const json& body);

  Result<json> get_question_tags();
  Result<json> rename_question_tag(const json& body);
  Result<json> delete_question_tag(const json& body);

  Result<json> get_papers();
  Result<json> get_paper(const std::string& id);
  Result<json> create_paper(const json& body);
  Result<json> update_paper(const std::string& id, const json& body);
  // `delete_related` is the query value "true" or "false" (or empty).
  Result<json> delete_paper(const std::string& id, const std::string& delete_related);
  Result<json> import_paper(const json& body);

  Result<json> create_paper_section(const json& body);
  Result<json> update_paper_section(const std::string& id, const json& body);
  Result<json> delete_paper_section(const std::string& id);
  Result<json> reorder_paper_sections(const json& body);

  Result<json> add_paper_item(const json& body);
  Result<json> update_paper_item(const std::string& id, const json& body);
  Result<json> delete_paper_item(const std::string& id);
  Result<json> reorder_paper_items(const json& body);

 private:
  store::BankStore& store_;
  BankLimits limits_;
};

}  // namespace varnel::bank
