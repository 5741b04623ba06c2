// The bank operations under /api/q/: every one needs a valid bearer token.
#include <optional>

#include "bank/bank_service.h"
#include "http/api_server.h"
#include "http/json_io.h"
#include "http/user_json.h"

namespace varnel::http {

namespace {

// Every operation learns who asks: question writes keep it in the question's history.
using Operation =
    std::function<Result<json>(const httplib::Request&, const json& body, const store::Actor& by)>;

// One path segment, captured. It cannot cross a slash, so "questions/([^/]+)" matches questions/12
// but not questions/12/revisions.
constexpr const char* kId = "([^/]+)";

// `turns`, for reads: they wait their turn at the processor. Writes follow each other through the
// store's write lock; a waiting write must not hold a turn that the reads need.
httplib::Server::Handler signed_in_handler(auth::AuthService& auth, bool has_body,
                                           Operation operation, TurnQueue* turns = nullptr) {
  // The shared frame of the bank routes: turn, user, body, operation, answer. A step that fails
  // ends the request, so an operation runs only for a known user and, where `has_body` is set, a
  // parsed body. `auth` and `turns` are kept by reference and pointer and must outlive the server.
  return [&auth, has_body, operation = std::move(operation), turns](const httplib::Request& req,
                                                                    httplib::Response& res) {
    // Lives until the handler returns, so the turn also covers the sign-in check, parsing the body
    // and writing the answer. For writes it stays empty.
    std::optional<TurnQueue::Turn> turn;
    if (turns != nullptr) turn.emplace(turns->take());
    const auto user = require_user(auth, req, res);
    if (!user) return;
    // Stays a JSON null on routes without a body; their operations take what they need from the
    // path or the query.
    json body;
    if (has_body) {
      auto parsed = parse_body(req);
      if (!parsed) return send_error(res, parsed.error());
      body = std::move(*parsed);
    }
    // The history shows the display name, or the user name when no display name is set.
    auto answer = operation(req, body, store::Actor{user->id, user->name.value_or(user->username)});
    if (!answer) return send_error(res, answer.error());
    send_json(req, res, 200, *answer);
  };
}

// matches[0] is the whole path, so the first captured segment is at 1.
std::string id_of(const httplib::Request& req) { return req.matches[1]; }

// An operation that does not need to know who asks.
template <class Work>
Operation anyone(Work work) {
  // Wraps a two-argument operation in the three-argument form that signed_in_handler calls,
  // dropping the actor.
  return [work = std::move(work)](const httplib::Request& req, const json& body,
                                  const store::Actor&) { return work(req, body); };
}

}  // namespace

void add_bank_routes(httplib::Server& server, auth::AuthService& auth, bank::BankService& bank,
                     TurnQueue& read_turns) {
  const std::string q = "/api/q/";
  using Req = const httplib::Request&;
  using Body = const json&;
  using Plain = std::function<Result<json>(Req, Body)>;
  // These helpers fix three choices for each route: whether a body is parsed, whether the call
  // waits for a read turn, and whether the operation learns the actor. A new read belongs in `get`
  // or `list`; registered through `post`, it would run outside the limit on concurrent reads.
  auto get = [&](const std::string& path, Plain op) {
    server.Get(q + path, signed_in_handler(auth, false, anyone(std::move(op)), &read_turns));
  };
  auto post = [&](const std::string& path, Plain op) {
    server.Post(q + path, signed_in_handler(auth, true, anyone(std::move(op))));
  };
  // A read with its filters in the body.
  auto list = [&](const std::string& path, Plain op) {
    server.Post(q + path, signed_in_handler(auth, true, anyone(std::move(op)), &read_turns));
  };
  auto del = [&](const std::string& path, Plain op) {
    server.Delete(q + path, signed_in_handler(auth, false, anyone(std::move(op))));
  };
  // Writes that keep who made them.
  auto post_as = [&](const std::string& path, Operation op) {
    server.Post(q + path, signed_in_handler(auth, true, std::move(op)));
  };
  auto del_as = [&](const std::string& path, Operation op) {
    server.Delete(q + path, signed_in_handler(auth, false, std::move(op)));
  };
  using By = const store::Actor&;

  // Fixed paths first: the ":id" patterns below would match them too.
  get("categories", [&bank](Req, Body) { return bank.get_categories(); });
  post("categories", [&bank](Req, Body body) { return bank.create_category(body); });
  // Routes are tried in the order they are added and the first match wins. Placed after the next
  // one, this path would reach update_category with the id "reorder".
  post("categories/reorder", [&bank](Req, Body body) { return bank.reorder_categories(body); });
  post(std::string("categories/") + kId,
       [&bank](Req req, Body body) { return bank.update_category(id_of(req), body); });
  del(std::string("categories/") + kId,
      [&bank](Req req, Body) { return bank.delete_category(id_of(req)); });

  list("questions/list", [&bank](Req, Body body) { return bank.list_questions(body); });
  // A single segment after questions/, so it too must come before the POST route for
  // questions/:id, which would take "batch-delete" for an id.
  post_as("questions/batch-delete",
          [&bank](Req, Body body, By by) { return bank.batch_delete_questions(body, by); });
  list("questions/deleted/list",
       [&bank](Req, Body body) { return bank.list_deleted_questions(body); });
  list("questions/paper-usage",
       [&bank](Req, Body body) { return bank.question_paper_usage(body); });
  post_as("questions", [&bank](Req, Body body, By by) { return bank.create_question(body, by); });
  // A question's history and its undelete, before the plain ":id" routes.
  get(std::string("questions/") + kId + "/revisions", [&bank](Req req, Body) {
    // The paging values go on as text, and a parameter that is absent from the query arrives as an
    // empty string.
    return bank.list_question_revisions(id_of(req), req.get_param_value("page"),
                                        req.get_param_value("pageSize"));
  });
  get(std::string("questions/") + kId + "/revisions/" + kId,
      [&bank](Req req, Body) { return bank.get_question_revision(id_of(req), req.matches[2]); });
  // Two captures here: for questions/12/revisions/3/restore, id_of gives "12" and matches[2] gives
  // "3".
  post_as(std::string("questions/") + kId + "/revisions/" + kId + "/restore",
          [&bank](Req req, Body body, By by) {
            return bank.restore_question_revision(id_of(req), req.matches[2], body, by);
          });
  // The operation ignores the body, yet post_as still has it parsed, so a request whose body
  // parse_body rejects never reaches undelete_question.
  post_as(std::string("questions/") + kId + "/undelete",
          [&bank](Req req, Body, By by) { return bank.undelete_question(id_of(req), by); });
  get(std::string("questions/") + kId,
      [&bank](Req req, Body) { return bank.get_question(id_of(req)); });
  post_as(std::string("questions/") + kId, [&bank](Req req, Body body, By by) {
    return bank.update_question(id_of(req), body, by);
  });
  del_as(std::string("questions/") + kId,
         [&bank](Req req, Body, By by) { return bank.delete_question(id_of(req), by); });

  get("question-tags", [&bank](Req, Body) { return bank.get_question_tags(); });
  post_as("question-tags/rename",
          [&bank](Req, Body body, By by) { return bank.rename_question_tag(body, by); });
  post_as("question-tags/delete",
          [&bank](Req, Body body, By by) { return bank.delete_question_tag(body, by); });

  get("papers", [&bank](Req, Body) { return bank.get_papers(); });
  post("papers", [&bank](Req, Body body) { return bank.create_paper(body); });
  // Must stay above the POST route for papers/:id, which would match "import" as an id. Unlike
  // create_paper, the import is also told who asked.
  post_as("papers/import", [&bank](Req, Body body, By by) { return bank.import_paper(body, by); });
  get(std::string("papers/") + kId, [&bank](Req req, Body) { return bank.get_paper(id_of(req)); });
  post(std::string("papers/") + kId,
       [&bank](Req req, Body body) { return bank.update_paper(id_of(req), body); });
  del_as(std::string("papers/") + kId, [&bank](Req req, Body, By by) {
    // DELETE routes parse no body, so this option travels in the query; left out, it arrives as an
    // empty string.
    return bank.delete_paper(id_of(req), req.get_param_value("deleteRelatedQuestions"), by);
  });

  post("paper-sections", [&bank](Req, Body body) { return bank.create_paper_section(body); });
  // Before the ":id" route for the same reason as categories/reorder.
  post("paper-sections/reorder",
       [&bank](Req, Body body) { return bank.reorder_paper_sections(body); });
  post(std::string("paper-sections/") + kId,
       [&bank](Req req, Body body) { return bank.update_paper_section(id_of(req), body); });
  del(std::string("paper-sections/") + kId, [&bank](Req req, Body) {
    // The revision the caller worked from comes in the query, since `del` reads no body. It is
    // passed on unparsed, empty when absent, so judging it is left to the bank service.
    return bank.delete_paper_section(id_of(req), req.get_param_value("baseRevision"));
  });

  post("paper-items", [&bank](Req, Body body) { return bank.add_paper_item(body); });
  // Has to precede the paper-items/:id route, or update_paper_item would be called with the id
  // "reorder".
  post("paper-items/reorder", [&bank](Req, Body body) { return bank.reorder_paper_items(body); });
  post(std::string("paper-items/") + kId,
       [&bank](Req req, Body body) { return bank.update_paper_item(id_of(req), body); });
  del(std::string("paper-items/") + kId, [&bank](Req req, Body) {
    return bank.delete_paper_item(id_of(req), req.get_param_value("baseRevision"));
  });
}

}  // namespace varnel::http
