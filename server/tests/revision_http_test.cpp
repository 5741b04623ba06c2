// Revisions over real HTTP on each store: a write made from an outdated revision writes nothing
// and answers 409 with the current record; of many writers racing from one revision one wins.
// A question keeps its replaced versions (who, when, what) and can go back to one; a deleted
// question waits in the trash with its history.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "bank_fixtures.h"
#include "test_server.h"

using namespace varnel::testing;

namespace {

// Runs each test against a server of its own, on the store named by the parameter, with requests
// sent as the admin. The totals asserted below count on an empty bank at the start. SetUp keeps
// the history at four versions, which lets a handful of writes push the oldest one out.
class Revisions : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    VARNEL_SKIP_WITHOUT(GetParam());
    server_ = std::make_unique<TestServer>(
        [](varnel::app::Settings& settings) { settings.history_versions = 4; }, GetParam());
  }
  Reply post(const std::string& path, const json& body) {
    return server_->post(path, body, server_->admin_token());
  }
  Reply get(const std::string& path) { return server_->get(path, server_->admin_token()); }
  Reply del(const std::string& path) { return server_->del(path, server_->admin_token()); }
  // Records a failure instead of stopping, because gtest's ASSERT macros need a void function. A
  // reply object without an id gives an empty string, and the test goes on with it.
  std::string create(const std::string& path, const json& body) {
    auto reply = post(path, body);
    EXPECT_EQ(reply.status, 200) << path << " " << reply.text;
    return reply.body.value("id", "");
  }

  std::unique_ptr<TestServer> server_;
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Stores, Revisions, kBothBackends, backend_name);

// Both writes name revision 1. The first finds it current and raises it to 2; the second then
// compares 1 with 2, is refused, and gets the record it lost to, so a client needs no further read
// to show it.
TEST_P(Revisions, TwoUpdatesFromOneRevisionStoreTheFirstAndRefuseTheSecondWithTheCurrentRecord) {
  const auto id = create("/api/q/questions", question("原题"));
  EXPECT_EQ(get("/api/q/questions/" + id).body["revision"], 1);

  auto first = question("甲的修改");
  first["baseRevision"] = 1;
  EXPECT_EQ(post("/api/q/questions/" + id, first).status, 200);
  auto second = question("乙的修改");
  second["baseRevision"] = 1;
  const auto refused = post("/api/q/questions/" + id, second);
  EXPECT_EQ(refused.status, 409) << refused.text;
  EXPECT_EQ(refused.body["error"], "该题目已被其他人修改（当前版本 2）");
  EXPECT_EQ(refused.body["current"]["revision"], 2);
  EXPECT_EQ(refused.body["current"]["title"], doc("甲的修改"));

  // The refusal must leave no trace: still the first title, and revision 2 rather than 3.
  const auto stored = get("/api/q/questions/" + id).body;
  EXPECT_EQ(stored["title"], doc("甲的修改"));
  EXPECT_EQ(stored["revision"], 2);
  // Without a base revision a write behaves as before, and raises the revision too.
  EXPECT_EQ(post("/api/q/questions/" + id, question("脚本")).status, 200);
  EXPECT_EQ(get("/api/q/questions/" + id).body["revision"], 3);
}

// The 200s and 409s must add up to 32, so a writer that got another status, such as a server
// error, fails the test too. The final revision 2 shows that one write reached the store.
TEST_P(Revisions, ThirtyTwoConcurrentUpdatesFromOneRevisionLetExactlyOneThrough) {
  const auto id = create("/api/q/questions", question("原题"));
  std::atomic<int> ok{0};
  std::atomic<int> conflicts{0};
  std::vector<std::thread> writers;
  writers.reserve(32);
  for (int i = 0; i < 32; ++i) {
    // i is captured by value because the loop changes it while threads start; the rest is captured
    // by reference and outlives the joins below.
    writers.emplace_back([&, i] {
      auto body = question("写者 " + std::to_string(i));
      body["baseRevision"] = 1;
      const auto status = post("/api/q/questions/" + id, body).status;
      if (status == 200) ++ok;
      if (status == 409) ++conflicts;
    });
  }
  // Joining comes before the counters are read, and destroying a std::thread that is still
  // joinable would terminate the program.
  for (auto& writer : writers) writer.join();
  EXPECT_EQ(ok.load(), 1);
  EXPECT_EQ(conflicts.load(), 31);
  EXPECT_EQ(get("/api/q/questions/" + id).body["revision"], 2);
}

