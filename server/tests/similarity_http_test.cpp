// Near-duplicate checks over real HTTP on each store: the variants that must and must not match,
// the index following every write, the bank-wide groups, and the refusals.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>

#include "bank/bank_service.h"
#include "bank_fixtures.h"
#include "similarity/similarity_service.h"
#include "store/pg_backend.h"
#include "store/pg_bank_store.h"
#include "store/pg_database.h"
#include "store/sqlite_backend.h"
#include "store/sqlite_bank_store.h"
#include "store/sqlite_database.h"
#include "test_server.h"

using namespace varnel;
using namespace varnel::testing;

namespace {

// The first text is marked as the answer, whatever it says, so a reordered list also moves the
// answer; such copies must still score 1.0. The labels limit the list to four texts.
json choice(const std::string& stem, const std::vector<std::string>& texts) {
  json q = question(stem, "single_choice");
  q["options"] = json::array();
  const std::string labels = "ABCD";
  for (std::size_t i = 0; i < texts.size(); ++i) {
    q["options"].push_back(
        {{"label", std::string(1, labels[i])}, {"value", doc(texts[i])}, {"isAnswer", i == 0}});
  }
  return q;
}

// Appends the formula to the first paragraph, which relies on question() giving a title whose
// first block has a content array.
json formula_question(const std::string& before, const std::string& latex) {
  json q = question(before);
  q["title"]["content"][0]["content"].push_back(
      {{"type", "mathInline"}, {"attrs", {{"latex", latex}}}});
  return q;
}

const std::vector<std::string> kChoices = {"光反应在叶绿体类囊体薄膜上进行", "暗反应不需要酶的参与",
                                           "光合作用只在白天进行", "产物只有葡萄糖"};
const char* kStem = "下列关于光合作用的叙述，正确的是（  ）";

// Each test gets its own server on the store named by the parameter. The tests that use it write
// through the question API and then ask the similarity check, so a match shows that the write
// reached the index.
class SimilarityHttp : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    VARNEL_SKIP_WITHOUT(GetParam());
    server_ = std::make_unique<TestServer>(GetParam());
  }
  Reply post(const std::string& path, const json& body) {
    return server_->post(path, body, server_->admin_token());
  }
  std::string create(const json& body) {
    auto reply = post("/api/q/questions", body);
    EXPECT_EQ(reply.status, 200) << reply.text;
    return reply.body.value("id", "");
  }
  // The ids the check answers, with their similarity.
  std::map<std::string, double> similar(const json& body) {
    auto reply = post("/api/q/questions/similar", body);
    EXPECT_EQ(reply.status, 200) << reply.text;
    // Keyed by id, which loses the order of the answer; the ordering test reads the reply itself.
    std::map<std::string, double> out;
    for (const auto& item : reply.body["items"]) {
      out[item["id"].get<std::string>()] = item["similarity"].get<double>();
    }
    return out;
  }

  std::unique_ptr<TestServer> server_;
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Stores, SimilarityHttp, kBothBackends, backend_name);

TEST_P(SimilarityHttp, RetypedCopiesMatchAndOtherQuestionsDoNot) {
  const auto original = create(choice(kStem, kChoices));
  const auto sums = create(formula_question("计算：", "\\frac{1}{2}+\\frac{1}{3}"));
  create(choice("下列关于呼吸作用的叙述，错误的是（  ）",
                {"有氧呼吸的场所只有线粒体", "无氧呼吸不产生能量", "呼吸作用只在夜间进行",
                 "产物都有二氧化碳"}));
  struct Case {
    const char* what;
    json body;
    std::string expected;  // empty: neither of the two
    double at_least;
  };
  // Retyped copies must reach 1.0: spaces, widths, punctuation, option order and LaTeX spacing do
  // not count. The last two share a subject or the word 计算 with a stored question, and must match
  // neither.
  const std::vector<Case> cases = {
      {"spacing", choice("下列 关于 光合作用 的 叙述， 正确的是 （ ）", kChoices), original, 1.0},
      {"full-width forms", choice("下列关于光合作用的叙述,正确的是(  )", kChoices), original, 1.0},
      {"reordered options",
       choice(kStem, {"产物只有葡萄糖", "暗反应不需要酶的参与", "光合作用只在白天进行",
                      "光反应在叶绿体类囊体薄膜上进行"}),
       original, 1.0},
      {"changed punctuation", choice("下列关于光合作用的叙述：正确的是？", kChoices), original,
       1.0},
      {"one changed word", choice("下列关于光合作用的叙述，错误的是（  ）", kChoices), original,
       0.85},
      {"formula spacing", formula_question("计算 ", "\\frac{1}{2} + \\frac {1} {3}"), sums, 1.0},
      {"same subject, another question",
       choice("下列关于光合作用的场所，说法错误的是（  ）",
              {"类囊体是光反应的场所", "叶绿体基质含有多种酶", "线粒体也能进行光合作用",
               "蓝藻没有叶绿体"}),
       "", 0},
      {"计算 with another formula", formula_question("计算：", "\\sqrt{16}-2^{3}"), "", 0},
  };
  for (const auto& c : cases) {
    const auto found = similar(c.body);
    if (c.expected.empty()) {
      EXPECT_EQ(found.count(original) + found.count(sums), 0u) << c.what;
      continue;
    }
    ASSERT_EQ(found.count(c.expected), 1u) << c.what;
    EXPECT_GE(found.at(c.expected), c.at_least) << c.what;
    // A changed word must also stay clear of a full match: 正确 became 错误, so the score has to be at
    // least 0.85 and below 0.97.
    if (c.at_least < 1.0) {
      EXPECT_LT(found.at(c.expected), 0.97) << c.what;
    }
  }
}

