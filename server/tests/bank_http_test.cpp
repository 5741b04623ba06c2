// The bank operations over real HTTP against a running server, on each store.
#include <gtest/gtest.h>

#include <set>

#include "bank_fixtures.h"
#include "test_server.h"

using namespace varnel::testing;

namespace {

// Runs each test against the store given as its parameter. The server is static and can outlive a
// test, so a test may find rows left by earlier ones; the tests therefore compare ids they
// created, or counts taken before and after a step.
class BankHttp : public ::testing::TestWithParam<Backend> {
 protected:
  // One server per store, kept for the tests of the suite that run on it.
  void SetUp() override {
    VARNEL_SKIP_WITHOUT(GetParam());
    // A new server starts only when none is running or the running one uses another store.
    if (server_ == nullptr || server_backend_ != GetParam()) {
      delete server_;
      // Cleared before the new server is built, so that a throwing constructor leaves null behind
      // and not a pointer that would be deleted again.
      server_ = nullptr;
      server_ = new TestServer(GetParam());
      server_backend_ = GetParam();
    }
  }
  // Runs once after the whole suite, not between stores, which is why SetUp has to replace the
  // server itself.
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  TestServer& server() { return *server_; }
  const std::string& token() { return server_->admin_token(); }
  Reply post(const std::string& path, const json& body) {
    return server().post(path, body, token());
  }
  Reply get(const std::string& path) { return server().get(path, token()); }
  Reply del(const std::string& path) { return server().del(path, token()); }

  // Returns the new id, or an empty string when the reply holds none; the failed expectation does
  // not stop the test. The object check comes first because looking up a key in a JSON array
  // throws, whereas a missing key in an object just reads as null.
  std::string create(const std::string& path, const json& body) {
    auto reply = post(path, body);
    EXPECT_EQ(reply.status, 200) << path << " " << reply.text;
    return reply.body.is_object() && reply.body["id"].is_string()
               ? reply.body["id"].get<std::string>()
               : "";
  }
  json list(const json& filters, const json& extra = json::object()) {
    json body = {{"page", 1}, {"pageSize", 50}, {"filters", filters}};
    // Keys in extra are added to the defaults or replace them, so a caller can pass a sort or
    // another page size.
    body.update(extra);
    auto reply = post("/api/q/questions/list", body);
    EXPECT_EQ(reply.status, 200) << reply.text;
    return reply.body;
  }
  // Collects ids without regard to order, and from the first page only, so a filter used here must
  // match at most 50 questions.
  std::set<std::string> listed_ids(const json& filters) {
    std::set<std::string> ids;
    const json page = list(filters);
    for (const auto& q : page["data"]) ids.insert(q["id"].get<std::string>());
    return ids;
  }

  // Static because googletest makes a new fixture object for every test.
  static TestServer* server_;
  static Backend server_backend_;
};

TestServer* BankHttp::server_ = nullptr;
// This starting value decides nothing: while server_ is null, SetUp starts a server whatever the
// store.
Backend BankHttp::server_backend_ = Backend::sqlite;

}  // namespace

INSTANTIATE_TEST_SUITE_P(Stores, BankHttp, kBothBackends, backend_name);

// Sends an empty and a forged token to each route, with ids that do not exist and empty bodies.
// The answer must be 401 and not 404 or 422, so the token has to be checked before the path or the
// body.
TEST_P(BankHttp, EveryBankRouteRefusesARequestWithoutAValidToken) {
  const std::vector<std::pair<std::string, std::string>> routes = {
      {"GET", "/api/q/categories"},
      {"POST", "/api/q/categories"},
      {"POST", "/api/q/categories/x"},
      {"DELETE", "/api/q/categories/x"},
      {"POST", "/api/q/categories/reorder"},
      {"POST", "/api/q/questions/list"},
      {"GET", "/api/q/questions/x"},
      {"POST", "/api/q/questions"},
      {"POST", "/api/q/questions/x"},
      {"DELETE", "/api/q/questions/x"},
      {"POST", "/api/q/questions/batch-delete"},
      {"POST", "/api/q/questions/paper-usage"},
      {"GET", "/api/q/question-tags"},
      {"POST", "/api/q/question-tags/rename"},
      {"POST", "/api/q/question-tags/delete"},
      {"GET", "/api/q/papers"},
      {"GET", "/api/q/papers/x"},
      {"POST", "/api/q/papers"},
      {"POST", "/api/q/papers/x"},
      {"DELETE", "/api/q/papers/x"},
      {"POST", "/api/q/papers/import"},
      {"POST", "/api/q/paper-sections"},
      {"POST", "/api/q/paper-sections/x"},
      {"DELETE", "/api/q/paper-sections/x"},
      {"POST", "/api/q/paper-sections/reorder"},
      {"POST", "/api/q/paper-items"},
      {"POST", "/api/q/paper-items/x"},
      {"DELETE", "/api/q/paper-items/x"},
      {"POST", "/api/q/paper-items/reorder"},
      {"POST", "/api/media/upload"},
      {"POST", "/api/media/upload-by-url"},
  };
  // Guards the table against a dropped row; a route added above needs this number raised too.
  ASSERT_EQ(routes.size(), 31u);
  for (const auto& token : {std::string(), std::string("forged-token")}) {
    for (const auto& [method, path] : routes) {
      Reply reply = method == "GET"    ? server().get(path, token)
                    : method == "POST" ? server().post(path, json::object(), token)
                                       : server().del(path, token);
      EXPECT_EQ(reply.status, 401) << method << " " << path;
      EXPECT_TRUE(reply.body["error"].is_string()) << method << " " << path;
    }
  }
}

