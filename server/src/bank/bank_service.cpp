/*
 * Carries out the question bank's requests on categories, questions, tags and papers. Request
 * bodies and query texts go through reader functions first, and what those refuse is returned
 * before the store changes anything; the store's answer is then shaped into JSON. Failures travel
 * back as returned errors. Questions sent in full pass through prepare_question, also when a
 * conflict error carries one. Restoring and undeleting take a stored version and put it through
 * the same reader as a client's write.
 */
#include "bank/bank_service.h"

#include "bank/content_text.h"
#include "bank/list_request.h"

namespace varnel::bank {

namespace {

json success() { return json{{"success", true}}; }

// The answer for writes that have no data to return: {"success": true}, or the store's error
// unchanged.
Result<json> done(const Status& status) {
  if (!status) return status.error();
  return success();
}

Result<json> created(const Result<std::string>& id) {
  if (!id) return id.error();
  return json{{"id", *id}};
}

// A count of 0 is still a success and is sent as {"updated": 0}.
Result<json> updated(const Result<std::int64_t>& count) {
  if (!count) return count.error();
  return json{{"updated", *count}};
}

// Questions leave the server with each sub-question's explanation under both of its keys.
void prepare_question(json& question) {
  // A question without sub-questions is left as it is.
  if (const auto subs = question.find("subQuestions"); subs != question.end()) {
    expose_sub_question_explanations(*subs);
  }
}

// A 409 about a question carries the question as the client reads it.
Status with_client_question(Status status) {
  // Success, and errors that carry no question, pass through untouched.
  if (status || status.error().current_json.empty()) return status;
  Error error = status.error();
  // current_json travels as text, so it is parsed, prepared and written out again.
  auto current = json::parse(error.current_json);
  prepare_question(current);
  error.current_json = current.dump();
  return error;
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
  // Each question of the page is changed in place, so the other fields of the page go out as the
  // store gave them.
  for (auto& question : (*page)["data"]) prepare_question(question);
  return page;
}

Result<json> BankService::get_question(const std::string& id) {
  auto question = store_.question(id);
  // An error skips this step and is returned as it came from the store.
  if (question) prepare_question(*question);
  return question;
}

Result<json> BankService::create_question(const json& body, const store::Actor& by) {
  // The same reader and limits_ serve create, update, restore and undelete, so a question meets
  // the same checks whichever of these ways it is written.
  auto question = read_question_write(body, limits_);
  if (!question) return question.error();
  return created(store_.create_question(*question, by));
}

Result<json> BankService::update_question(const std::string& id, const json& body,
                                          const store::Actor& by) {
  auto question = read_question_write(body, limits_);
  if (!question) return question.error();
  // If the store refuses the write and its error carries the current question,
  // with_client_question puts that question in the form get_question would give.
  return done(with_client_question(store_.update_question(id, *question, by)));
}

Result<json> BankService::delete_question(const std::string& id, const store::Actor& by) {
  return done(store_.delete_question(id, by));
}

Result<json> BankService::batch_delete_questions(const json& body, const store::Actor& by) {
  auto ids = read_id_list(body, "ids");
  if (!ids) return ids.error();
  auto deleted = store_.delete_questions(*ids, by);
  if (!deleted) return deleted.error();
  return json{{"success", true}, {"deleted", *deleted}};
}

Result<json> BankService::question_paper_usage(const json& body) {
  auto ids = read_id_list(body, "ids");
  if (!ids) return ids.error();
  auto papers = store_.papers_using(*ids);
  if (!papers) return papers.error();
  return json{{"papers", *papers}};
}

Result<json> BankService::list_question_revisions(const std::string& id, const std::string& page,
                                                  const std::string& page_size) {
  // The paging values arrive as query text. An empty one counts as absent and is passed on as JSON
  // null, which leaves its treatment to read_page_request, as for a field missing from the body in
  // list_deleted_questions.
  auto paging = read_page_request(page.empty() ? json() : json(page),
                                  page_size.empty() ? json() : json(page_size));
  if (!paging) return paging.error();
  return store_.question_revisions(id, paging->page, paging->page_size);
}

Result<json> BankService::get_question_revision(const std::string& id,
                                                const std::string& revision) {
  const auto number = positive_number(revision);
  // Revision text that positive_number refuses is answered as not found, like a version that does
  // not exist, rather than as a bad request.
  if (!number) return make_error(ErrorKind::not_found, "该版本不存在");
  auto version = store_.question_revision(id, *number);
  if (version) prepare_question(*version);
  return version;
}

// Writes an old version back as a new update of the question. The question must exist now; the old
// version is loaded, put in client form, checked by read_question_write and stored through
// update_question, just as an edit would be.
Result<json> BankService::restore_question_revision(const std::string& id,
                                                    const std::string& revision, const json& body,
                                                    const store::Actor& by) {
  // The body is optional: null stands for none and is read as an empty object below, while an
  // array, string or number is refused.
  if (!body.is_null() && !body.is_object())
    return make_error(ErrorKind::bad_request, "请求体必须是 JSON 对象");
  auto base = read_base_revision(body.is_null() ? json::object() : body);
  if (!base) return base.error();
  // Read for two reasons: its revision is the default base for the write, and if the question is
  // missing the answer depends on why. A deleted one gives a conflict asking to undelete it first;
  // one not marked deleted keeps the store's not-found error. Other store errors are returned at
  // once.
  auto current = store_.question(id);
  if (!current) {
    if (current.error().kind != ErrorKind::not_found) return current.error();
    auto deleted = store_.question_deleted(id);
    if (!deleted) return deleted.error();
    if (*deleted) return make_error(ErrorKind::conflict, "该题目已被删除，请先在回收站中恢复");
    return current.error();
  }
  const auto number = positive_number(revision);
  if (!number) return make_error(ErrorKind::not_found, "该版本不存在");
  auto version = store_.question_revision(id, *number);
  if (!version) return version.error();
  // read_question_write otherwise reads client bodies, so the stored version is brought into the
  // client's form before it is handed over.
  prepare_question(*version);
  auto question = read_question_write(*version, limits_);
  if (!question) return question.error();
  // Sets this write apart from an ordinary edit. If the question stands at revision 7 and the
  // client named no base, the write is based on 7; if the client named 5, it is based on 5.
  question->operation = "restore";
  // Made from the revision read here (or the one the client names): of two restores racing from
  // one revision, the second is refused.
  question->base_revision = base->value_or((*current)["revision"].get<std::int64_t>());
  if (auto stored = with_client_question(store_.update_question(id, *question, by)); !stored) {
    return stored.error();
  }
  // Read again from the store, so the answer is the question as it stands after the write and not
  // the version that was asked for.
  return get_question(id);
}

Result<json> BankService::list_deleted_questions(const json& body) {
  // Has to come before the paging is read, because json's value() throws on anything but an
  // object.
  if (!body.is_object()) return make_error(ErrorKind::bad_request, "请求体必须是 JSON 对象");
  auto paging = read_page_request(body.value("page", json()), body.value("pageSize", json()));
  if (!paging) return paging.error();
  auto page = store_.deleted_questions(paging->page, paging->page_size);
  if (!page) return page.error();
  for (auto& item : (*page)["items"]) {
    // The list shows only a plain-text title. It is taken from the full record first, and the
    // record is then dropped to keep it out of the answer.
    item["title"] = content_to_plain_text(item["record"].value("title", json()));
    item.erase("record");
  }
  return page;
}

// Brings a deleted question back with the content of its latest stored version. A question that is
// not deleted, or has no stored version, is answered as not found in the recycle bin.
Result<json> BankService::undelete_question(const std::string& id, const store::Actor& by) {
  auto deleted = store_.question_deleted(id);
  if (!deleted) return deleted.error();
  if (!*deleted) return make_error(ErrorKind::not_found, "回收站中没有这道题目");
  // Asks for one page of one item to learn the latest revision number, which relies on the store
  // listing the newest first. The full version is then loaded by that number.
  auto revisions = store_.question_revisions(id, 1, 1);
  if (!revisions) return revisions.error();
  const auto& latest = (*revisions)["items"];
  if (latest.empty()) return make_error(ErrorKind::not_found, "回收站中没有这道题目");
  auto last = store_.question_revision(id, latest[0]["revision"].get<std::int64_t>());
  if (!last) return last.error();
  // Client form first, then the reader, as in restore_question_revision. A stored version that no
  // longer passes the reader's checks is refused and the question stays deleted.
  prepare_question(*last);
  auto question = read_question_write(*last, limits_);
  if (!question) return question.error();
  if (auto stored = store_.undelete_question(id, *question, by); !stored) return stored.error();
  return get_question(id);
}

Result<json> BankService::get_question_tags() { return store_.question_tags(); }

Result<json> BankService::rename_question_tag(const json& body, const store::Actor& by) {
  auto rename = read_tag_rename(body);
  if (!rename) return rename.error();
  // The answer gives the count reported by the store for the rename, not the tag itself.
  return updated(store_.rename_tag(rename->tag, rename->to, by));
}

Result<json> BankService::delete_question_tag(const json& body, const store::Actor& by) {
  auto tag = read_tag(body);
  if (!tag) return tag.error();
  return updated(store_.delete_tag(*tag, by));
}

Result<json> BankService::get_papers() { return store_.papers(); }

Result<json> BankService::get_paper(const std::string& id) {
  auto paper = store_.paper(id);
  if (!paper) return paper;
  // Questions sit two levels down, in the items of each section, and each one needs the same
  // preparation as a question fetched alone.
  for (auto& section : (*paper)["sections"]) {
    for (auto& item : section["items"]) prepare_question(item["question"]);
  }
  return paper;
}

Result<json> BankService::create_paper(const json& body) {
  // One reader serves both creating and updating a paper; the flag is true here and false in
  // update_paper.
  auto fields = read_paper_fields(body, true);
  if (!fields) return fields.error();
  return created(store_.create_paper(*fields));
}

Result<json> BankService::update_paper(const std::string& id, const json& body) {
  auto fields = read_paper_fields(body, false);
  if (!fields) return fields.error();
  return done(store_.update_paper(id, *fields));
}

Result<json> BankService::delete_paper(const std::string& id, const std::string& delete_related,
                                       const store::Actor& by) {
  // Decides whether the paper's questions are deleted with it. Text the reader refuses ends the
  // request before anything is deleted.
  auto with_questions = read_delete_related(delete_related);
  if (!with_questions) return with_questions.error();
  return done(store_.delete_paper(id, *with_questions, by));
}

Result<json> BankService::import_paper(const json& body, const store::Actor& by) {
  // The whole body is read before the store is called, so one refused question means that nothing
  // of the paper is imported.
  auto paper = read_paper_import(body, limits_);
  if (!paper) return paper.error();
  auto paper_id = store_.import_paper(paper->title, paper->sections, by);
  if (!paper_id) return paper_id.error();
  return json{{"paperId", *paper_id}};
}

Result<json> BankService::create_paper_section(const json& body) {
  auto section = read_section_create(body);
  if (!section) return section.error();
  return created(store_.create_section(section->paper_id, section->title, section->base_revision));
}

Result<json> BankService::update_paper_section(const std::string& id, const json& body) {
  auto fields = read_section_fields(body);
  if (!fields) return fields.error();
  return done(store_.update_section(id, *fields));
}

Result<json> BankService::delete_paper_section(const std::string& id,
                                               const std::string& base_revision) {
  // The base revision comes from query text here and in delete_paper_item, while the reorder
  // handlers read it from the body.
  auto base = read_base_revision_query(base_revision);
  if (!base) return base.error();
  return done(store_.delete_section(id, *base));
}

Result<json> BankService::reorder_paper_sections(const json& body) {
  auto ids = read_id_list(body, "sectionIds");
  if (!ids) return ids.error();
  // Both the list and the base revision must be read without error before the store is asked to
  // reorder.
  auto base = read_base_revision(body);
  if (!base) return base.error();
  return done(store_.reorder_sections(*ids, *base));
}

Result<json> BankService::add_paper_item(const json& body) {
  auto item = read_item_add(body);
  if (!item) return item.error();
  // The answer is the new item's id, and the base revision goes to the store together with the
  // item's fields.
  return created(
      store_.add_item(item->section_id, item->question_id, item->score, item->base_revision));
}

Result<json> BankService::update_paper_item(const std::string& id, const json& body) {
  auto fields = read_item_fields(body);
  if (!fields) return fields.error();
  return done(store_.update_item(id, *fields));
}

Result<json> BankService::delete_paper_item(const std::string& id,
                                            const std::string& base_revision) {
  auto base = read_base_revision_query(base_revision);
  if (!base) return base.error();
  return done(store_.delete_item(id, *base));
}

Result<json> BankService::reorder_paper_items(const json& body) {
  auto ids = read_id_list(body, "itemIds");
  if (!ids) return ids.error();
  // Follows reorder_paper_sections: an unreadable base revision ends the request with the order
  // unchanged.
  auto base = read_base_revision(body);
  if (!base) return base.error();
  return done(store_.reorder_items(*ids, *base));
}

}  // namespace varnel::bank