// Section writes name the paper's revision as their base and raise it, from 1 to 2 when the
// section is created. Hence the refusal speaks of the paper and returns the paper as the current
// record.
TEST_P(Revisions, PapersAndCategoriesRefuseAWriteFromAnOutdatedRevision) {
  const auto paper = create("/api/q/papers", {{"title", "期中卷"}});
  EXPECT_EQ(get("/api/q/papers/" + paper).body["revision"], 1);
  const auto section = create("/api/q/paper-sections", {{"paperId", paper}, {"baseRevision", 1}});
  EXPECT_EQ(get("/api/q/papers/" + paper).body["revision"], 2);
  // A section write from the paper's old revision: nothing written.
  auto stale = post("/api/q/paper-sections/" + section, {{"title", "改名"}, {"baseRevision", 1}});
  EXPECT_EQ(stale.status, 409) << stale.text;
  EXPECT_EQ(stale.body["error"], "该试卷已被其他人修改（当前版本 2）");
  EXPECT_EQ(stale.body["current"]["id"], paper);
  // A delete passes its base in the query string; the refusal must leave the section in place.
  EXPECT_EQ(del("/api/q/paper-sections/" + section + "?baseRevision=1").status, 409);
  EXPECT_EQ(get("/api/q/papers/" + paper).body["sections"].size(), 1U);
  EXPECT_EQ(post("/api/q/papers/" + paper, {{"title", "期末卷"}, {"baseRevision", 2}}).status, 200);
  EXPECT_EQ(get("/api/q/papers/" + paper).body["revision"], 3);

  const auto category = create("/api/q/categories", {{"name", "函数"}});
  EXPECT_EQ(
      post("/api/q/categories/" + category, {{"name", "函数与导数"}, {"baseRevision", 1}}).status,
      200);
  const auto refused =
      post("/api/q/categories/" + category, {{"name", "数列"}, {"baseRevision", 1}});
  EXPECT_EQ(refused.status, 409);
  EXPECT_EQ(refused.body["error"], "该分类已被其他人修改（当前版本 2）");
  EXPECT_EQ(refused.body["current"]["name"], "函数与导数");
}

// The revisions run: 1 created, 2 edit, 3 archive, 4 ai_apply, 5 ai_undo, 6 edit, 7 and 8
// restores. Each base passed to step must be the revision current at that moment, so a write
// inserted here shifts all later numbers.
TEST_P(Revisions, EachWriteKeepsTheVersionItReplacesWithWhoWhenAndWhat) {
  const auto id = create("/api/q/questions", question("原题"));
  const auto path = "/api/q/questions/" + id;
  auto step = [&](const std::string& stem, const char* operation, std::int64_t base) {
    auto body = question(stem);
    body["operation"] = operation;
    body["baseRevision"] = base;
    const auto reply = post(path, body);
    EXPECT_EQ(reply.status, 200) << operation << " " << reply.text;
  };
  step("改后", "edit", 1);
  // This write sends no base, so it applies to whatever is current and makes revision 3.
  auto archived = question("改后");
  archived["status"] = "archived";
  archived["operation"] = "archive";
  EXPECT_EQ(post(path, archived).status, 200);
  step("AI 改写", "ai_apply", 3);
  step("改后", "ai_undo", 4);

  auto history = get(path + "/revisions?page=1&pageSize=10").body;
  std::vector<std::string> operations;
  for (const auto& entry : history["items"]) {
    operations.push_back(entry["operation"].get<std::string>());
    EXPECT_EQ(entry["updatedBy"]["id"], history["items"][0]["updatedBy"]["id"]);
  }
  // Newest first: the current version, then the four kept ones.
  EXPECT_EQ(operations,
            (std::vector<std::string>{"ai_undo", "ai_apply", "archive", "edit", "edit"}));
  // The current version and four kept ones; the creation itself is listed as an edit.
  EXPECT_EQ(history["total"], 5);
  EXPECT_EQ(history["items"][0]["revision"], 5);
  EXPECT_EQ(get(path + "/revisions/3").body["status"], "archived");
  EXPECT_EQ(get(path + "/revisions/4").body["title"], doc("AI 改写"));
  // Pages of two hold revisions 5 and 4, then 3 and 2.
  EXPECT_EQ(get(path + "/revisions?page=2&pageSize=2").body["items"][0]["revision"], 3);

  step("再改", "edit", 5);
  EXPECT_EQ(get(path + "/revisions/1").status, 404);  // the fifth one back is no longer kept

  // Restoring writes the content of revision 4 as a new revision 7 rather than turning the counter
  // back.
  const auto restored = post(path + "/revisions/4/restore", json::object());
  ASSERT_EQ(restored.status, 200) << restored.text;
  EXPECT_EQ(restored.body["title"], doc("AI 改写"));
  EXPECT_EQ(restored.body["revision"], 7);
  EXPECT_EQ(get(path + "/revisions").body["items"][0]["operation"], "restore");
  // Two restores from the revision both read: the second finds the question moved on.
  EXPECT_EQ(post(path + "/revisions/3/restore", {{"baseRevision", 7}}).status, 200);
  // Revision 5 is still among the four kept, 7 down to 4, so the refusal comes from the outdated
  // base 7 and not from a missing version.
  const auto late = post(path + "/revisions/5/restore", {{"baseRevision", 7}});
  EXPECT_EQ(late.status, 409);
  EXPECT_EQ(late.body["current"]["revision"], 8);
}

