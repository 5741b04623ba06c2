// `varnel-server migrate`: a seeded SQLite bank copied into PostgreSQL answers every read exactly
// as it did on SQLite, and a target that already holds a bank is refused.
#include <gtest/gtest.h>

#include "bank_fixtures.h"
#include "test_backends.h"
#include "test_server.h"

using namespace varnel::testing;

namespace {

// A small bank with everything a list can filter, sort and page on, and ties of updated_at.
void seed(TestServer& server) {
  const auto& token = server.admin_token();
  auto create = [&](const std::string& path, const json& body) {
    auto reply = server.post(path, body, token);
    EXPECT_EQ(reply.status, 200) << path << " " << reply.text;
    // Questions and categories answer with "id", the paper import with "paperId". If neither is
    // present the result is an empty string, which the check on the paper at the end catches.
    return reply.body.value("id", reply.body.value("paperId", ""));
  };
  const auto math = create("/api/q/categories", {{"name", "数学"}});
  const auto functions = create("/api/q/categories", {{"name", "函数"}, {"parentId", math}});
  const auto chinese = create("/api/q/categories", {{"name", "Chinese"}});
  const std::vector<std::string> types = {"single_choice", "short_answer", "fill_in_the_blank"};
  const std::vector<std::string> statuses = {"active", "draft", "archived"};
  const std::vector<std::string> stems = {"函数的单调性", "求导数", "Derivative 求导", "古诗词",
                                          "已知函数 f(x)=x²"};
  const json categories[] = {math, functions, chinese, nullptr};
  // The different divisors mix the properties so that filters and sorts cut across each other. For
  // i = 7 the stem is number 2, the type short_answer, the status archived (7 / 3 = 2), the
  // difficulty easy and the category null. Type and status together run through all nine pairs
  // every nine questions.
  for (int i = 0; i < 24; ++i) {
    json q = question(stems[i % stems.size()] + " " + std::to_string(i), types[i % 3]);
    q["status"] = statuses[(i / 3) % 3];
    q["difficulty"] = i % 4 == 0 ? "hard" : "easy";
    q["categoryId"] = categories[i % 4];
    // Even i get the tag and multiples of 5 the analysis, so i = 0, 10 and 20 have both. The
    // combined filter in reads() depends on that overlap to match anything.
    if (i % 2 == 0) q["tags"] = json::array({{{"kind", "knowledge"}, {"value", "单调性"}}});
    if (i % 5 == 0) q["analysis"] = doc("解析");
    if (types[i % 3] == "single_choice") {
      q["options"] = json::array({{{"label", "A"}, {"value", doc("1")}, {"isAnswer", true}}});
    }
    create("/api/q/questions", q);
  }
  // The two sections bring one question each, which raises the bank from 24 to 26 questions.
  const auto paper =
      create("/api/q/papers/import",
             {{"title", "期中"},
              {"sections",
               json::array({{{"title", "一"}, {"questions", json::array({question("甲")})}},
                            {{"title", "二"}, {"questions", json::array({question("乙")})}}})}});
  EXPECT_FALSE(paper.empty());
}

// The reads whose answers must not change with the store.
std::vector<std::pair<std::string, json>> reads(TestServer& server) {
  // A null body marks a path to be read with GET; answer() makes that choice.
  std::vector<std::pair<std::string, json>> out = {{"/api/q/categories", nullptr},
                                                   {"/api/q/question-tags", nullptr},
                                                   {"/api/q/papers", nullptr}};
  const json sorts[] = {json(nullptr),
                        {{"field", "updatedAt"}, {"order", "asc"}},
                        {{"field", "createdAt"}, {"order", "desc"}},
                        {{"field", "type"}, {"order", "asc"}},
                        {{"field", "difficulty"}, {"order", "desc"}},
                        {{"field", "status"}, {"order", "asc"}},
                        {{"field", "categoryName"}, {"order", "desc"}}};
  // The category filter joins a real id with "null", asking for that category or none. The id
  // comes from the server passed in and is later sent to the other store as well, so the copy has
  // to keep ids unchanged.
  const json filters[] = {
      json::object(),
      {{"status", "active,draft,archived"}},
      {{"search", "函"}},
      {{"search", "求导 deriv"}},
      {{"tags", json::array({"单调性"})}, {"hasAnalysis", true}},
      {{"categoryId",
        server.get("/api/q/categories", server.admin_token()).body[0]["id"].get<std::string>() +
            ",null"}}};
  for (const auto& sort : sorts) {
    for (const auto& filter : filters) {
      // Seven sorts, six filters and three pages give 126 list requests. Pages of 4 split rows
      // that tie on the sort field, so a store that orders ties differently returns different
      // pages. The filter on tag and analysis matches three rows, so its second and third pages
      // test an empty page.
      for (int page = 1; page <= 3; ++page) {
        json body = {{"page", page}, {"pageSize", 4}, {"filters", filter}};
        // The null entry leaves the sort out of the request altogether, which covers the default
        // order.
        if (!sort.is_null()) body["sort"] = sort;
        out.emplace_back("/api/q/questions/list", body);
      }
    }
  }
  return out;
}

json answer(TestServer& server, const std::string& path, const json& body) {
  auto reply = body.is_null() ? server.get(path, server.admin_token())
                              : server.post(path, body, server.admin_token());
  // A bad status is recorded without stopping, so one run reports all failing reads. The path in
  // the message tells which one it was.
  EXPECT_EQ(reply.status, 200) << path << " " << reply.text;
  return reply.body;
}

}  // namespace