// A request with an id compares the stored question and leaves that question out; one with a title
// and options is compared as a draft, so a stored original can match it.
TEST_P(SimilarityHttp, TheIndexFollowsEveryWriteAndLeavesOutTheQuestionItself) {
  const auto first = create(choice(kStem, kChoices));
  const auto copy = create(choice("下列关于光合作用的叙述，正确的是", kChoices));
  EXPECT_EQ(similar({{"id", first}}).count(first), 0u);
  EXPECT_EQ(similar({{"id", first}}).count(copy), 1u);

  // Archived questions are left out unless asked for.
  json archived = choice(kStem, kChoices);
  archived["status"] = "archived";
  const auto shelved = create(archived);
  EXPECT_EQ(similar({{"id", first}}).count(shelved), 0u);
  EXPECT_EQ(similar({{"id", first}, {"includeArchived", true}}).count(shelved), 1u);

  // An edit that makes the copy another question takes it out; deleting the first empties it.
  auto edited = post("/api/q/questions/" + copy,
                     question("一辆汽车以每小时六十千米的速度行驶三小时，共行驶多少千米？"));
  ASSERT_EQ(edited.status, 200) << edited.text;
  EXPECT_EQ(similar({{"id", first}}).count(copy), 0u);
  ASSERT_EQ(server_->del("/api/q/questions/" + first, server_->admin_token()).status, 200);
  // The id of the deleted question answers 404 from now on, so this check has to send the content
  // instead.
  EXPECT_EQ(similar(choice(kStem, kChoices)).count(first), 0u);
  EXPECT_EQ(post("/api/q/questions/similar", {{"id", first}}).status, 404);

  // A paper import writes many at once.
  json import = {
      {"title", "期中卷"},
      {"sections", json::array({{{"title", "一、选择题"},
                                 {"questions", json::array({choice(kStem, kChoices)})}}})}};
  ASSERT_EQ(post("/api/q/papers/import", import).status, 200);
  // The imported question is the only one left to match: the first is deleted, the copy was edited
  // into another question and the shelved one is archived.
  EXPECT_EQ(similar(choice(kStem, kChoices)).size(), 1u);
}

// The stems move away step by step: ids[0] is the same, ids[1] swaps 正确 for 错误, and ids[2] swaps
// 叙述 for 说法 as well. The default threshold has to admit all three, or the count of 3 fails.
TEST_P(SimilarityHttp, LimitThresholdAndOrderShapeTheAnswer) {
  std::vector<std::string> ids;
  ids.push_back(create(choice(kStem, kChoices)));
  ids.push_back(create(choice("下列关于光合作用的叙述，错误的是（  ）", kChoices)));
  ids.push_back(create(choice("下列关于光合作用的说法，错误的是（  ）", kChoices)));
  auto reply = post("/api/q/questions/similar", choice(kStem, kChoices));
  ASSERT_EQ(reply.status, 200);
  ASSERT_EQ(reply.body["items"].size(), 3u);
  EXPECT_EQ(reply.body["items"][0]["id"], ids[0]);
  EXPECT_EQ(reply.body["items"][0]["similarity"], 1.0);
  // The answer gives the title as plain text, with the two spaces between the brackets folded into
  // one.
  EXPECT_EQ(reply.body["items"][0]["title"], "下列关于光合作用的叙述，正确的是（ ）");
  EXPECT_GE(reply.body["items"][1]["similarity"].get<double>(),
            reply.body["items"][2]["similarity"].get<double>());
  json limited = choice(kStem, kChoices);
  limited["limit"] = 1;
  EXPECT_EQ(similar(limited).size(), 1u);
  json strict = choice(kStem, kChoices);
  strict["threshold"] = 0.99;
  EXPECT_EQ(similar(strict).size(), 1u);
}