TEST_P(Revisions, ADeletedQuestionComesBackFromTheTrashWithItsIdContentAndHistory) {
  const auto id = create("/api/q/questions", question("将被删除"));
  EXPECT_EQ(post("/api/q/questions/" + id, question("删除前的修改")).status, 200);
  // A bystander: it must stay out of the trash, keep revision 1 and be counted in the final list.
  const auto kept = create("/api/q/questions", question("留下"));
  EXPECT_EQ(post("/api/q/questions/batch-delete", {{"ids", {id}}}).status, 200);

  const auto trash = post("/api/q/questions/deleted/list", {{"page", 1}, {"pageSize", 20}}).body;
  ASSERT_EQ(trash["total"], 1) << trash.dump();
  EXPECT_EQ(trash["items"][0]["id"], id);
  // The trash lists the title as plain text, whereas the question itself returns a document.
  EXPECT_EQ(trash["items"][0]["title"], "删除前的修改");
  EXPECT_EQ(trash["items"][0]["deletedBy"]["name"], "admin");
  // Going back to a version of a deleted question waits for its undelete.
  const auto refused = post("/api/q/questions/" + id + "/revisions/1/restore", json::object());
  EXPECT_EQ(refused.status, 409);
  EXPECT_EQ(refused.body["error"], "该题目已被删除，请先在回收站中恢复");

  const auto back = post("/api/q/questions/" + id + "/undelete", json::object());
  ASSERT_EQ(back.status, 200) << back.text;
  EXPECT_EQ(back.body["id"], id);
  EXPECT_EQ(back.body["title"], doc("删除前的修改"));
  // Created as 1 and edited to 2; deleting and undeleting together raise it by one.
  EXPECT_EQ(back.body["revision"], 3);
  EXPECT_EQ(get("/api/q/questions/" + id + "/revisions/1").body["title"], doc("将被删除"));
  EXPECT_EQ(post("/api/q/questions/deleted/list", json::object()).body["total"], 0);
  // Once back, the question is no longer in the trash, so a second undelete finds nothing.
  EXPECT_EQ(post("/api/q/questions/" + id + "/undelete", json::object()).status, 404);
  EXPECT_EQ(post("/api/q/questions/list", {{"page", 1}, {"pageSize", 10}}).body["total"], 2);
  EXPECT_EQ(get("/api/q/questions/" + kept).body["revision"], 1);
}

TEST_P(Revisions, RefusalsNameTheirCauseAndWriteNothing) {
  const auto id = create("/api/q/questions", question("原题"));
  const auto path = "/api/q/questions/" + id;
  // send is a stored call, so the requests go out one after another in the loop and not while the
  // table is built.
  struct Case {
    const char* what;
    std::function<Reply()> send;
    int status;
  };
  // The body is an ordinary update but for the one key, so a 422 points at that key's value.
  auto with = [&](const char* key, json value) {
    auto body = question("改");
    body[key] = std::move(value);
    return body;
  };
  const std::vector<Case> cases = {
      {"baseRevision 0", [&] { return post(path, with("baseRevision", 0)); }, 422},
      {"baseRevision -1", [&] { return post(path, with("baseRevision", -1)); }, 422},
      {"baseRevision 1.5", [&] { return post(path, with("baseRevision", 1.5)); }, 422},
      {"baseRevision \"1\"", [&] { return post(path, with("baseRevision", "1")); }, 422},
      {"baseRevision true", [&] { return post(path, with("baseRevision", true)); }, 422},
      {"operation of the server", [&] { return post(path, with("operation", "restore")); }, 422},
      {"revision never made", [&] { return get(path + "/revisions/9"); }, 404},
      {"revision not a number", [&] { return get(path + "/revisions/x"); }, 404},
      {"restore of a revision never made",
       [&] { return post(path + "/revisions/9/restore", json::object()); }, 404},
      {"restore from an old base",
       [&] {
         // Base 5 is ahead of the current revision 1: a base has to be equal, so one that is too
         // high is refused like an old one.
         return post(path + "/revisions/1/restore", {{"baseRevision", 5}});
       },
       409},
      {"history of no question", [&] { return get("/api/q/questions/nope/revisions"); }, 404},
      {"undelete of a live question", [&] { return post(path + "/undelete", json::object()); },
       404},
      {"page size 0",
       [&] {
         return post("/api/q/questions/deleted/list", {{"pageSize", 0}});
       },
       422},
  };
  for (const auto& c : cases) {
    const auto reply = c.send();
    EXPECT_EQ(reply.status, c.status) << c.what << " " << reply.text;
    if (reply.status >= 400) {
      EXPECT_FALSE(reply.body.value("error", "").empty()) << c.what;
    }
  }
  // Checked once after all the cases: a refused request that wrote something would leave a higher
  // revision or a second history entry.
  const auto stored = get(path).body;
  EXPECT_EQ(stored["revision"], 1);
  EXPECT_EQ(stored["title"], doc("原题"));
  EXPECT_EQ(get(path + "/revisions").body["total"], 1);
}
