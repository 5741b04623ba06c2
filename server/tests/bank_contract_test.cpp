// The bank contract and the list request reader, without HTTP.
#include <gtest/gtest.h>

#include "bank/content_text.h"
#include "bank/contract.h"
#include "bank/list_request.h"
#include "bank_fixtures.h"
#include "store/sqlite_question_query.h"

using namespace varnel;
using namespace varnel::testing;
using nlohmann::json;

// Breaks a valid body in several places at once and compares the whole list, so every fault must
// be reported in one pass and the order counts. That order is the contract's, not the order of the
// edits here: the missing analysis comes second although it is removed last.
TEST(QuestionContract, ReportsEveryBrokenFieldByItsPath) {
  json body = question("题干");
  body["title"] = json::array();
  body["difficulty"] = "impossible";
  body["options"] = json::array({{{"label", "A"}, {"value", nullptr}}});
  body["tags"] = json::array({{{"kind", "knowledge"}, {"value", ""}}});
  // This sub-question yields three issues: a null title, and the answer and analysis keys it
  // lacks. Their paths carry the zero-based index, as in subQuestions.0.answer.
  body["subQuestions"] = json::array({{{"type", "short_answer"}, {"title", nullptr}}});
  // Erasing differs from null: the builder's null analysis is accepted, while a missing key is an
  // issue.
  body.erase("analysis");
  const auto issues = bank::question_write_issues(body);
  std::vector<std::string> paths;
  paths.reserve(issues.size());
  for (const auto& issue : issues) paths.push_back(issue.path + ": " + issue.message);
  const std::vector<std::string> expected = {
      "title: 非法 JSONContent",
      "analysis: 必填（可为 null）",
      "difficulty: 难度无效",
      "options.0.value: 非法 JSONContent",
      "tags.0.value: 标签值至少 1 个字符",
      "subQuestions.0.title: 非法 JSONContent",
      "subQuestions.0.answer: 必填（可为 null）",
      "subQuestions.0.analysis: 必填（可为 null）",
  };
  EXPECT_EQ(paths, expected);
  // The untouched builder output has no issues, so the list above comes from the edits alone.
  EXPECT_TRUE(bank::question_write_issues(question("ok")).empty());
}

TEST(QuestionContract, RefusesAStemWithoutTextFormulaOrPicture) {
  // Wraps one inline node in a document and a paragraph, so that the cases using it differ only in
  // that node.
  const auto node = [](json inline_node) {
    return json{{"type", "doc"},
                {"content", {{{"type", "paragraph"}, {"content", {std::move(inline_node)}}}}}};
  };
  const struct {
    const char* name;
    json stem;
    bool refused;
  } cases[] = {
      {"empty document", {{"type", "doc"}}, true},
      {"empty paragraph", {{"type", "doc"}, {"content", {{{"type", "paragraph"}}}}}, true},
      {"blanks only", doc(" \t "), true},
      {"a hard break only", node({{"type", "hardBreak"}}), true},
      {"text", doc("题干"), false},
      {"a formula only", node({{"type", "mathInline"}, {"attrs", {{"latex", "x^2"}}}}), false},
      {"a picture only", node({{"type", "image"}, {"attrs", {{"src", "/api/media/a.png"}}}}),
       false},
  };
  for (const auto& c : cases) {
    json body = question("x");
    body["title"] = c.stem;
    auto written = bank::read_question_write(body, {});
    EXPECT_EQ(!written.ok(), c.refused) << c.name;
    // The error is read only when there is one; a case that was wrongly accepted has already been
    // reported by the line above.
    if (c.refused && !written.ok()) {
      EXPECT_EQ(written.error().kind, ErrorKind::invalid) << c.name;
      EXPECT_EQ(written.error().message, "title: 题干不能为空") << c.name;
    }
  }
  // A composite's sub-questions keep their own stems optional.
  json composite = question("材料", "composite");
  // A blank stem that would be refused at the top level passes here, because the rule looks at the
  // composite's own title.
  composite["subQuestions"] = json::array({question("")});
  EXPECT_TRUE(bank::question_write_issues(composite).empty());
}