TEST_P(SimilarityHttp, ABadRequestGetsA422InChineseAndAShortQuestionAnEmptyAnswer) {
  create(question("计算：2+3"));
  create(question("计算：2+4"));
  // The bodies lack a title or id, give a threshold outside 0 to 1 or one that is not a number, or
  // ask for too many items. The similarity check may leave out its threshold, but the group report
  // must be given one.
  const std::vector<std::pair<std::string, json>> refused = {
      {"/api/q/questions/similar", json::object()},
      {"/api/q/questions/similar", {{"title", doc("下列说法正确的是")}, {"threshold", 1.5}}},
      {"/api/q/questions/similar", {{"title", doc("下列说法正确的是")}, {"threshold", -0.1}}},
      {"/api/q/questions/similar", {{"title", doc("下列说法正确的是")}, {"threshold", "高"}}},
      {"/api/q/questions/similar", {{"title", doc("下列说法正确的是")}, {"limit", 101}}},
      {"/api/q/questions/similar", {{"threshold", 0.9}}},
      {"/api/q/questions/duplicate-groups", json::object()},
      {"/api/q/questions/duplicate-groups", {{"threshold", 2}}},
      {"/api/q/questions/duplicate-groups", {{"threshold", 0.9}, {"pageSize", 500}}},
  };
  for (const auto& [path, body] : refused) {
    auto reply = post(path, body);
    EXPECT_EQ(reply.status, 422) << path << " " << body.dump();
    EXPECT_TRUE(reply.body.is_object() && reply.body["error"].is_string()) << reply.text;
  }
  // Sends an empty body instead of JSON; find returning 0 means that the message starts with this
  // text.
  auto blank = server_->post_text("/api/q/questions/similar", "", server_->admin_token());
  EXPECT_EQ(blank.status, 422) << blank.text;
  EXPECT_EQ(blank.body["error"].get<std::string>().find("请求体不能为空"), 0u);
  // "计算2" and a short formula: fewer than four characters once normalised.
  EXPECT_TRUE(similar({{"title", doc("计算：2")}, {"threshold", 0}}).empty());
  EXPECT_EQ(server_->post("/api/q/questions/similar", {{"title", doc("计算：2+3")}}).status, 401);
}

// Expected at 0.85: a1, a2 and a3 form one group, b1 and b2 another, and the last question belongs
// to none.
TEST_P(SimilarityHttp, DuplicateGroupsGatherCopiesByCategoryAndPage) {
  auto category = [&](const std::string& name) {
    auto reply = post("/api/q/categories", {{"name", name}});
    EXPECT_EQ(reply.status, 200) << reply.text;
    return reply.body["id"].get<std::string>();
  };
  const auto biology = category("生物");
  const auto physics = category("物理");
  auto in = [](json q, const std::string& category_id) {
    q["categoryId"] = category_id;
    return q;
  };
  const auto a1 = create(in(choice(kStem, kChoices), biology));
  const auto a2 = create(in(choice("下列关于光合作用的叙述,正确的是( )", kChoices), biology));
  const auto a3 = create(in(choice("下列关于光合作用的叙述，错误的是（  ）", kChoices), biology));
  const auto b1 =
      create(in(question("一辆汽车以每小时六十千米的速度行驶三小时，共行驶多少千米？"), physics));
  // Differs from b1 by one added character, 了, and by the missing question mark, which does not
  // count.
  const auto b2 =
      create(in(question("一辆汽车以每小时六十千米的速度行驶了三小时，共行驶多少千米"), physics));
  create(in(question("简述牛顿第一定律的内容及其适用条件。"), physics));

  // Groups come back as sets, so the order inside a group is not checked while the order of the
  // groups is. The fixed bound 0.85 suits every call, as each asks for 0.85 or 0.99.
  auto groups = [&](const json& body) {
    auto reply = post("/api/q/questions/duplicate-groups", body);
    EXPECT_EQ(reply.status, 200) << reply.text;
    std::vector<std::set<std::string>> out;
    for (const auto& group : reply.body["items"]) {
      std::set<std::string> ids;
      for (const auto& q : group["questions"]) {
        EXPECT_GE(q["similarity"].get<double>(), 0.85);
        EXPECT_FALSE(q["title"].get<std::string>().empty());
        ids.insert(q["id"].get<std::string>());
      }
      out.push_back(ids);
    }
    EXPECT_EQ(reply.body["total"].get<std::size_t>() >= out.size(), true);
    return out;
  };
  const auto all = groups({{"threshold", 0.85}, {"page", 1}, {"pageSize", 20}});
  ASSERT_EQ(all.size(), 2u);
  // The closest copies come first: the retyped stem (1.0) before the retyped trip (about 0.96).
  EXPECT_EQ(all[0], (std::set<std::string>{a1, a2, a3}));
  EXPECT_EQ(all[1], (std::set<std::string>{b1, b2}));
  // At 0.99 the changed word puts a3 out of the group, so a1 and a2 remain.
  EXPECT_EQ(groups({{"threshold", 0.99}})[0], (std::set<std::string>{a1, a2}));
  EXPECT_EQ(groups({{"threshold", 0.85}, {"categoryId", physics}}),
            (std::vector<std::set<std::string>>{{b1, b2}}));
  auto second_page = post("/api/q/questions/duplicate-groups",
                          {{"threshold", 0.85}, {"page", 2}, {"pageSize", 1}});
  EXPECT_EQ(second_page.body["total"], 2);
  ASSERT_EQ(second_page.body["items"].size(), 1u);
  // The trip pair has two questions and the group before it three, so the size tells that page 2
  // really moved on.
  EXPECT_EQ(second_page.body["items"][0]["questions"].size(), 2u);
}