// Follows one composite question through create, read, update and delete, with a table of refused
// requests in between. Those requests use the same id, so the deletion has to stay at the end.
TEST_P(BankHttp, QuestionsRoundTripWithCategoryNameTagsAndSubQuestions) {
  const auto category = create("/api/q/categories", {{"name", "物理"}});
  json write = question("牛顿第二定律", "composite");
  write["categoryId"] = category;
  write["difficulty"] = "hard";
  write["tags"] = json::array(
      {{{"kind", "knowledge"}, {"value", "力学"}}, {{"kind", "year"}, {"value", "2024"}}});
  write["subQuestions"] = json::array({{{"type", "short_answer"},
                                        {"title", doc("求加速度")},
                                        {"answer", nullptr},
                                        {"content", doc("F=ma")}}});
  const auto id = create("/api/q/questions", write);

  auto read = get("/api/q/questions/" + id);
  ASSERT_EQ(read.status, 200);
  EXPECT_EQ(read.body["categoryName"], "物理");
  EXPECT_EQ(read.body["difficulty"], "hard");
  // The request sent no status, so this is the default for a new question.
  EXPECT_EQ(read.body["status"], "active");
  EXPECT_EQ(read.body["tags"].size(), 2u);
  // The explanation was sent as content only, and it is read back under both keys.
  EXPECT_EQ(read.body["subQuestions"][0]["content"], doc("F=ma"));
  EXPECT_EQ(read.body["subQuestions"][0]["analysis"], doc("F=ma"));
  // A copy, because read is replaced by the later fetch that this id is compared with.
  const auto sub_id = read.body["subQuestions"][0]["id"];

  // The whole question goes back on update; the sub-question keeps its id.
  json update = read.body;
  update["title"] = doc("牛顿第二定律（修订）");
  update["status"] = "draft";
  ASSERT_EQ(post("/api/q/questions/" + id, update).status, 200);
  read = get("/api/q/questions/" + id);
  EXPECT_EQ(read.body["title"], doc("牛顿第二定律（修订）"));
  EXPECT_EQ(read.body["subQuestions"][0]["id"], sub_id);
  // Equal times are allowed, since the create and the update can fall within the same tick.
  EXPECT_GE(read.body["updatedAt"].get<std::string>(), read.body["createdAt"].get<std::string>());

  struct Case {
    std::string method, path;
    json body;
    int status;
  };
  // The statuses follow where the fault lies: an unknown id in the path is 404, a body of the
  // wrong shape, such as an array, is 400, and a bad value inside a proper body is 422. An unknown
  // categoryId is such a value, so it gives 422 and not 404.
  const Case errors[] = {
      {"GET", "/api/q/questions/missing", nullptr, 404},
      {"POST", "/api/q/questions/missing", question("x"), 404},
      {"DELETE", "/api/q/questions/missing", nullptr, 404},
      {"POST", "/api/q/questions", {{"type", "essay"}, {"title", doc("x")}}, 422},
      {"POST", "/api/q/questions", json::array(), 400},
      {"POST", "/api/q/questions",
       [] {
         auto q = question("x");
         q["categoryId"] = "nope";
         return q;
       }(),
       422},
      // A stem with no text, formula or picture: refused on create, update and import.
      {"POST", "/api/q/questions", question(" "), 422},
      {"POST", "/api/q/questions/" + id, question(""), 422},
      {"POST",
       "/api/q/papers/import",
       {{"title", "卷"},
        {"sections", json::array({{{"title", "一"}, {"questions", json::array({question("")})}}})}},
       422},
  };
  for (const auto& c : errors) {
    Reply reply = c.method == "GET"    ? get(c.path)
                  : c.method == "POST" ? post(c.path, c.body)
                                       : del(c.path);
    EXPECT_EQ(reply.status, c.status) << c.method << " " << c.path << " " << reply.text;
    EXPECT_FALSE(reply.body["error"].get<std::string>().empty());
  }
  // Sent as raw text, because the other helpers take a JSON value and could not produce a
  // malformed body.
  auto malformed = server().post_text("/api/q/questions", "{not json", token());
  EXPECT_EQ(malformed.status, 400);
  EXPECT_EQ(malformed.body["error"], "请求体不是合法的 JSON");

  ASSERT_EQ(del("/api/q/questions/" + id).status, 200);
  EXPECT_EQ(get("/api/q/questions/" + id).status, 404);
}