// The first sub-question sends its explanation as content, the second as analysis. Storage keeps
// analysis alone, and reading fills in both keys, so neither kind of client loses the text.
TEST(QuestionContract, SubQuestionExplanationFromEitherKeyIsStoredOnceAndReadUnderBoth) {
  json from_editor = question("综合", "composite");
  from_editor["content"] = nullptr;  // the editor's top-level key is ignored
  from_editor["subQuestions"] = json::array({{{"type", "short_answer"},
                                              {"title", doc("小题")},
                                              {"answer", nullptr},
                                              {"content", doc("解析甲")}},
                                             {{"type", "short_answer"},
                                              {"title", doc("小题二")},
                                              {"answer", nullptr},
                                              {"analysis", doc("解析乙")}}});
  auto data = bank::read_question_write(from_editor, {});
  ASSERT_TRUE(data.ok()) << data.error().message;
  // The sub-questions are held as serialised JSON text, so they are parsed before they can be
  // inspected.
  const auto stored = json::parse(*data->sub_questions);
  EXPECT_EQ(stored[0]["analysis"], doc("解析甲"));
  EXPECT_FALSE(stored[0].contains("content"));
  // The request gave no id, so this one was generated on the way in.
  EXPECT_EQ(stored[0]["id"].get<std::string>().size(), 24u);
  // The call changes its argument, so it works on a copy of the stored form.
  auto read = stored;
  bank::expose_sub_question_explanations(read);
  EXPECT_EQ(read[0]["content"], doc("解析甲"));
  EXPECT_EQ(read[1]["content"], doc("解析乙"));
  EXPECT_EQ(read[1]["analysis"], doc("解析乙"));
  // The search text joins the composite's stem and the sub-question stems with spaces. The
  // explanations 解析甲 and 解析乙 are not part of it.
  EXPECT_EQ(data->search_text, "综合 小题 小题二");
}

TEST(ContentText, FollowsTheClientsPlainTextRules) {
  const json bold_then_plain = {
      {"type", "doc"},
      {"content",
       {{{"type", "paragraph"},
         {"content",
          {{{"type", "text"}, {"text", "粗体"}, {"marks", {{{"type", "bold"}}}}},
           {{"type", "text"}, {"text", "普通"}}}}}}}};
  EXPECT_EQ(bank::content_to_plain_text(bold_then_plain), "粗体 普通");  // runs are spaced
  // Takes the paragraph node out of each built document to place two in one; the expected text
  // joins them with a single space, as it does for runs.
  const json two_paragraphs = {{"type", "doc"},
                               {"content", {doc("a")["content"][0], doc("b")["content"][0]}}};
  EXPECT_EQ(bank::content_to_plain_text(two_paragraphs), "a b");
  const json formula = {{"type", "doc"},
                        {"content", {{{"type", "math"}, {"attrs", {{"latex", "x"}}}}}}};
  // A formula gives no plain text and yet is not blank, so blankness must not be judged by an
  // empty plain text.
  EXPECT_EQ(bank::content_to_plain_text(formula), "");
  EXPECT_FALSE(bank::is_blank_content(formula));
  EXPECT_TRUE(bank::is_blank_content({{"type", "doc"}, {"content", {{{"type", "paragraph"}}}}}));
  EXPECT_TRUE(bank::is_blank_content(nullptr));
}