// A report over more questions than it makes at once runs in the background: 202 with its
// progress, then the result, kept until the bank changes.
TEST_P(SimilarityHttp, ALargeReportAnswers202AndThenItsResultUntilTheBankChanges) {
  // These locals are destroyed in reverse order: the service goes first, then the store, then the
  // database they use, and the temporary directory last. Moving a declaration could leave the
  // service with a database that is gone.
  TempDir dir;
  std::unique_ptr<store::Database> sqlite;
  std::unique_ptr<TestPgDatabase> pg_test;
  std::unique_ptr<store::PgDatabase> pg;
  std::unique_ptr<store::BankStore> store;
  std::unique_ptr<similarity::SimilarityService> service;
  // A limit of 2 against the three questions stored below, which sends the report to the
  // background.
  const similarity::SimilarityOptions options{2};
  if (GetParam() == Backend::sqlite) {
    sqlite = std::make_unique<store::Database>((dir.path() / "bank.db").string(), 3);
    store = std::make_unique<store::SqliteBankStore>(*sqlite);
    // The service gets its own backend and a callback that reads the bank's generation, which a
    // write moves. The callback holds a bare pointer, valid because the database outlives the
    // service.
    service = std::make_unique<similarity::SimilarityService>(
        std::make_unique<store::SqliteBackend>(*sqlite),
        [db = sqlite.get()] { return db->bank_generation(); }, options);
  } else {
    pg_test = std::make_unique<TestPgDatabase>();
    pg = std::make_unique<store::PgDatabase>(pg_test->url(), 3);
    store = std::make_unique<store::PgBankStore>(*pg);
    service = std::make_unique<similarity::SimilarityService>(
        std::make_unique<store::PgBackend>(*pg),
        [db = pg.get()] {
          return static_cast<std::uint64_t>(
              db->connection()->exec("SELECT generation FROM bank_version").integer(0, 0));
        },
        options);
  }
  // Writes go to the store and not through the service, so the changed generation is what can tell
  // the service that a kept report is out of date.
  bank::BankService bank(*store);
  // The second stem is the first one retyped; the third question shares the options but not the
  // stem, which keeps it below 0.9. That makes one group.
  for (const auto& stem : {std::string(kStem), std::string("下列关于光合作用的叙述,正确的是"),
                           std::string("简述牛顿第一定律的内容及其适用条件。")}) {
    ASSERT_TRUE(bank.create_question(choice(stem, kChoices)).ok());
  }
  const json request = {{"threshold", 0.9}};
  auto first = service->duplicate_groups(request);
  ASSERT_TRUE(first.ok());
  ASSERT_EQ(first->status, 202);
  EXPECT_EQ(first->body["status"], "running");
  // Asks up to 2000 times with a 10 ms pause, so it gives up after 20 seconds or more. It then
  // records the failure and returns a null json, so that the check of total fails as well.
  auto until_done = [&] {
    for (int attempt = 0; attempt < 2000; ++attempt) {
      auto answer = service->duplicate_groups(request);
      EXPECT_TRUE(answer.ok());
      if (answer->status == 200) return answer->body;
      EXPECT_EQ(answer->status, 202);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "the report never finished";
    return json();
  };
  EXPECT_EQ(until_done()["total"], 1);
  // Kept: the same request answers at once.
  EXPECT_EQ(service->duplicate_groups(request)->status, 200);
  // A write moves the bank's version: the report is made again and sees the new copy.
  ASSERT_TRUE(bank.create_question(choice("简述牛顿第一定律的内容及其适用条件", kChoices)).ok());
  // The kept result must not be served for the changed bank: 202 again, although the same request
  // has just answered 200.
  EXPECT_EQ(service->duplicate_groups(request)->status, 202);
  // The new question retypes the third stem without its full stop and pairs with it, making a
  // second group.
  EXPECT_EQ(until_done()["total"], 2);
}