// Builds a chain of three categories with a separate fourth, and five questions that differ in
// place, type, status, tags and analysis. Most filters below are limited to these categories, so
// that questions from other tests cannot enter the expected sets.
TEST_P(BankHttp, ListFiltersSortsAndPagesOnTheServer) {
  const auto root = create("/api/q/categories", {{"name", "数学"}});
  const auto child = create("/api/q/categories", {{"name", "函数"}, {"parentId", root}});
  const auto grandchild = create("/api/q/categories", {{"name", "导数"}, {"parentId", child}});
  const auto other = create("/api/q/categories", {{"name", "语文"}});
  auto make = [&](const std::string& stem, const std::string& type, const json& category,
                  const std::string& status, const json& tags, bool analysis) {
    json q = question(stem, type);
    q["categoryId"] = category;
    q["status"] = status;
    q["tags"] = tags;
    // Without this the analysis stays null, as the builder set it, and the question counts as
    // having none.
    if (analysis) q["analysis"] = doc("解析");
    // Only the single choice gets options, which is what the hasOptions filter tells apart.
    if (type == "single_choice") {
      q["options"] = json::array({{{"label", "A"}, {"value", doc("1")}, {"isAnswer", true}}});
    }
    return create("/api/q/questions", q);
  };
  const json no_tags = json::array();
  const auto a = make("函数的单调性判断", "single_choice", root, "active",
                      json::array({{{"kind", "knowledge"}, {"value", "单调性"}}}), true);
  const auto b = make("求导数的极值", "short_answer", grandchild, "active", no_tags, false);
  const auto c = make("古诗词鉴赏", "short_answer", other, "draft",
                      json::array({{{"kind", "source"}, {"value", "期末"}}}), true);
  const auto d = make("已归档的函数题", "short_answer", child, "archived", no_tags, false);
  const auto e = make("没有分类的函数", "fill_in_the_blank", nullptr, "active", no_tags, false);

  using Ids = std::set<std::string>;
  EXPECT_EQ(listed_ids({{"categoryId", root}}), (Ids{a, b}));  // whole subtree, archived left out
  EXPECT_EQ(listed_ids({{"categoryId", root}, {"status", "active,archived"}}), (Ids{a, b, d}));
  // Checked by membership and not as a whole set, because uncategorised questions from other tests
  // may be listed as well.
  EXPECT_EQ(listed_ids({{"categoryId", "null"}}).count(e), 1u);
  EXPECT_EQ(listed_ids({{"categoryId", "null"}}).count(a), 0u);
  EXPECT_EQ(listed_ids({{"categoryId", other + ",null"}}).count(c), 1u);
  // The blank-filling question e matches the type but has no category, so the two filters together
  // leave only a.
  EXPECT_EQ(listed_ids({{"categoryId", root}, {"type", "single_choice,fill_in_the_blank"}}),
            (Ids{a}));
  // Searches of one and two characters must find the same questions as longer ones. The exact set
  // needs earlier tests to leave no uncategorised question containing 函; the gzip test below
  // creates such questions, and it is declared later.
  EXPECT_EQ(listed_ids({{"search", "函"}, {"categoryId", root + ",null"}}), (Ids{a, e}));  // 1 char
  EXPECT_EQ(listed_ids({{"search", "函数"}, {"categoryId", root + ",null"}}), (Ids{a, e}));  // 2
  EXPECT_EQ(listed_ids({{"search", "单调性"}}), (Ids{a}));     // trigram path
  EXPECT_EQ(listed_ids({{"search", "函数 单调"}}), (Ids{a}));  // every word must occur
  // No status is given, yet the draft c is listed: the default leaves out archived questions, not
  // drafts.
  EXPECT_EQ(listed_ids({{"tags", json::array({"单调性", "期末"})}}), (Ids{a, c}));  // any of them
  EXPECT_EQ(listed_ids({{"tags", json::array({"期末"})}, {"status", "draft"}}), (Ids{c}));
  EXPECT_EQ(listed_ids({{"categoryId", root}, {"hasAnalysis", true}}), (Ids{a}));
  EXPECT_EQ(listed_ids({{"categoryId", root}, {"hasOptions", false}}), (Ids{b}));
  EXPECT_EQ(
      listed_ids(
          {{"categoryId", root + "," + other}, {"status", "active,draft"}, {"hasTags", true}}),
      (Ids{a, c}));

  // Paging: total counts every match, data holds one page.
  auto page = post("/api/q/questions/list", {{"page", 2},
                                             {"pageSize", 1},
                                             {"filters", {{"categoryId", root}}},
                                             {"sort", {{"field", "updatedAt"}, {"order", "asc"}}}});
  ASSERT_EQ(page.status, 200);
  // The subtree holds a and b, since the archived d is not counted. With one question a page in
  // ascending order of update, page 2 holds b, which was created after a.
  EXPECT_EQ(page.body["total"], 2);
  ASSERT_EQ(page.body["data"].size(), 1u);
  EXPECT_EQ(page.body["data"][0]["id"], b);
  // The name is that of the question's own category, the grandchild, and not of the root that was
  // filtered by.
  EXPECT_EQ(page.body["data"][0]["categoryName"], "导数");
  auto by_type =
      list({{"categoryId", root + ",null"}}, {{"sort", {{"field", "type"}, {"order", "desc"}}}});
  // These are a, b and e, so an earlier test must not leave an active uncategorised question
  // behind.
  ASSERT_EQ(by_type["data"].size(), 3u);
  // Descending order puts fill_in_the_blank before single_choice, the reverse of what the alphabet
  // would give, so types are sorted by a rank of their own.
  EXPECT_EQ(by_type["data"][0]["type"], "fill_in_the_blank");
  EXPECT_EQ(by_type["data"][2]["type"], "single_choice");
  EXPECT_EQ(
      post("/api/q/questions/list", {{"sort", {{"field", "secret"}, {"order", "asc"}}}}).status,
      422);

  // Batch delete.
  ASSERT_EQ(post("/api/q/questions/batch-delete", {{"ids", json::array({d, e, "missing"})}}).status,
            200);
  // The unknown id in the same request was passed over and did not stop the deletion of the
  // others.
  EXPECT_EQ(get("/api/q/questions/" + d).status, 404);
  // The ids must be an array; a single string is not taken as a list of one.
  EXPECT_EQ(post("/api/q/questions/batch-delete", {{"ids", "x"}}).status, 422);
}

