// The stored size of a question is capped by a setting, for every write that stores questions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "app/settings.h"
#include "bank_fixtures.h"
#include "test_server.h"

using namespace varnel::testing;

namespace {

// Small enough for short test texts to exceed. The refusal message checked below spells out 4096,
// so the two have to change together.
constexpr std::size_t kLimit = 4096;

// A question with its stored size spread over every part that counts towards the limit.
json question_with_parts(const std::string& part) {
  // `part` lands in six places: answer, analysis, option, sub-question stem, nested stem and
  // nested analysis. With 700 bytes that makes 4200, above the limit of 4096 although no single
  // part comes near it.
  json q = question("综合题", "composite");
  q["answer"] = doc(part);
  q["analysis"] = doc(part);
  q["options"] = json::array({{{"label", "A"}, {"value", doc(part)}, {"isAnswer", true}}});
  json nested = question(part);
  nested["analysis"] = doc(part);
  json sub = question(part);
  sub["subQuestions"] = json::array({nested});
  q["subQuestions"] = json::array({sub});
  return q;
}

}  // namespace

TEST(QuestionSize, EveryWriteThatStoresAQuestionRefusesOneAboveTheLimit) {
  TestServer server([](varnel::app::Settings& s) { s.max_question_bytes = kLimit; });
  const auto& token = server.admin_token();
  // The text alone fills the limit, so whatever is stored around it takes the question over.
  const std::string big(kLimit, 'x');
  // Where the bulk sits: each part alone, or many small parts that add up.
  const std::vector<std::pair<std::string, std::function<void(json&)>>> oversized = {
      {"stem", [&](json& q) { q["title"] = doc(big); }},
      {"answer", [&](json& q) { q["answer"] = doc(big); }},
      {"explanation", [&](json& q) { q["analysis"] = doc(big); }},
      {"option", [&](json& q) { q["options"][0]["value"] = doc(big); }},
      {"sub-question stem", [&](json& q) { q["subQuestions"][0]["title"] = doc(big); }},
      {"nested explanation",
       [&](json& q) { q["subQuestions"][0]["subQuestions"][0]["analysis"] = doc(big); }},
      {"many small parts", [&](json& q) { q = question_with_parts(std::string(700, 'y')); }},
  };
  // Has every part the cases reach into, such as the first option and the question nested two
  // levels down, so each can be replaced in place. It also shows that the same shape is accepted
  // when its parts are short.
  const json small = question_with_parts("小");
  auto created = server.post("/api/q/questions", small, token);
  ASSERT_EQ(created.status, 200) << created.text;
  const std::string id = created.body["id"];
  const auto papers_before = server.get("/api/q/papers", token).body.size();

  for (const auto& [place, grow] : oversized) {
    // Starts from a fresh copy, so the oversized parts of one case do not carry over into the
    // next.
    json q = small;
    grow(q);
    const std::string& where = place;  // a lambda cannot capture a structured binding in clang 14
    // Expects status 422 and a message that states the limit. For an import the message must also
    // say which question was too large; the other two writes pass an empty path.
    auto expect_refused = [&](const Reply& reply, const std::string& operation,
                              const std::string& path) {
      EXPECT_EQ(reply.status, 422) << where << " " << operation;
      const auto error = reply.body["error"].get<std::string>();
      EXPECT_NE(error.find(path + "题目内容过大"), std::string::npos) << error;
      EXPECT_NE(error.find("上限 4096 字节"), std::string::npos) << error;
    };
    expect_refused(server.post("/api/q/questions", q, token), "create", "");
    expect_refused(server.post("/api/q/questions/" + id, q, token), "update", "");
    // The question that fits comes first and the oversized one second, hence index 1 in the
    // expected path. The import has to be refused as a whole, including the question that fits.
    const json import = {
        {"title", "超限试卷"},
        {"sections", json::array({{{"title", "一"}, {"questions", json::array({small, q})}}})}};
    expect_refused(server.post("/api/q/papers/import", import, token), "import",
                   "sections.0.questions.1: ");
  }
  // Nothing of the refused writes was stored.
  EXPECT_EQ(server.get("/api/q/questions/" + id, token).body["title"], small["title"]);
  EXPECT_EQ(server.get("/api/q/papers", token).body.size(), papers_before);
  auto listed = server.post("/api/q/questions/list", {{"pageSize", 100}}, token);
  // The one question is the one created at the start. Any create or import stored from the seven
  // cases would raise this number.
  EXPECT_EQ(listed.body["total"], 1);

  // Just under the limit is stored.
  json fits = question("题");
  // Leaves 400 bytes for the stem and the structure around the text, which is 3696 characters
  // long.
  fits["answer"] = doc(std::string(kLimit - 400, 'z'));
  EXPECT_EQ(server.post("/api/q/questions/" + id, fits, token).status, 200);
}

TEST(QuestionSize, TheLimitComesFromTheFlagOrTheEnvironment) {
  struct Case {
    std::vector<std::string> args;
    const char* env;  // VARNEL_MAX_QUESTION_BYTES, or null
    std::size_t expected;
    bool valid;
  };
  // With neither flag nor variable the limit is 2 << 20, that is 2097152 bytes. Zero, a number
  // with a unit and plain words are errors, and a bad value in the variable is reported just like
  // one in the flag.
  const Case cases[] = {
      {{}, nullptr, std::size_t{2} << 20, true},
      {{"--max-question-bytes", "65536"}, nullptr, 65536, true},
      {{"--max-question-bytes=8192"}, "65536", 8192, true},  // the flag wins
      {{}, "100000", 100000, true},
      {{"--max-question-bytes", "0"}, nullptr, 0, false},
      {{"--max-question-bytes", "2MB"}, nullptr, 0, false},
      {{}, "lots", 0, false},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"varnel-server"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    argv.reserve(args.size());
    // The pointers lead into the strings of `args`, which must not be changed or moved until
    // parsing is done.
    for (auto& arg : args) argv.push_back(arg.data());
    if (c.env != nullptr) setenv("VARNEL_MAX_QUESTION_BYTES", c.env, 1);
    const auto parsed = varnel::app::parse_settings(static_cast<int>(argv.size()), argv.data(), 1);
    // Cleared straight after parsing, so that the next case starts without the variable.
    unsetenv("VARNEL_MAX_QUESTION_BYTES");
    const std::string label =
        (c.env != nullptr ? c.env : "-") + std::string(" ") + (c.args.empty() ? "" : c.args.back());
    EXPECT_EQ(parsed.error.empty(), c.valid) << label << ": " << parsed.error;
    // For the refused cases `expected` is just a filler, so the parsed value is not looked at.
    if (c.valid) {
      EXPECT_EQ(parsed.settings.max_question_bytes, c.expected) << label;
    }
  }
  EXPECT_NE(varnel::app::settings_help().find("--max-question-bytes"), std::string::npos);
}
