#include "bank/bank_service.h"

#include "bank/contract.h"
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
  if (question.contains("subQuestions")) {
    question["subQuestions"] = sub_questions_for_reading(question["subQuestions"]);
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
  auto question = read_question_write(body);
  if (!question) return question.error();
  return created(store_.create_question(*question));
}

Result<json> BankService::update_question(const std::string& id, const json& body) {
  auto question = read_question_write(body);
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
  auto tag = read_tag(body);
  if (!tag) return tag.error();
  auto to = read_required_text(body, "to");
  if (!to) return to.error();
  return updated(store_.rename_tag(*tag, *to));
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
  if (!delete_related.empty() && delete_related != "true" && delete_related != "false") {
    return make_error(ErrorKind::invalid, "deleteRelatedQuestions: 只能是 true 或 false");
  }
  return done(store_.delete_paper(id, delete_related == "true"));
}

Result<json> BankService::import_paper(const json& body) {
  if (!body.is_object()) return make_error(ErrorKind::bad_request, "请求体必须是 JSON 对象");
  std::string title = "导入的试卷";
  if (body.contains("title") && !body["title"].is_null()) {
    if (!body["title"].is_string()) return make_error(ErrorKind::invalid, "title: 必须是字符串");
    if (!body["title"].get<std::string>().empty()) title = body["title"].get<std::string>();
  }
  if (!body.contains("sections") || !body["sections"].is_array()) {
    return make_error(ErrorKind::invalid, "sections: 必须是数组");
  }
  std::vector<store::ImportSection> sections;
  for (std::size_t s = 0; s < body["sections"].size(); ++s) {
    const json& section = body["sections"][s];
    const std::string at = "sections." + std::to_string(s);
    if (!section.is_object()) return make_error(ErrorKind::invalid, at + ": 必须是对象");
    store::ImportSection out;
    if (section.contains("title") && !section["title"].is_null()) {
      if (!section["title"].is_string()) {
        return make_error(ErrorKind::invalid, at + ".title: 必须是字符串");
      }
      out.title = section["title"].get<std::string>();
    }
    if (!section.contains("questions") || !section["questions"].is_array()) {
      return make_error(ErrorKind::invalid, at + ".questions: 必须是数组");
    }
    for (std::size_t q = 0; q < section["questions"].size(); ++q) {
      auto question =
          read_import_question(section["questions"][q], at + ".questions." + std::to_string(q));
      if (!question) return question.error();
      out.questions.push_back(std::move(*question));
    }
    sections.push_back(std::move(out));
  }
  auto paper_id = store_.import_paper(title, sections);
  if (!paper_id) return paper_id.error();
  return json{{"paperId", *paper_id}};
}

Result<json> BankService::create_paper_section(const json& body) {
  auto paper_id = read_required_text(body, "paperId");
  if (!paper_id) return paper_id.error();
  std::string title = "新题块";
  if (body.contains("title") && !body["title"].is_null()) {
    if (!body["title"].is_string()) return make_error(ErrorKind::invalid, "title: 必须是字符串");
    title = body["title"].get<std::string>();
  }
  return created(store_.create_section(*paper_id, title));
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
  auto section_id = read_required_text(body, "sectionId");
  if (!section_id) return section_id.error();
  auto question_id = read_required_text(body, "questionId");
  if (!question_id) return question_id.error();
  std::optional<double> score;
  if (body.contains("score") && !body["score"].is_null()) {
    if (!body["score"].is_number()) return make_error(ErrorKind::invalid, "score: 必须是数字");
    score = body["score"].get<double>();
  }
  return created(store_.add_item(*section_id, *question_id, score));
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
