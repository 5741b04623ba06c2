// Near-duplicate questions: POST /api/q/questions/similar and /api/q/questions/duplicate-groups.
// Both are reads that take a turn; they are declared before /api/q/questions/:id, which would
// match them too.
#include "http/api_server.h"
#include "http/json_io.h"
#include "http/user_json.h"
#include "similarity/similarity_service.h"

namespace varnel::http {

namespace {

using Operation = std::function<Result<similarity::StatusAnswer>(const json& body)>;

httplib::Server::Handler similarity_handler(auth::AuthService& auth, TurnQueue& turns,
                                            Operation operation) {
  return [&auth, &turns, operation = std::move(operation)](const httplib::Request& req,
                                                           httplib::Response& res) {
    auto turn = turns.take();
    if (!require_user(auth, req, res)) return;
    // No body at all is a request without what to compare: the same 422 as an empty object.
    const bool blank = req.body.find_first_not_of(" \t\r\n") == std::string::npos;
    json body = json::object();
    if (!blank) {
      auto parsed = parse_body(req);
      if (!parsed) return send_error(res, parsed.error());
      body = std::move(*parsed);
    }
    auto answer = operation(body);
    if (!answer) return send_error(res, answer.error());
    send_json(req, res, answer->status, answer->body);
  };
}

}  // namespace

void add_similarity_routes(httplib::Server& server, auth::AuthService& auth,
                           similarity::SimilarityService& similar, TurnQueue& read_turns) {
  server.Post("/api/q/questions/similar",
              similarity_handler(auth, read_turns,
                                 [&similar](const json& body) -> Result<similarity::StatusAnswer> {
                                   auto items = similar.similar(body);
                                   if (!items) return items.error();
                                   return similarity::StatusAnswer{200, std::move(*items)};
                                 }));
  server.Post("/api/q/questions/duplicate-groups",
              similarity_handler(auth, read_turns, [&similar](const json& body) {
                return similar.duplicate_groups(body);
              }));
}

}  // namespace varnel::http