// Type and categoryId are sent as comma-joined strings and status as an array; both forms end up
// as lists. Blanks around a comma are dropped, so "single_choice, multiple_choice" gives two clean
// names.
TEST(ListRequest, ReadsCommaJoinedFiltersTagsFlagsAndSort) {
  auto query = bank::read_list_request({{"page", 2},
                                        {"pageSize", 20},
                                        {"filters",
                                         {{"type", "single_choice, multiple_choice"},
                                          {"categoryId", "abc,null"},
                                          {"status", json::array({"draft", "archived"})},
                                          {"tags", json::array({"函数", "导数, 极限"})},
                                          {"search", " 函数  求导 "},
                                          {"hasAnalysis", true},
                                          {"hasOptions", false}}},
                                        {"sort", {{"field", "updatedAt"}, {"order", "desc"}}}});
  ASSERT_TRUE(query.ok()) << query.error().message;
  EXPECT_EQ(query->page, 2);
  EXPECT_EQ(query->types, (std::vector<std::string>{"single_choice", "multiple_choice"}));
  EXPECT_EQ(query->category_ids, (std::vector<std::string>{"abc"}));
  // The word null inside categoryId is no id: "abc,null" becomes the one id abc plus this flag.
  EXPECT_TRUE(query->uncategorised);
  EXPECT_EQ(query->statuses, (std::vector<std::string>{"draft", "archived"}));
  EXPECT_EQ(query->tags,
            (std::vector<std::string>{"函数", "导数, 极限"}));  // tag values are not split
  // Search text is split at runs of blanks, and the outer blanks yield no empty term.
  EXPECT_EQ(query->search_terms, (std::vector<std::string>{"函数", "求导"}));
  EXPECT_EQ(query->has_analysis, true);
  EXPECT_EQ(query->has_options, false);
  // The flags have three states: a flag that was not sent stays empty, which differs from
  // hasOptions sent as false.
  EXPECT_FALSE(query->has_tags.has_value());
  EXPECT_EQ(query->sort, store::SortField::updated_at);
  EXPECT_TRUE(query->descending);

  auto defaults = bank::read_list_request(json::object());
  ASSERT_TRUE(defaults.ok());
  EXPECT_EQ(defaults->page_size, 10);
}

// Each body breaks one rule, such as a page below 1, a fractional page or an unknown sort field,
// and must be refused instead of being corrected silently.
TEST(ListRequest, RefusesBadPagingSortAndFilterTypes) {
  const json bad[] = {
      {{"page", 0}},
      {{"pageSize", 501}},
      {{"page", 1.5}},
      {{"sort", {{"field", "title; DROP TABLE questions"}, {"order", "asc"}}}},
      {{"sort", {{"field", "type"}, {"order", "up"}}}},
      {{"filters", {{"type", 3}}}},
      {{"filters", {{"hasTags", "yes"}}}},
  };
  for (const auto& body : bad) {
    auto query = bank::read_list_request(body);
    ASSERT_FALSE(query.ok()) << body.dump();
    EXPECT_EQ(query.error().kind, ErrorKind::invalid);
  }
  // A body that is not an object at all is a bad_request, unlike a wrong value inside an object,
  // which is invalid.
  EXPECT_EQ(bank::read_list_request(json::array()).error().kind, ErrorKind::bad_request);
}

// Builds the SQL without running it, and checks that request values travel as parameters and never
// as part of the statement.
TEST(QuestionQuerySql, BindsEveryValueAndSendsEverySearchWordToTheIndex) {
  store::QuestionQuery query;
  query.category_ids = {"c1"};
  query.search_terms = {"函", "导数的定义", "5%", "a\"b"};
  query.types = {"x' OR 1=1 --"};
  // The request names c1, but the filter uses the subtree passed in here, so the first parameter
  // lists both c1 and its descendant.
  const auto sql = store::build_question_query(query, {.category_subtree = {"c1", "c\"2"}});
  EXPECT_EQ(sql.page_sql.find("OR 1=1"), std::string::npos);
  // Even the one-character word 函 and the 5% with its wildcard sign go to the index, not to a LIKE
  // scan.
  EXPECT_EQ(sql.page_sql.find("LIKE"), std::string::npos);
  EXPECT_NE(sql.page_sql.find("question_search MATCH ?"), std::string::npos);
  // No status was asked for, so archived questions are left out by default.
  EXPECT_NE(sql.page_sql.find("q.status <> 'archived'"), std::string::npos);
  // All category ids share one JSON array parameter. Each search word is quoted and the words are
  // joined with AND; a quote inside a word is doubled, so a"b becomes "a""b".
  const std::vector<std::string> params = {R"(["c1","c\"2"])", "x' OR 1=1 --",
                                           R"("函" AND "导数的定义" AND "5%" AND "a""b")"};
  EXPECT_EQ(sql.params, params);
}