// A tag is identified by its kind and value together. The three questions carry the old tag alone,
// the old and the new one, and the same value under another kind, which must stay untouched.
TEST_P(BankHttp, TagRenameMergesAndDeleteRewritesEveryCarrier) {
  auto tagged = [&](const json& tags) {
    json q = question("标签题");
    q["tags"] = tags;
    return create("/api/q/questions", q);
  };
  const json old_tag = {{"kind", "exam"}, {"value", "月考"}};
  const json new_tag = {{"kind", "exam"}, {"value", "月考A"}};
  const auto one = tagged(json::array({old_tag}));
  const auto both = tagged(json::array({old_tag, new_tag}));
  tagged(json::array({{{"kind", "source"}, {"value", "月考"}}}));  // same value, other kind

  auto renamed =
      post("/api/q/question-tags/rename", {{"kind", "exam"}, {"value", "月考"}, {"to", "月考A"}});
  ASSERT_EQ(renamed.status, 200);
  // Counts the questions changed: the one with the old tag alone and the one with both.
  EXPECT_EQ(renamed.body["updated"], 2);
  // Renaming 月考 to 月考A would give this question the same tag twice, so the two become one.
  EXPECT_EQ(get("/api/q/questions/" + both).body["tags"], json::array({new_tag}));  // merged
  EXPECT_EQ(get("/api/q/questions/" + one).body["tags"], json::array({new_tag}));
  // Starting at -1 keeps a tag that is not listed apart from one listed with a count of 0.
  int exam_count = -1, source_count = -1;
  for (const auto& row : get("/api/q/question-tags").body) {
    if (row["kind"] == "exam" && row["value"] == "月考A") exam_count = row["count"];
    if (row["kind"] == "source" && row["value"] == "月考") source_count = row["count"];
    // Once renamed, the old tag must be gone from the list, not kept with no carriers.
    EXPECT_FALSE(row["kind"] == "exam" && row["value"] == "月考");
  }
  EXPECT_EQ(exam_count, 2);
  EXPECT_EQ(source_count, 1);

  auto deleted = post("/api/q/question-tags/delete", new_tag);
  ASSERT_EQ(deleted.status, 200);
  EXPECT_EQ(deleted.body["updated"], 2);
  EXPECT_EQ(get("/api/q/questions/" + one).body["tags"], json::array());
  // The first request lacks the new value and the second names an unknown kind; both are 422.
  EXPECT_EQ(post("/api/q/question-tags/rename", {{"kind", "exam"}, {"value", "x"}}).status, 422);
  EXPECT_EQ(post("/api/q/question-tags/delete", {{"kind", "colour"}, {"value", "x"}}).status, 422);
}

// Uses the chain top, middle, bottom with a question in the middle, so that deleting the middle
// category shows what happens to a child and to a question at once.
TEST_P(BankHttp, CategoriesRefuseLoopsAndDeletionLiftsChildren) {
  const auto top = create("/api/q/categories", {{"name", "顶层"}});
  const auto middle = create("/api/q/categories", {{"name", "中层"}, {"parentId", top}});
  const auto bottom = create("/api/q/categories", {{"name", "底层"}, {"parentId", middle}});
  json q = question("分类题");
  q["categoryId"] = middle;
  const auto question_id = create("/api/q/questions", q);

  // Placing top under bottom would close the circle top, middle, bottom, top. That is a conflict,
  // 409, as is a category under itself, while an unknown parent is 404.
  EXPECT_EQ(post("/api/q/categories/" + top, {{"id", top}, {"parentId", bottom}}).status, 409);
  EXPECT_EQ(post("/api/q/categories/" + top, {{"id", top}, {"parentId", top}}).status, 409);
  EXPECT_EQ(post("/api/q/categories/" + top, {{"id", top}, {"parentId", "missing"}}).status, 404);
  EXPECT_EQ(post("/api/q/categories/missing", {{"id", "missing"}, {"name", "x"}}).status, 404);
  // Blanks alone do not make a category name, unlike a paper title, which may consist of them.
  EXPECT_EQ(post("/api/q/categories", {{"name", "  "}}).status, 422);
  ASSERT_EQ(post("/api/q/categories/" + bottom,
                 {{"id", bottom}, {"name", "底层2"}, {"parentId", nullptr}})
                .status,
            200);

  // Moves the category back without sending a name; the name 底层2 checked further down shows that a
  // key left out keeps its stored value.
  ASSERT_EQ(post("/api/q/categories/" + bottom, {{"id", bottom}, {"parentId", middle}}).status,
            200);
  ASSERT_EQ(del("/api/q/categories/" + middle).status, 200);
  EXPECT_EQ(del("/api/q/categories/" + middle).status, 404);
  // Stays null if the category is not listed; the lookups below then read null and fail as plain
  // mismatches.
  json lifted;
  for (const auto& row : get("/api/q/categories").body) {
    if (row["id"] == bottom) lifted = row;
  }
  // The child moves up to the parent of the deleted category and not to the top level.
  EXPECT_EQ(lifted["parentId"], top);
  EXPECT_EQ(lifted["name"], "底层2");
  // The question outlives its category and becomes uncategorised.
  EXPECT_TRUE(get("/api/q/questions/" + question_id).body["categoryId"].is_null());

  // Reorder takes a top-level array.
  ASSERT_EQ(
      post("/api/q/categories/reorder", json::array({{{"id", top}, {"sortOrder", 7}}})).status,
      200);
  // An object in place of the array is the wrong shape, 400; an unknown id in a proper array is
  // 404.
  EXPECT_EQ(post("/api/q/categories/reorder", {{"id", top}}).status, 400);
  EXPECT_EQ(post("/api/q/categories/reorder", json::array({{{"id", "missing"}, {"sortOrder", 1}}}))
                .status,
            404);
}