TEST(Migrate, CopiedBankAnswersEveryReadAsOnSqliteAndANonEmptyTargetIsRefused) {
  VARNEL_SKIP_WITHOUT(Backend::postgresql);
  TempDir data;
  auto on_sqlite = [&](varnel::app::Settings& s) { s.data_dir = data.path(); };
  {
    // The inner scope shuts this server down before the migration opens the same data directory,
    // so the bank is complete on disk and not in use.
    TestServer sqlite(on_sqlite);
    seed(sqlite);
  }

  TestPgDatabase target;
  auto copied =
      run_server_binary({"migrate", "--from", data.path().string(), "--to", target.url()}, "");
  ASSERT_EQ(copied.exit_code, 0) << copied.err;
  // The output lists a table and its row count separated by a tab: 24 seeded questions plus 2 from
  // the paper.
  EXPECT_NE(copied.out.find("questions\t26"), std::string::npos) << copied.out;

  // The source is opened again after the copy, so the comparison also shows that migrating left it
  // readable.
  TestServer sqlite(on_sqlite);
  TestServer postgres([&](varnel::app::Settings& s) { s.database_url = target.url(); });
  std::string paper_id;
  // The list of requests is built once, from the SQLite side, and each one is sent to both
  // servers. Whole JSON bodies are compared, so ids, timestamps, order and totals must all match.
  for (const auto& [path, body] : reads(sqlite)) {
    const auto expected = answer(sqlite, path, body);
    EXPECT_EQ(answer(postgres, path, body), expected) << path << " " << body.dump();
    if (path == "/api/q/papers") paper_id = expected[0]["id"].get<std::string>();
  }
  ASSERT_FALSE(paper_id.empty());
  EXPECT_EQ(answer(postgres, "/api/q/papers/" + paper_id, nullptr),
            answer(sqlite, "/api/q/papers/" + paper_id, nullptr));

  // The target is now filled, so the same command must fail with exit code 1 and say why, not add
  // the rows a second time.
  auto again =
      run_server_binary({"migrate", "--from", data.path().string(), "--to", target.url()}, "");
  EXPECT_EQ(again.exit_code, 1);
  EXPECT_NE(again.err.find("not empty"), std::string::npos) << again.err;
}
