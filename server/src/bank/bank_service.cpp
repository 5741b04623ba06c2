#include "bank/bank_service.h"

#include "bank/list_request.h"

namespace varnel::bank {

namespace {

json success() { return json{{"success", true}}; }

Result<json> done(const Status& status) {
  if (!status) return status.error();
  return success();
}

Result<json> created(const Result<std::string>& id) {
  if (!id) return id.error();
  return json{{"id", *id}};
}

Result<json> updated(const Result<std::int64_t>& count) {
  if (!count) return count.error();
  return json{{"updated", *count}};
}

// Questions leave the server with each sub-question's explanation under both of its keys.
void prepare_question(json& question) {
  if (const auto subs = question.find("subQuestions"); subs != question.end()) {
    expose_sub_question_explanations(*subs);
  }
}

}  // namespace

Result<json> BankService::get_categories() { return store_.categories(); }

Result<json> BankService::create_category(const json& body) {
  auto category = read_category_create(body);
  if (!category) return category.error();
  return created(store_.create_category(*category));
}

Result<json> BankService::update_category(const std::string& id, const json& body) {
  auto update = read_category_update(id, body);
  if (!update) return update.error();
  return done(store_.update_category(*update));
}

Result<json> BankService::delete_category(const std::string& id) {
  return done(store_.delete_category(id));
}

Result<json> BankService::reorder_categories(const json& body) {
  auto orders = read_category_orders(body);
  if (!orders) return orders.error();
  return done(store_.reorder_categories(*orders));
}

Result<json> BankService::list_questions(const json& body) {
  auto query = read_list_request(body);
  if (!query) return query.error();
  auto page = store_.list_questions(*query);
  if (!page) return page.error();
  for (auto& question : (*page)["data"]) prepare_question(question);
  return page;
}

Result<json> BankService::get_question(const std::string& id) {
  auto question = store_.question(id);
  if (question) prepare_question(*question);
  return question;
}

Result<json> BankService::create_question(const json& body) {
  auto question = read_question_write(body, limits_);
  if (!question) return question.error();
  return created(store_.create_question(*question));
}

Result<json> BankService::update_question(const std::string& id, const json& body) {
  auto question = read_question_write(body, limits_);
  if (!question) return question.error();
  return done(store_.update_question(id, *question));
}

Result<json> BankService::delete_question(const std::string& id) {
  return done(store_.delete_question(id));
}

Result<json> BankService::batch_delete_questions(const json& body) {
  auto ids = read_id_list(body, "ids");
  if (!ids) return ids.error();
  auto deleted = store_.delete_questions(*ids);
  if (!deleted) return deleted.error();
  return json{{"success", true}, {"deleted", *deleted}};
}

Result<json> BankService::get_question_tags() { return store_.question_tags(); }

Result<json> BankService::rename_question_tag(const json& body) {
  auto rename = read_tag_rename(body);
  if (!rename) return rename.error();
  return updated(store_.rename_tag(rename->tag, rename->to));
}

Result<json> BankService::delete_question_tag(const json& body) {
  auto tag = read_tag(body);
  if (!tag) return tag.error();
  return updated(store_.delete_tag(*tag));
}

Result<json> BankService::get_papers() { return store_.papers(); }

Result<json> BankService::get_paper(const std::string& id) {
  auto paper = store_.paper(id);
  if (!paper) return paper;
  for (auto& section : (*paper)["sections"]) {
    for (auto& item : section["items"]) prepare_question(item["question"]);
  }
  return paper;
}

Result<json> BankService::create_paper(const json& body) {
  auto fields = read_paper_fields(body, true);
  if (!fields) return fields.error();
  return created(store_.create_paper(*fields));
}

Result<json> BankService::update_paper(const std::string& id, const json& body) {
  auto fields = read_paper_fields(body, false);
  if (!fields) return fields.error();
  return done(store_.update_paper(id, *fields));
}

Result<json> BankService::delete_paper(const std::string& id, const std::string& delete_related) {
  auto with_questions = read_delete_related(delete_related);
  if (!with_questions) return with_questions.error();
  return done(store_.delete_paper(id, *with_questions));
}

Result<json> BankService::import_paper(const json& body) {
  auto paper = read_paper_import(body, limits_);
  if (!paper) return paper.error();
  auto paper_id = store_.import_paper(paper->title, paper->sections);
  if (!paper_id) return paper_id.error();
  return json{{"paperId", *paper_id}};
}

Result<json> BankService::create_paper_section(const json& body) {
  auto section = read_section_create(body);
  if (!section) return section.error();
  return created(store_.create_section(section->paper_id, section->title));
}

Result<json> BankService::update_paper_section(const std::string& id, const json& body) {
  auto fields = read_section_fields(body);
  if (!fields) return fields.error();
  return done(store_.update_section(id, *fields));
}

Result<json> BankService::delete_paper_section(const std::string& id) {
  return done(store_.delete_section(id));
}

Result<json> BankService::reorder_paper_sections(const json& body) {
  auto ids = read_id_list(body, "sectionIds");
  if (!ids) return ids.error();
  return done(store_.reorder_sections(*ids));
}

Result<json> BankService::add_paper_item(const json& body) {
  auto item = read_item_add(body);
  if (!item) return item.error();
  return created(store_.add_item(item->section_id, item->question_id, item->score));
}

Result<json> BankService::update_paper_item(const std::string& id, const json& body) {
  auto fields = read_item_fields(body);
  if (!fields) return fields.error();
  return done(store_.update_item(id, *fields));
}

Result<json> BankService::delete_paper_item(const std::string& id) {
  return done(store_.delete_item(id));
}

Result<json> BankService::reorder_paper_items(const json& body) {
  auto ids = read_id_list(body, "itemIds");
  if (!ids) return ids.error();
  return done(store_.reorder_items(*ids));
}

}  // namespace varnel::bank