// Builds a paper with two sections and three items, then moves, reorders, edits and deletes them.
// The steps build on each other: every index in a later check depends on the moves made before it.
TEST_P(BankHttp, PaperStructureAppendsMovesAndReordersOnlyFullSets) {
  const auto paper = create("/api/q/papers", {{"title", "期中考试"}, {"timeLimit", 90}});
  EXPECT_EQ(post("/api/q/papers", {{"description", "no title"}}).status, 422);
  // No title is sent, so the section gets the default 新题块 that is checked below.
  const auto first = create("/api/q/paper-sections", {{"paperId", paper}});
  const auto second =
      create("/api/q/paper-sections", {{"paperId", paper}, {"title", "二、解答题"}});
  EXPECT_EQ(post("/api/q/paper-sections", {{"paperId", "missing"}}).status, 404);
  const auto q1 = create("/api/q/questions", question("第一题"));
  const auto q2 = create("/api/q/questions", question("第二题"));
  const auto i1 =
      create("/api/q/paper-items", {{"sectionId", first}, {"questionId", q1}, {"score", 5}});
  const auto i2 = create("/api/q/paper-items", {{"sectionId", first}, {"questionId", q2}});
  // The first question is used again with another score: the score belongs to the item, so the two
  // uses do not affect each other.
  const auto i3 =
      create("/api/q/paper-items", {{"sectionId", second}, {"questionId", q1}, {"score", 10}});
  EXPECT_EQ(post("/api/q/paper-items", {{"sectionId", first}, {"questionId", "missing"}}).status,
            404);

  auto detail = get("/api/q/papers/" + paper).body;
  ASSERT_EQ(detail["sections"].size(), 2u);
  EXPECT_EQ(detail["sections"][0]["title"], "新题块");
  EXPECT_EQ(detail["timeLimit"], 90);
  EXPECT_EQ(detail["sections"][0]["items"][0]["id"], i1);
  EXPECT_EQ(detail["sections"][0]["items"][0]["score"], 5);
  // An item created without a score reads as null and not as 0.
  EXPECT_TRUE(detail["sections"][0]["items"][1]["score"].is_null());
  EXPECT_EQ(detail["sections"][0]["items"][1]["question"]["title"], doc("第二题"));

  // Moving an item puts it at the end of the target section.
  ASSERT_EQ(post("/api/q/paper-items/" + i1, {{"id", i1}, {"sectionId", second}}).status, 200);
  detail = get("/api/q/papers/" + paper).body;
  // The item i3 was there already, so the moved i1 takes index 1.
  EXPECT_EQ(detail["sections"][1]["items"][1]["id"], i1);
  EXPECT_EQ(detail["sections"][0]["items"].size(), 1u);

  // The second section now holds i3 and i1, and a new order must name each of them exactly once:
  // [i1] leaves one out, and [i1, i3, i3] repeats one. The request carries no section id, just the
  // items.
  EXPECT_EQ(post("/api/q/paper-items/reorder", {{"itemIds", json::array({i1})}}).status, 400);
  EXPECT_EQ(post("/api/q/paper-items/reorder", {{"itemIds", json::array({i1, i3, i3})}}).status,
            400);
  ASSERT_EQ(post("/api/q/paper-items/reorder", {{"itemIds", json::array({i1, i3})}}).status, 200);
  // Sections follow the same rule, so naming one of the paper's two is refused.
  EXPECT_EQ(post("/api/q/paper-sections/reorder", {{"sectionIds", json::array({second})}}).status,
            400);
  ASSERT_EQ(
      post("/api/q/paper-sections/reorder", {{"sectionIds", json::array({second, first})}}).status,
      200);
  detail = get("/api/q/papers/" + paper).body;
  // Both new orders show here: the second section comes first, and i1 comes before i3 within it.
  EXPECT_EQ(detail["sections"][0]["id"], second);
  EXPECT_EQ(detail["sections"][0]["items"][0]["id"], i1);

  ASSERT_EQ(post("/api/q/paper-sections/" + first,
                 {{"id", first}, {"title", "一、选择题"}, {"description", "每题 5 分"}})
                .status,
            200);
  ASSERT_EQ(post("/api/q/paper-items/" + i3, {{"id", i3}, {"score", 12}}).status, 200);
  ASSERT_EQ(post("/api/q/papers/" + paper, {{"id", paper},
                                            {"title", "期中考试（A 卷）"},
                                            {"totalScore", 100},
                                            {"timeLimit", nullptr}})
                .status,
            200);
  detail = get("/api/q/papers/" + paper).body;
  EXPECT_EQ(detail["title"], "期中考试（A 卷）");
  // A null sent for timeLimit clears the stored 90; leaving the key out is a different request.
  EXPECT_TRUE(detail["timeLimit"].is_null());
  // The edited section is at index 1 since the sections were swapped.
  EXPECT_EQ(detail["sections"][1]["description"], "每题 5 分");
  EXPECT_EQ(detail["sections"][0]["items"][1]["score"], 12);

  ASSERT_EQ(del("/api/q/paper-items/" + i2).status, 200);
  EXPECT_EQ(del("/api/q/paper-items/" + i2).status, 404);
  ASSERT_EQ(del("/api/q/paper-sections/" + first).status, 200);
  EXPECT_EQ(del("/api/q/paper-sections/" + first).status, 404);
  // Updates of a deleted section or item are 404; they do not create it again.
  EXPECT_EQ(post("/api/q/paper-sections/" + first, {{"title", "x"}}).status, 404);
  EXPECT_EQ(post("/api/q/paper-items/" + i2, {{"score", 1}}).status, 404);
  EXPECT_EQ(get("/api/q/papers/missing").status, 404);
  // The paper is looked up by id because the list can hold papers of other tests.
  bool listed = false;
  for (const auto& p : get("/api/q/papers").body) listed = listed || p["id"] == paper;
  EXPECT_TRUE(listed);
}

