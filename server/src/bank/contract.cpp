/*
 * Turns request JSON and query values into the typed values the bank code works with, or into an
 * error that names the wrong fields by path. A body reader refuses the wrong kind of JSON, lets
 * small field helpers append to one issue list, and returns its value only when that list is
 * empty. The helpers hand back a placeholder after a failure, so the list has to be checked before
 * the value is used. check_question serves single writes and imports alike: it calls itself for
 * sub-questions and produces both the stored JSON text and the search text.
 */
#include "bank/contract.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "bank/content_text.h"
#include "core/random.h"

namespace varnel::bank {

namespace {

// These lists are the whole accepted vocabulary. one_of compares exactly, case included, so "Easy"
// is not a difficulty.
constexpr std::array<std::string_view, 5> kTypes = {"single_choice", "multiple_choice", "composite",
                                                    "short_answer", "fill_in_the_blank"};
constexpr std::array<std::string_view, 3> kDifficulties = {"easy", "medium", "hard"};
constexpr std::array<std::string_view, 3> kStatuses = {"active", "draft", "archived"};
constexpr std::array<std::string_view, 4> kTagKinds = {"knowledge", "source", "year", "exam"};
// Counts levels below the top question, which is depth 0. Sub-questions nested four deep are
// accepted; a question at depth 4 that has a `subQuestions` array, even an empty one, is refused.
// The limit also bounds the recursion of check_question.
constexpr int kMaxDepth = 4;
constexpr std::size_t kMaxSubQuestionIdLength = 64;

const json kNull;  // stands in for an absent key, so readers can hold references

template <std::size_t N>
bool one_of(const std::array<std::string_view, N>& values, const std::string& value) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

// The value under `key`, or null when the key is absent.
const json& member(const json& object, const char* key) {
  // find also gives end() for a value that is not an object, so such a value reads as having no
  // keys. The returned reference points into `object` or at kNull, so it must not outlive the
  // document it came from.
  const auto found = object.find(key);
  return found == object.end() ? kNull : *found;
}

// get_ref throws when the value is not a string, so callers test is_string() first. The result
// refers to the string inside the JSON; nothing is copied.
const std::string& text_of(const json& value) { return value.get_ref<const std::string&>(); }

std::string join_path(const std::string& base, const std::string& key) {
  return base.empty() ? key : base + "." + key;
}

// Puts all issues into one message, such as "title: 题干不能为空；status: 状态无效". An issue with an empty
// path concerns the whole body and shows its message alone.
Error invalid(const std::vector<Issue>& issues) {
  std::string text;
  for (const auto& issue : issues) {
    if (!text.empty()) text += "；";
    text += issue.path.empty() ? issue.message : issue.path + ": " + issue.message;
  }
  return make_error(ErrorKind::invalid, text);
}

Error not_an_object() { return make_error(ErrorKind::bad_request, "请求体必须是 JSON 对象"); }

// "2 MB（2097152 字节）", or the bytes alone when the limit is not a whole number of megabytes.
std::string describe_limit(std::size_t bytes) {
  constexpr std::size_t kMegabyte = std::size_t{1} << 20;
  std::string exact = std::to_string(bytes) + " 字节";
  if (bytes % kMegabyte != 0) return exact;
  return std::to_string(bytes / kMegabyte) + " MB（" + exact + "）";
}

// Counts bytes of the stored JSON text, not characters: keys and punctuation count, and a common
// Chinese character takes three. The sub-question text already contains its nested levels, so one
// sum covers the whole tree. Tags and search text are left out.
std::size_t stored_size(const store::QuestionData& q) {
  auto size_of = [](const std::optional<std::string>& text) { return text ? text->size() : 0; };
  return q.title.size() + size_of(q.answer) + size_of(q.analysis) + size_of(q.options) +
         size_of(q.sub_questions);
}

std::optional<Issue> size_issue(const store::QuestionData& q, const std::string& path,
                                const BankLimits& limits) {
  const std::size_t size = stored_size(q);
  if (size <= limits.max_question_bytes) return std::nullopt;
  return Issue{path, "题目内容过大：题干、选项、答案、解析和小题合计 " + std::to_string(size) +
                         " 字节，超过上限 " + describe_limit(limits.max_question_bytes)};
}

// JSON null becomes no value instead of the text "null"; stored_sub_question turns it back into
// null when it writes its object.
std::optional<std::string> dumped(const json& value) {
  if (value.is_null()) return std::nullopt;
  return value.dump();
}

// An import is more lenient in two places: `answer` and `analysis` may be absent, and an option's
// `value` may be null or missing. A write has to send the keys, though null is accepted for them.
enum class Rule { write, import };

// Checks one question's options; answers their stored JSON text (nullopt for none).
std::optional<std::string> check_options(const json& options, const std::string& path, Rule rule,
                                         std::vector<Issue>& issues, bool& has_options) {
  has_options = false;
  if (options.is_null()) return std::nullopt;
  if (!options.is_array()) {
    issues.push_back({path, "必须是数组或 null"});
    return std::nullopt;
  }
  // The text is rebuilt from three known keys, so anything else an option carries is dropped, and
  // a missing isAnswer is written as false. An empty array gives "[]" with has_options still
  // false, which keeps it distinct from null, where no text is stored at all.
  std::string stored = "[";
  for (std::size_t i = 0; i < options.size(); ++i) {
    const json& option = options[i];
    const std::string at = join_path(path, std::to_string(i));
    if (!option.is_object()) {
      issues.push_back({at, "必须是对象"});
      continue;
    }
    const json& label = member(option, "label");
    if (!label.is_string()) issues.push_back({join_path(at, "label"), "必须是字符串"});
    const json& value = member(option, "value");
    if (!(rule == Rule::import && value.is_null()) && !is_json_content(value)) {
      issues.push_back({join_path(at, "value"), "非法 JSONContent"});
    }
    const auto is_answer = option.find("isAnswer");
    const bool answer =
        is_answer != option.end() && is_answer->is_boolean() && is_answer->get<bool>();
    if (is_answer != option.end() && !is_answer->is_boolean()) {
      issues.push_back({join_path(at, "isAnswer"), "必须是布尔值"});
    }
    if (stored.size() > 1) stored += ',';
    stored += R"({"label":)" + label.dump() + R"(,"value":)" + value.dump() + R"(,"isAnswer":)" +
              (answer ? "true" : "false") + "}";
    has_options = true;
  }
  return stored + "]";
}

std::vector<store::TagRef> check_tags(const json& list, const std::string& path,
                                      std::vector<Issue>& issues) {
  std::vector<store::TagRef> tags;
  if (list.is_null()) return tags;
  if (!list.is_array()) {
    issues.push_back({path, "必须是数组"});
    return tags;
  }
  for (std::size_t i = 0; i < list.size(); ++i) {
    const json& tag = list[i];
    const std::string at = join_path(path, std::to_string(i));
    const json& kind = tag.is_object() ? member(tag, "kind") : kNull;
    if (!kind.is_string() || !is_tag_kind(text_of(kind))) {
      issues.push_back({join_path(at, "kind"), "标签类型无效"});
      continue;
    }
    const json& value = member(tag, "value");
    if (!value.is_string() || text_of(value).empty()) {
      issues.push_back({join_path(at, "value"), "标签值至少 1 个字符"});
      continue;
    }
    store::TagRef ref{text_of(kind), text_of(value)};
    // A tag equal to an earlier one is dropped without an issue, so the first stays and the order
    // given is kept.
    if (std::find(tags.begin(), tags.end(), ref) == tags.end()) tags.push_back(std::move(ref));
  }
  return tags;
}

// The stored JSON text of one checked sub-question. It keeps an id the client already holds;
// a new one gets an id here.
std::string stored_sub_question(const store::QuestionData& sub, const json& given_id) {
  // An id that is missing, empty, not a string or longer than 64 bytes is replaced without an
  // issue, so the id a client sent is not certain to come back.
  const bool keeps_id = given_id.is_string() && !text_of(given_id).empty() &&
                        text_of(given_id).size() <= kMaxSubQuestionIdLength;
  std::string stored = R"({"id":)" + (keeps_id ? given_id.dump() : json(new_record_id()).dump());
  stored += R"(,"type":)" + json(sub.type).dump();
  // Title, answer, analysis, options and nested sub-questions are JSON text already and go in as
  // they are; type and difficulty are plain strings and need dump() for quotes and escapes. Tags,
  // category and status of a sub-question are checked by check_question but not written here.
  stored += R"(,"title":)" + sub.title;
  stored += R"(,"answer":)" + sub.answer.value_or("null");
  stored += R"(,"analysis":)" + sub.analysis.value_or("null");
  stored += R"(,"options":)" + sub.options.value_or("null");
  stored += R"(,"difficulty":)" + json(sub.difficulty).dump();
  if (sub.sub_questions) stored += R"(,"subQuestions":)" + *sub.sub_questions;
  return stored + "}";
}

// Checks one question (recursively) and collects its issues; fills `out` when there are none.
void check_question(const json& q, const std::string& path, Rule rule, int depth,
                    std::vector<Issue>& issues, store::QuestionData& out, bool is_sub) {
  if (!q.is_object()) {
    issues.push_back({path, "必须是对象"});
    return;
  }
  // The list is shared with the caller and may already hold issues, so success is judged by
  // whether it grew during this call. Options, tags and sub-questions are written to `out` even on
  // failure, so a caller must look at the issues before using it.
  const std::size_t issues_before = issues.size();
  const json& type = member(q, "type");
  if (!type.is_string() || !is_question_type(text_of(type))) {
    issues.push_back({join_path(path, "type"), "题型无效"});
  }
  // The stem must be an object at each level, but only the top question must have something in it;
  // a sub-question may carry an empty document.
  const json& title = member(q, "title");
  if (!is_json_content(title)) {
    issues.push_back({join_path(path, "title"), "非法 JSONContent"});
  } else if (!is_sub && is_blank_content(title)) {
    // Only what is written is refused: a blank stem stored before stays readable.
    issues.push_back({join_path(path, "title"), "题干不能为空"});
  }
  // `required` concerns the presence of the key only. A write says "no answer" with an explicit
  // null and cannot just leave the key out.
  auto nullable_content = [&](const char* key, bool required) {
    const auto found = q.find(key);
    if (found == q.end()) {
      if (required) issues.push_back({join_path(path, key), "必填（可为 null）"});
      return;
    }
    if (!found->is_null() && !is_json_content(*found)) {
      issues.push_back({join_path(path, key), "非法 JSONContent"});
    }
  };
  nullable_content("answer", rule == Rule::write);
  // The editor sends a sub-question's explanation as `content`; either key satisfies the rule.
  const bool explanation_as_content = is_sub && q.contains("content");
  nullable_content("analysis", rule == Rule::write && !explanation_as_content);
  if (explanation_as_content) nullable_content("content", false);

  const json& category = member(q, "categoryId");
  if (!category.is_null() && !category.is_string()) {
    issues.push_back({join_path(path, "categoryId"), "必须是字符串或 null"});
  }
  const json& difficulty = member(q, "difficulty");
  if (!difficulty.is_null() && (!difficulty.is_string() || !is_difficulty(text_of(difficulty)))) {
    issues.push_back({join_path(path, "difficulty"), "难度无效"});
  }
  const json& status = member(q, "status");
  if (!status.is_null() && (!status.is_string() || !is_question_status(text_of(status)))) {
    issues.push_back({join_path(path, "status"), "状态无效"});
  }
  out.options = check_options(member(q, "options"), join_path(path, "options"), rule, issues,
                              out.has_options);
  out.tags = check_tags(member(q, "tags"), join_path(path, "tags"), issues);

  const json& subs = member(q, "subQuestions");
  std::string sub_stems;
  if (!subs.is_null()) {
    if (!subs.is_array()) {
      issues.push_back({join_path(path, "subQuestions"), "必须是数组"});
    } else if (depth >= kMaxDepth) {
      issues.push_back({join_path(path, "subQuestions"), "嵌套层级过深"});
    } else {
      std::string stored = "[";
      for (std::size_t i = 0; i < subs.size(); ++i) {
        const json& given = subs[i];
        const std::string at = join_path(path, "subQuestions." + std::to_string(i));
        store::QuestionData sub;
        const std::size_t before = issues.size();
        // Each sub-question is read into its own QuestionData and appended only if it added no
        // issue. A broken one is skipped, not returned on, so that its siblings are still checked
        // and reported in the same answer.
        check_question(given, at, rule, depth + 1, issues, sub, true);
        if (issues.size() != before) continue;
        if (stored.size() > 1) stored += ',';
        stored += stored_sub_question(sub, member(given, "id"));
        // Search covers the stem and the stems of the sub-questions.
        const auto stem = content_to_plain_text(member(given, "title"));
        if (!stem.empty()) sub_stems += (sub_stems.empty() ? "" : " ") + stem;
      }
      out.sub_questions = stored + "]";
    }
  }
  // Past this point `type` is a known string and the title an object, which the lines below rely
  // on. A null or absent category, difficulty or status leaves the default of `out` in place.
  if (issues.size() != issues_before) return;

  out.type = text_of(type);
  out.title = title.dump();
  out.answer = dumped(member(q, "answer"));
  // When a sub-question has both keys, `content` wins and `analysis` is checked but not stored.
  // Either way the value is kept as the analysis, from which expose_sub_question_explanations can
  // fill `content` again.
  const json& explanation = member(q, explanation_as_content ? "content" : "analysis");
  out.analysis = dumped(explanation);
  out.has_analysis = !is_blank_content(explanation);
  if (category.is_string()) out.category_id = text_of(category);
  if (difficulty.is_string()) out.difficulty = text_of(difficulty);
  if (status.is_string()) out.status = text_of(status);
  // A stem "Read" with sub-questions "Who?" and "Why?" gives "Read Who? Why?". The empty tests
  // avoid a leading space when the stem is only a formula and so has no text.
  std::string text = content_to_plain_text(title);
  if (!sub_stems.empty()) text += (text.empty() ? "" : " ") + sub_stems;
  out.search_text = std::move(text);
}

std::optional<double> number_field(const json& body, const char* key, std::vector<Issue>& issues,
                                   bool& present_null) {
  // An absent key, a null and a wrong kind all return nothing; `present_null` tells the null
  // apart. Callers pass a clear_ flag here, so "timeLimit": null sets clear_time_limit, while an
  // absent key leaves it false. The shorter overload is for fields where null means the same as
  // absent.
  present_null = false;
  const auto found = body.find(key);
  if (found == body.end()) return std::nullopt;
  if (found->is_null()) {
    present_null = true;
    return std::nullopt;
  }
  if (!found->is_number()) {
    issues.push_back({key, "必须是数字"});
    return std::nullopt;
  }
  return found->get<double>();
}

std::optional<double> number_field(const json& body, const char* key, std::vector<Issue>& issues) {
  bool present_null = false;
  return number_field(body, key, issues, present_null);
}

// Null counts as absent, but an empty string is a value. A caller that cannot accept "" has to
// test for it, as paper_title does.
std::optional<std::string> text_field(const json& body, const char* key,
                                      std::vector<Issue>& issues) {
  const json& value = member(body, key);
  if (value.is_null()) return std::nullopt;
  if (!value.is_string()) {
    issues.push_back({key, "必须是字符串"});
    return std::nullopt;
  }
  return text_of(value);
}

std::optional<std::string> required_text(const json& body, const char* key,
                                         std::vector<Issue>& issues) {
  const json& value = member(body, key);
  if (!value.is_string() || text_of(value).empty()) {
    issues.push_back({key, "必须是非空字符串"});
    return std::nullopt;
  }
  return text_of(value);
}

// A paper title: kept exactly as typed (the paper screens count its spaces); only empty is wrong.
std::optional<std::string> paper_title(const json& body, bool required,
                                       std::vector<Issue>& issues) {
  // False only when the title is present with a wrong kind. text_field reports that case itself,
  // so a required title of 5 yields one issue, not a second one saying that it is empty.
  const bool typed = member(body, "title").is_string() || member(body, "title").is_null();
  auto title = text_field(body, "title", issues);
  if ((title && title->empty()) || (required && !title && typed)) {
    issues.push_back({"title", "试卷标题不能为空"});
    return std::nullopt;
  }
  return title;
}

// `baseRevision`: absent or null (no check), else a positive integer.
std::optional<std::int64_t> base_revision_field(const json& body, std::vector<Issue>& issues,
                                                const std::string& at = "baseRevision") {
  const json& value = member(body, "baseRevision");
  if (value.is_null()) return std::nullopt;
  // is_number_integer() is false for 3.0, so a revision must be written without a fraction, and 0
  // is refused. `at` lets a list reader name the entry, as in "2.baseRevision".
  if (!value.is_number_integer() || value.get<std::int64_t>() < 1) {
    issues.push_back({at, "必须是正整数"});
    return std::nullopt;
  }
  return value.get<std::int64_t>();
}

std::string trimmed(const std::string& text) {
  // Text of white space only has no first character to keep and must return early, since the
  // length below would be computed from npos. For " ab " the first index is 1 and the last 2,
  // which gives length 2.
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

bool is_json_content(const json& value) { return value.is_object(); }
bool is_question_type(const std::string& value) { return one_of(kTypes, value); }
bool is_difficulty(const std::string& value) { return one_of(kDifficulties, value); }
bool is_question_status(const std::string& value) { return one_of(kStatuses, value); }
bool is_tag_kind(const std::string& value) { return one_of(kTagKinds, value); }

// Answers the issue list itself and covers the question's fields only: size, baseRevision and
// operation are not checked here. A body that is not an object gives one issue with an empty path,
// where read_question_write answers bad_request.
std::vector<Issue> question_write_issues(const json& body) {
  std::vector<Issue> issues;
  store::QuestionData unused;
  check_question(body, "", Rule::write, 0, issues, unused, false);
  return issues;
}

Result<store::QuestionData> read_question_write(const json& body, const BankLimits& limits) {
  if (!body.is_object()) return not_an_object();
  std::vector<Issue> issues;
  store::QuestionData data;
  check_question(body, "", Rule::write, 0, issues, data, false);
  // The size is measured on the stored text, which is complete only when no issue was found; after
  // a failure the title and answer were never filled in.
  if (issues.empty()) {
    if (auto too_large = size_issue(data, "", limits)) issues.push_back(std::move(*too_large));
  }
  data.base_revision = base_revision_field(body, issues);
  // What the write is, for the history; "restore" and "import" are the server's own.
  if (const json& operation = member(body, "operation"); !operation.is_null()) {
    static constexpr std::array<std::string_view, 4> kClientOperations = {"edit", "archive",
                                                                          "ai_apply", "ai_undo"};
    if (!operation.is_string() || !one_of(kClientOperations, operation.get<std::string>())) {
      issues.push_back({"operation", "只能是 edit、archive、ai_apply 或 ai_undo"});
    } else {
      data.operation = operation.get<std::string>();
    }
  }
  if (!issues.empty()) return invalid(issues);
  return data;
}

std::optional<std::int64_t> positive_number(const std::string& text) {
  // At most 15 digits keeps the value far below the int64 limit, so stoll cannot throw on range,
  // and the digit test rules out signs and spaces. "007" reads as 7; "0", "-3" and "" give
  // nothing.
  if (text.empty() || text.size() > 15 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  const auto value = std::stoll(text);
  if (value < 1) return std::nullopt;
  return value;
}

Result<PageRequest> read_page_request(const json& page, const json& page_size) {
  PageRequest out;
  std::vector<Issue> issues;
  auto number = [&](const json& value, const char* key, std::int64_t fallback,
                    std::int64_t most) -> std::int64_t {
    // Only null selects the fallback. An empty string goes through positive_number and is refused,
    // so a caller holding an empty query value has to pass null to get the default. Both JSON
    // integers and digit strings are read: 20 and "20" are the same pageSize, while 101 is an
    // issue.
    if (value.is_null()) return fallback;
    std::optional<std::int64_t> read;
    if (value.is_number_integer()) read = value.get<std::int64_t>();
    if (value.is_string()) read = positive_number(value.get<std::string>());
    if (!read || *read < 1 || *read > most) {
      issues.push_back({key, "必须是 1 到 " + std::to_string(most) + " 之间的整数"});
      return fallback;
    }
    return *read;
  };
  out.page = number(page, "page", 1, 1'000'000'000);
  out.page_size = number(page_size, "pageSize", 20, 100);
  if (!issues.empty()) return invalid(issues);
  return out;
}

// An object without the key succeeds with an empty optional, meaning that no revision check was
// asked for; that is different from the error a wrong value gives.
Result<std::optional<std::int64_t>> read_base_revision(const json& body) {
  if (!body.is_object()) return not_an_object();
  std::vector<Issue> issues;
  auto base = base_revision_field(body, issues);
  if (!issues.empty()) return invalid(issues);
  return base;
}

Result<std::optional<std::int64_t>> read_base_revision_query(const std::string& value) {
  if (value.empty()) return std::optional<std::int64_t>{};
  // Eighteen digits always fit in int64. The test must come before stoll, which throws on text
  // that does not start with a number and on values out of range.
  const bool digits = value.size() <= 18 && std::all_of(value.begin(), value.end(), [](char c) {
                        return c >= '0' && c <= '9';
                      });
  if (!digits || std::stoll(value) < 1) {
    return make_error(ErrorKind::invalid, "baseRevision: 必须是正整数");
  }
  return std::optional<std::int64_t>{std::stoll(value)};
}

Result<PaperImport> read_paper_import(const json& body, const BankLimits& limits) {
  if (!body.is_object()) return not_an_object();
  std::vector<Issue> issues;
  PaperImport out;
  // An import without a title gets one; an empty title is refused as for createPaper.
  out.title = paper_title(body, false, issues).value_or("导入的试卷");
  if (!issues.empty()) return invalid(issues);
  // From here the first problem ends the read, so `issues` is empty whenever a question starts and
  // the tests below speak of that question alone. A bad question in the last section discards the
  // sections already read.
  const json& sections = member(body, "sections");
  if (!sections.is_array()) return invalid({{"sections", "必须是数组"}});
  out.sections.reserve(sections.size());
  for (std::size_t s = 0; s < sections.size(); ++s) {
    const json& section = sections[s];
    const std::string at = "sections." + std::to_string(s);
    if (!section.is_object()) return invalid({{at, "必须是对象"}});
    store::ImportSection imported;
    const json& title = member(section, "title");
    if (!title.is_null() && !title.is_string()) return invalid({{at + ".title", "必须是字符串"}});
    if (title.is_string()) imported.title = text_of(title);
    const json& questions = member(section, "questions");
    if (!questions.is_array()) return invalid({{at + ".questions", "必须是数组"}});
    imported.items.reserve(questions.size());
    for (std::size_t q = 0; q < questions.size(); ++q) {
      // The first broken question refuses the whole import.
      const std::string question_at = at + ".questions." + std::to_string(q);
      store::ImportItem item;
      check_question(questions[q], question_at, Rule::import, 0, issues, item.question, false);
      if (issues.empty()) {
        // The limit applies to each question by itself, sub-questions included, and not to the
        // import as a whole.
        if (auto too_large = size_issue(item.question, question_at, limits)) {
          issues.push_back(std::move(*too_large));
        }
      }
      // The score of the question's item in the paper: a number of zero or more, or absent.
      if (issues.empty() && questions[q].is_object()) {
        const json& score = member(questions[q], "score");
        if (score.is_number() && score.get<double>() >= 0) {
          item.score = score.get<double>();
        } else if (!score.is_null()) {
          issues.push_back({question_at + ".score", "必须是不小于 0 的数字"});
        }
      }
      if (!issues.empty()) return invalid(issues);
      imported.items.push_back(std::move(item));
    }
    out.sections.push_back(std::move(imported));
  }
  return out;
}

Result<store::CategoryCreate> read_category_create(const json& body) {
  if (!body.is_object()) return not_an_object();
  std::vector<Issue> issues;
  store::CategoryCreate out;
  auto name = text_field(body, "name", issues);
  // The test uses the trimmed name, so white space alone is refused, and the trimmed form is what
  // is kept: "  Algebra " becomes "Algebra".
  if (!name || trimmed(*name).empty()) {
    issues.push_back({"name", "分类名称不能为空"});
  } else {
    out.name = trimmed(*name);
  }
  out.description = text_field(body, "description", issues).value_or("");
  out.parent_id = text_field(body, "parentId", issues);
  out.sort_order = number_field(body, "sortOrder", issues);
  if (!issues.empty()) return invalid(issues);
  return out;
}

Result<store::CategoryUpdate> read_category_update(const std::string& id, const json& body) {
  if (!body.is_object()) return not_an_object();
  std::vector<Issue> issues;
  store::CategoryUpdate out;
  out.id = id;
  if (auto name = text_field(body, "name", issues)) {
    if (trimmed(*name).empty()) {
      issues.push_back({"name", "分类名称不能为空"});
    } else {
      out.name = trimmed(*name);
    }
  }
  out.description = text_field(body, "description", issues);
  // The presence of the key, not its value, marks a change of parent. Null and "" both set
  // change_parent with no parent id, while an absent key leaves change_parent false, so the two
  // cases stay distinct.
  if (body.contains("parentId")) {
    out.change_parent = true;
    out.parent_id = text_field(body, "parentId", issues);
    if (out.parent_id && out.parent_id->empty()) out.parent_id.reset();
  }
  out.sort_order = number_field(body, "sortOrder", issues);
  out.base_revision = base_revision_field(body, issues);
  if (!issues.empty()) return invalid(issues);
  return out;
}

Result<std::vector<store::SortOrder>> read_category_orders(const json& body) {
  if (!body.is_array()) return make_error(ErrorKind::bad_request, "请求体必须是数组");
  std::vector<Issue> issues;
  std::vector<store::SortOrder> out;
  // Issue paths start with the entry's index: a missing number in the third entry is reported as
  // "2.sortOrder". Broken entries are skipped so that later ones are checked too, but a single
  // issue refuses the whole list.
  for (std::size_t i = 0; i < body.size(); ++i) {
    const json& entry = body[i];
    const std::string at = std::to_string(i);
    const json& id = entry.is_object() ? member(entry, "id") : kNull;
    if (!id.is_string()) {
      issues.push_back({at + ".id", "必须是字符串"});
      continue;
    }
    const json& order = member(entry, "sortOrder");
    if (!order.is_number()) {
      issues.push_back({at + ".sortOrder", "必须是数字"});
      continue;
    }
    // A bad baseRevision still lets the entry into `out`; the issue it adds makes the check after
    // the loop discard the list.
    out.push_back({text_of(id), order.get<double>(),
                   base_revision_field(entry, issues, at + ".baseRevision")});
  }
  if (!issues.empty()) return invalid(issues);
  return out;
}

Result<store::PaperFields> read_paper_fields(const json& body, bool creating) {
  if (!body.is_object()) return not_an_object();
  std::vector<Issue> issues;
  store::PaperFields out;
  // The title is required only when `creating`; an update may leave it out, but neither may send
  // an empty one.
  out.title = paper_title(body, creating, issues);
  // contains() has to come first, because operator[] on a const object must not be used with an
  // absent key. Null asks for the description to be cleared, a string sets it, and an absent key
  // does neither; timeLimit and totalScore follow the same three cases through their clear_ flags.
  if (body.contains("description") && body["description"].is_null()) {
    out.clear_description = true;
  } else {
    out.description = text_field(body, "description", issues);
  }
  out.time_limit = number_field(body, "timeLimit", issues, out.clear_time_limit);
  out.total_score = number_field(body, "totalScore", issues, out.clear_total_score);
  out.status = text_field(body, "status", issues);
  if (out.status && *out.status != "published" && *out.status != "draft") {
    issues.push_back({"status", "试卷状态只能是 published 或 draft"});
  }
  out.base_revision = base_revision_field(body, issues);
  if (!issues.empty()) return invalid(issues);
  return out;
}

Result<bool> read_delete_related(const std::string& value) {
  if (!value.empty() && value != "true" && value != "false") {
    return make_error(ErrorKind::invalid, "deleteRelatedQuestions: 只能是 true 或 false");
  }
  // An empty value means false, so related questions are chosen for deletion only by an explicit
  // "true".
  return value == "true";
}

Result<SectionCreate> read_section_create(const json& body) {
  if (!body.is_object()) return not_an_object();
  std::vector<Issue> issues;
  SectionCreate out;
  // The "" is a placeholder: a missing paperId has already added an issue, so an empty id never
  // leaves this function. A missing title is no error and gets the default, whereas an empty title
  // that was sent is kept.
  out.paper_id = required_text(body, "paperId", issues).value_or("");
  out.title = text_field(body, "title", issues).value_or("新题块");
  out.base_revision = base_revision_field(body, issues);
  if (!issues.empty()) return invalid(issues);
  return out;
}

Result<store::SectionFields> read_section_fields(const json& body) {
  if (!body.is_object()) return not_an_object();
  std::vector<Issue> issues;
  store::SectionFields out;
  // Null and absent read alike for these fields, so neither requests a change here. An empty
  // string does count as a value and reaches the result.
  out.title = text_field(body, "title", issues);
  out.description = text_field(body, "description", issues);
  out.sort_order = number_field(body, "sortOrder", issues);
  out.base_revision = base_revision_field(body, issues);
  if (!issues.empty()) return invalid(issues);
  return out;
}

Result<ItemAdd> read_item_add(const json& body) {
  if (!body.is_object()) return not_an_object();
  std::vector<Issue> issues;
  ItemAdd out;
  out.section_id = required_text(body, "sectionId", issues).value_or("");
  out.question_id = required_text(body, "questionId", issues).value_or("");
  out.score = number_field(body, "score", issues);
  out.base_revision = base_revision_field(body, issues);
  if (!issues.empty()) return invalid(issues);
  return out;
}

Result<store::ItemFields> read_item_fields(const json& body) {
  if (!body.is_object()) return not_an_object();
  std::vector<Issue> issues;
  store::ItemFields out;
  // A null score sets clear_score, while a null sortOrder or sectionId reads as absent. The three
  // outcomes for the score are a number, a request to clear it, and nothing said.
  out.score = number_field(body, "score", issues, out.clear_score);
  out.sort_order = number_field(body, "sortOrder", issues);
  out.section_id = text_field(body, "sectionId", issues);
  out.base_revision = base_revision_field(body, issues);
  if (!issues.empty()) return invalid(issues);
  return out;
}

Result<std::vector<std::string>> read_id_list(const json& body, const char* key) {
  if (!body.is_object()) return not_an_object();
  const json& list = member(body, key);
  // An absent key reads as null and is refused, but an empty array passes and gives an empty list.
  // Order and repeated ids are kept as sent. One element that is not a string refuses the whole
  // list, with the issue naming the key and not the element.
  const bool strings = list.is_array() && std::all_of(list.begin(), list.end(), [](const json& id) {
                         return id.is_string();
                       });
  if (!strings) return invalid({{key, "必须是字符串数组"}});
  std::vector<std::string> ids;
  ids.reserve(list.size());
  for (const auto& id : list) ids.push_back(text_of(id));
  return ids;
}

namespace {

// Unlike check_tags, this looks at both parts, so a bad kind and an empty value are reported
// together. `tag` may be left half filled, and callers return it only when there are no issues.
void check_tag(const json& body, store::TagRef& tag, std::vector<Issue>& issues) {
  const json& kind = member(body, "kind");
  if (!kind.is_string() || !is_tag_kind(text_of(kind))) {
    issues.push_back({"kind", "标签类型无效"});
  } else {
    tag.kind = text_of(kind);
  }
  const json& value = member(body, "value");
  if (!value.is_string() || text_of(value).empty()) {
    issues.push_back({"value", "标签值至少 1 个字符"});
  } else {
    tag.value = text_of(value);
  }
}

}  // namespace

Result<store::TagRef> read_tag(const json& body) {
  if (!body.is_object()) return not_an_object();
  std::vector<Issue> issues;
  store::TagRef tag;
  check_tag(body, tag, issues);
  if (!issues.empty()) return invalid(issues);
  return tag;
}

Result<TagRename> read_tag_rename(const json& body) {
  if (!body.is_object()) return not_an_object();
  std::vector<Issue> issues;
  TagRename out;
  check_tag(body, out.tag, issues);
  // Only the value can be renamed: `to` is a bare string, and the kind stays the one given in the
  // tag.
  out.to = required_text(body, "to", issues).value_or("");
  if (!issues.empty()) return invalid(issues);
  return out;
}

// Changes the JSON in place and at all nesting levels. `content` is overwritten with a copy of
// `analysis`, or set to null when there is none, so the key is present on each sub-question
// object; `analysis` itself stays. Anything but an array is left alone, so a null subQuestions
// ends the recursion.
void expose_sub_question_explanations(json& sub_questions) {
  if (!sub_questions.is_array()) return;
  for (auto& sub : sub_questions) {
    if (!sub.is_object()) continue;
    const auto analysis = sub.find("analysis");
    sub["content"] = analysis != sub.end() ? *analysis : json();
    if (const auto nested = sub.find("subQuestions"); nested != sub.end()) {
      expose_sub_question_explanations(*nested);
    }
  }
}

}  // namespace varnel::bank