// Imports two papers and deletes one with its questions kept and one with them removed, then
// checks that a faulty import stores no paper.
TEST_P(BankHttp, ImportCreatesEverythingAndDeletePaperHonoursDeleteRelatedQuestions) {
  // Creates a paper of two sections with one question each, a choice and a composite, and returns
  // its id. The title goes into the stems, which keeps the questions of the two imports apart.
  auto import_one = [&](const std::string& title) {
    json sub = {{"type", "short_answer"},
                {"title", doc("小题")},
                {"answer", nullptr},
                {"analysis", doc("小题解析")}};
    json composite = question(title + "综合", "composite");
    composite["subQuestions"] = json::array({sub});
    json choice = question(title + "选择", "single_choice");
    choice["options"] = json::array({{{"label", "A"}, {"value", nullptr}, {"isAnswer", true}}});
    auto reply = post(
        "/api/q/papers/import",
        {{"title", title},
         {"sections", json::array({{{"title", "一"}, {"questions", json::array({choice})}},
                                   {{"title", "二"}, {"questions", json::array({composite})}}})}});
    EXPECT_EQ(reply.status, 200) << reply.text;
    return reply.body["paperId"].get<std::string>();
  };
  const auto kept = import_one("保留题目");
  auto detail = get("/api/q/papers/" + kept).body;
  ASSERT_EQ(detail["sections"].size(), 2u);
  EXPECT_EQ(detail["sections"][1]["title"], "二");
  // Taken before the paper is deleted, since the paper is the way to its questions' ids.
  const auto kept_question = detail["sections"][1]["items"][0]["questionId"].get<std::string>();
  // The import sent this explanation as analysis, and it can be read as content, just as for a
  // question created on its own.
  EXPECT_EQ(detail["sections"][1]["items"][0]["question"]["subQuestions"][0]["content"],
            doc("小题解析"));
  // The import gave no difficulty, so this is the default.
  EXPECT_EQ(detail["sections"][0]["items"][0]["question"]["difficulty"], "medium");

  ASSERT_EQ(del("/api/q/papers/" + kept + "?deleteRelatedQuestions=false").status, 200);
  EXPECT_EQ(get("/api/q/papers/" + kept).status, 404);
  EXPECT_EQ(get("/api/q/questions/" + kept_question).status, 200);

  const auto dropped = import_one("删除题目");
  const auto dropped_question = get("/api/q/papers/" + dropped)
                                    .body["sections"][0]["items"][0]["questionId"]
                                    .get<std::string>();
  // An unreadable flag is refused before anything is removed; the next line can still delete the
  // same paper.
  EXPECT_EQ(del("/api/q/papers/" + dropped + "?deleteRelatedQuestions=maybe").status, 422);
  ASSERT_EQ(del("/api/q/papers/" + dropped + "?deleteRelatedQuestions=true").status, 200);
  EXPECT_EQ(get("/api/q/questions/" + dropped_question).status, 404);
  EXPECT_EQ(del("/api/q/papers/" + dropped).status, 404);

  // A broken question anywhere refuses the whole import.
  auto before = get("/api/q/papers").body.size();
  auto refused =
      post("/api/q/papers/import",
           {{"sections",
             json::array({{{"title", "一"},
                           {"questions", json::array({question("好"), {{"type", "bad"}}})}}})}});
  EXPECT_EQ(refused.status, 422);
  // The path counts from zero, so the second question of the first section is
  // sections.0.questions.1.
  EXPECT_NE(refused.body["error"].get<std::string>().find("sections.0.questions.1.type"),
            std::string::npos);
  // The first question was valid, yet the number of papers has not changed: no paper is left from
  // the refused import.
  EXPECT_EQ(get("/api/q/papers").body.size(), before);
}

// In an import the score is written on the question but belongs to the paper's item, so it is read
// back from there.
TEST_P(BankHttp, ImportStoresEachQuestionsScoreOnItsItemAndRefusesABadOne) {
  json scored = question("有分值");
  scored["score"] = 7.5;
  json zero = question("零分");
  zero["score"] = 0;
  auto reply = post(
      "/api/q/papers/import",
      {{"title", "带分值"},
       {"sections",
        json::array(
            {{{"title", "一"}, {"questions", json::array({scored, zero, question("无分值")})}}})}});
  ASSERT_EQ(reply.status, 200) << reply.text;
  const auto detail = get("/api/q/papers/" + reply.body["paperId"].get<std::string>()).body;
  std::vector<json> scores;
  for (const auto& item : detail["sections"][0]["items"]) scores.push_back(item["score"]);
  // A score of 0 is kept as a real value and stays distinct from no score, which reads as null.
  EXPECT_EQ(scores, (std::vector<json>{7.5, 0, nullptr}));

  const auto before = get("/api/q/papers").body.size();
  // A negative number, a number sent as text and an array are refused in turn, each in second
  // place after a good question, so the path in the error must point to index 1.
  for (const json& bad : {json(-1), json("5"), json::array({5})}) {
    json wrong = question("坏分值");
    wrong["score"] = bad;
    auto refused = post(
        "/api/q/papers/import",
        {{"sections",
          json::array({{{"title", "一"}, {"questions", json::array({question("好"), wrong})}}})}});
    EXPECT_EQ(refused.status, 422) << bad;
    EXPECT_NE(refused.body["error"].get<std::string>().find("sections.0.questions.1.score"),
              std::string::npos)
        << refused.text;
  }
  EXPECT_EQ(get("/api/q/papers").body.size(), before);
}

// The endpoint counts papers, not uses: a paper counts once however many of the given questions it
// holds and however often.
TEST_P(BankHttp, PaperUsageCountsEachPaperHoldingAnyOfTheQuestionsOnce) {
  const auto used_twice = create("/api/q/questions", question("两份试卷都用"));
  const auto used_once = create("/api/q/questions", question("一份试卷用"));
  const auto unused = create("/api/q/questions", question("没有试卷用"));
  auto paper_with = [&](const std::vector<std::string>& questions) {
    const auto paper = create("/api/q/papers", {{"title", "引用卷"}});
    const auto section = create("/api/q/paper-sections", {{"paperId", paper}, {"title", "一"}});
    for (const auto& id : questions) {
      create("/api/q/paper-items", {{"sectionId", section}, {"questionId", id}});
    }
    return paper;
  };
  // Holds the same question twice, so counting items would give 3 for used_twice where 2 is right.
  paper_with({used_twice, used_once, used_twice});
  paper_with({used_twice});

  struct Case {
    std::vector<std::string> ids;
    int papers;
  };
  // Asking for both used questions gives 2 and not 3, because the first paper holds both. An empty
  // list and an unknown id are valid requests that count 0.
  const std::vector<Case> cases = {
      {{used_twice}, 2},        {{used_once}, 1}, {{unused}, 0},    {{used_twice, used_once}, 2},
      {{unused, used_once}, 1}, {{}, 0},          {{"missing"}, 0},
  };
  for (const auto& c : cases) {
    auto reply = post("/api/q/questions/paper-usage", {{"ids", c.ids}});
    ASSERT_EQ(reply.status, 200) << reply.text;
    EXPECT_EQ(reply.body["papers"], c.papers) << json(c.ids).dump();
  }
  EXPECT_EQ(post("/api/q/questions/paper-usage", {{"ids", "x"}}).status, 422);
  // Leaving ids out is refused, although an empty list is accepted.
  EXPECT_EQ(post("/api/q/questions/paper-usage", json::object()).status, 422);
}

// Sends the same list request three times: plain, compressed but left packed, and compressed with
// the client unpacking it. The replies are compared whole, so nothing may be written between the
// requests.
TEST_P(BankHttp, LargeAnswersAreGzippedForClientsThatAcceptItAndPlainOtherwise) {
  // Twelve similar stems make the reply long and repetitive, so that compression shows in its
  // size.
  for (int i = 0; i < 12; ++i) {
    create("/api/q/questions",
           question("已知函数 f(x)=x²+2x+1，求它在区间 [0,3] 上的最值。" + std::to_string(i)));
  }
  const std::string body = R"({"page":1,"pageSize":20})";
  httplib::Client raw("127.0.0.1", server().port());
  // Keeps the client from unpacking the body, so that the size on the wire can be compared.
  raw.set_decompress(false);
  const httplib::Headers auth = {{"Authorization", "Bearer " + token()}};

  auto plain = raw.Post("/api/q/questions/list", auth, body, "application/json");
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->has_header("Content-Encoding"));
  const auto expected = json::parse(plain->body);
  // At least twelve, because other tests may have left questions on the same server.
  EXPECT_GE(expected["data"].size(), 12u);

  // Extends a copy, so that auth stays without the encoding header. It offers br as well, and the
  // server is expected to answer with gzip.
  auto with_br = auth;
  with_br.emplace("Accept-Encoding", "gzip, deflate, br");
  auto packed = raw.Post("/api/q/questions/list", with_br, body, "application/json");
  ASSERT_TRUE(packed);
  EXPECT_EQ(packed->get_header_value("Content-Encoding"), "gzip");
  EXPECT_LT(packed->body.size(), plain->body.size());

  httplib::Client decoding("127.0.0.1", server().port());
  auto unpacked = decoding.Post("/api/q/questions/list", with_br, body, "application/json");
  ASSERT_TRUE(unpacked);
  EXPECT_EQ(json::parse(unpacked->body), expected);
}

// A status that is missing and one that is null both keep the stored value; only a real status
// replaces it. The stored archived and draft cases matter most, since falling back to the default
// for new questions would turn them active.
TEST_P(BankHttp, AnUpdateWithoutStatusKeepsTheStoredStatus) {
  struct Case {
    const char* stored;
    // The discarded value serves as the marker because null is itself one of the cases.
    json sent;  // the status of the update; a discarded value leaves the key out
    const char* expected;
  };
  const Case cases[] = {
      {"archived", json(json::value_t::discarded), "archived"},
      {"draft", json(json::value_t::discarded), "draft"},
      {"archived", nullptr, "archived"},
      {"archived", "active", "active"},
      {"active", "draft", "draft"},
  };
  for (const auto& c : cases) {
    json write = question("状态题");
    write["status"] = c.stored;
    const auto id = create("/api/q/questions", write);
    // The editor sends the question as it read it, edited.
    json update = get("/api/q/questions/" + id).body;
    update["title"] = doc("状态题（已编辑）");
    // The update starts from the reply, which contains a status, so the key must be erased to
    // leave it out.
    if (c.sent.is_discarded()) {
      update.erase("status");
    } else {
      update["status"] = c.sent;
    }
    ASSERT_EQ(post("/api/q/questions/" + id, update).status, 200) << update.dump();
    const auto read = get("/api/q/questions/" + id).body;
    EXPECT_EQ(read["status"], c.expected) << c.stored << " then " << c.sent.dump();
    EXPECT_EQ(read["title"], doc("状态题（已编辑）"));
  }
}

// Titles keep their blanks, and even a title of blanks alone is accepted. A missing title is
// treated differently by each operation: create refuses it, update keeps the old one and import
// uses a default.
TEST_P(BankHttp, PaperTitlesAreStoredAsTypedAndOnlyAnEmptyOneIsRefused) {
  // All the update cases work on this one paper, so their order in the table matters.
  const auto existing = create("/api/q/papers", {{"title", "原标题"}});
  auto import_with = [](const json& title) {
    json body = {{"sections", json::array({{{"title", "一"},
                                            {"questions", json::array({question("导入题")})}}})}};
    if (!title.is_discarded()) body["title"] = title;
    return body;
  };
  struct Case {
    const char* operation;  // create, update or import
    json title;             // a discarded value leaves the key out
    int status;
    // Null for the refused cases, where it is not read.
    const char* stored;
  };
  const json absent(json::value_t::discarded);
  const Case cases[] = {
      {"create", "  ", 200, "  "},
      {"create", " 期中考试 ", 200, " 期中考试 "},
      {"create", "", 422, nullptr},
      {"create", absent, 422, nullptr},
      {"create", 12, 422, nullptr},
      {"update", "  ", 200, "  "},
      {"update", "", 422, nullptr},
      {"update", absent, 200, "  "},  // unchanged: the previous case's title stays
      {"import", "  ", 200, "  "},
      {"import", "", 422, nullptr},
      {"import", absent, 200, "导入的试卷"},
  };
  for (const auto& c : cases) {
    const std::string operation = c.operation;
    Reply reply;
    if (operation == "create") {
      json body = {{"description", "说明"}};
      if (!c.title.is_discarded()) body["title"] = c.title;
      reply = post("/api/q/papers", body);
    } else if (operation == "update") {
      json body = {{"id", existing}, {"description", "新说明"}};
      if (!c.title.is_discarded()) body["title"] = c.title;
      reply = post("/api/q/papers/" + existing, body);
    } else {
      reply = post("/api/q/papers/import", import_with(c.title));
    }
    const std::string label = operation + " " + c.title.dump();
    ASSERT_EQ(reply.status, c.status) << label << " " << reply.text;
    // A refusal must name the title field, and it has no stored title to compare, so the loop
    // moves on before the reply is searched for an id.
    if (c.status != 200) {
      EXPECT_NE(reply.body["error"].get<std::string>().find("title"), std::string::npos) << label;
      continue;
    }
    // The id comes from a different place for each operation: import returns it as paperId, create
    // as id, and an update uses the id it was sent to.
    const std::string id = operation == "update"   ? existing
                           : operation == "import" ? reply.body["paperId"].get<std::string>()
                                                   : reply.body["id"].get<std::string>();
    EXPECT_EQ(get("/api/q/papers/" + id).body["title"], c.stored) << label;
  }
}

// Tests the limit from both sides: an answer whose text alone fills it is refused, and one
// slightly shorter is stored whole.
TEST_P(BankHttp, QuestionsAreCappedAtTwoMegabytesByDefault) {
  // Two shifted left by 20 is 2097152 bytes, the number the error message must show.
  constexpr std::size_t kDefaultLimit = std::size_t{2} << 20;
  json large = question("大题");
  // Each x is one byte, so the text alone reaches the limit and the JSON around it takes the
  // question over.
  large["answer"] = doc(std::string(kDefaultLimit, 'x'));
  auto refused = post("/api/q/questions", large);
  EXPECT_EQ(refused.status, 422);
  EXPECT_NE(refused.body["error"].get<std::string>().find("2 MB（2097152 字节）"),
            std::string::npos)
      << refused.body["error"];

  // The 4096 bytes taken off leave room for the stem, the keys and the document structure.
  large["answer"] = doc(std::string(kDefaultLimit - 4096, 'x'));
  const auto id = create("/api/q/questions", large);
  EXPECT_EQ(get("/api/q/questions/" + id).body["answer"], large["answer"]);
  ASSERT_EQ(del("/api/q/questions/" + id).status, 200);  // keeps the other lists small
}
