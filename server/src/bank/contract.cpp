#include "bank/contract.h"

#include <array>
#include <string_view>

#include "bank/content_text.h"
#include "core/random.h"

namespace varnel::bank {

namespace {

constexpr std::array<std::string_view, 5> kTypes = {"single_choice", "multiple_choice", "composite",
                                                    "short_answer", "fill_in_the_blank"};
constexpr std::array<std::string_view, 3> kDifficulties = {"easy", "medium", "hard"};
constexpr std::array<std::string_view, 3> kStatuses = {"active", "draft", "archived"};
constexpr std::array<std::string_view, 4> kTagKinds = {"knowledge", "source", "year", "exam"};
constexpr int kMaxDepth = 4;

template <std::size_t N>
bool one_of(const std::array<std::string_view, N>& values, const std::string& value) {
  for (auto v : values) {
    if (v == value) return true;
  }
  return false;
}

std::string join_path(const std::string& base, const std::string& key) {
  return base.empty() ? key : base + "." + key;
}

Error invalid(const std::vector<Issue>& issues) {
  std::string text;
  for (const auto& issue : issues) {
    if (!text.empty()) text += "；";
    text += issue.path.empty() ? issue.message : issue.path + ": " + issue.message;
  }
  return make_error(ErrorKind::invalid, text);
}

Error not_an_object() { return make_error(ErrorKind::bad_request, "请求体必须是 JSON 对象"); }

enum class Rule { write, import };

// Checks one question (recursively) and collects its issues; fills `out` when given.
void check_question(const json& q, const std::string& path, Rule rule, int depth,
                    std::vector<Issue>& issues, store::QuestionData* out, bool is_sub) {
  if (!q.is_object()) {
    issues.push_back({path, "必须是对象"});
    return;
  }
  const auto type = q.find("type");
  if (type == q.end() || !type->is_string() || !is_question_type(type->get<std::string>())) {
    issues.push_back({join_path(path, "type"), "题型无效"});
  }
  const auto title = q.find("title");
  if (title == q.end() || !is_json_content(*title)) {
    issues.push_back({join_path(path, "title"), "非法 JSONContent"});
  }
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

  if (auto category = q.find("categoryId");
      category != q.end() && !category->is_null() && !category->is_string()) {
    issues.push_back({join_path(path, "categoryId"), "必须是字符串或 null"});
  }
  if (auto difficulty = q.find("difficulty"); difficulty != q.end() && !difficulty->is_null()) {
    if (!difficulty->is_string() || !is_difficulty(difficulty->get<std::string>())) {
      issues.push_back({join_path(path, "difficulty"), "难度无效"});
    }
  }
  if (auto status = q.find("status"); status != q.end() && !status->is_null()) {
    if (!status->is_string() || !is_question_status(status->get<std::string>())) {
      issues.push_back({join_path(path, "status"), "状态无效"});
    }
  }
  json options_out = nullptr;
  if (auto options = q.find("options"); options != q.end() && !options->is_null()) {
    if (!options->is_array()) {
      issues.push_back({join_path(path, "options"), "必须是数组或 null"});
    } else {
      options_out = json::array();
      for (std::size_t i = 0; i < options->size(); ++i) {
        const json& option = (*options)[i];
        const std::string at = join_path(path, "options." + std::to_string(i));
        if (!option.is_object()) {
          issues.push_back({at, "必须是对象"});
          continue;
        }
        if (!option.contains("label") || !option["label"].is_string()) {
          issues.push_back({join_path(at, "label"), "必须是字符串"});
        }
        const json value = option.contains("value") ? option["value"] : json();
        if (!(rule == Rule::import && value.is_null()) && !is_json_content(value)) {
          issues.push_back({join_path(at, "value"), "非法 JSONContent"});
        }
        const json is_answer = option.contains("isAnswer") ? option["isAnswer"] : json(false);
        if (!is_answer.is_boolean()) issues.push_back({join_path(at, "isAnswer"), "必须是布尔值"});
        if (option.contains("label") && option["label"].is_string()) {
          options_out.push_back({{"label", option["label"]},
                                 {"value", value},
                                 {"isAnswer", is_answer.is_boolean() && is_answer.get<bool>()}});
        }
      }
    }
  }
  std::vector<store::TagRef> tags;
  if (auto list = q.find("tags"); list != q.end() && !list->is_null()) {
    if (!list->is_array()) {
      issues.push_back({join_path(path, "tags"), "必须是数组"});
    } else {
      for (std::size_t i = 0; i < list->size(); ++i) {
        const json& tag = (*list)[i];
        const std::string at = join_path(path, "tags." + std::to_string(i));
        if (!tag.is_object() || !tag.contains("kind") || !tag["kind"].is_string() ||
            !is_tag_kind(tag["kind"].get<std::string>())) {
          issues.push_back({join_path(at, "kind"), "标签类型无效"});
          continue;
        }
        if (!tag.contains("value") || !tag["value"].is_string() ||
            tag["value"].get<std::string>().empty()) {
          issues.push_back({join_path(at, "value"), "标签值至少 1 个字符"});
          continue;
        }
        store::TagRef ref{tag["kind"].get<std::string>(), tag["value"].get<std::string>()};
        if (std::find(tags.begin(), tags.end(), ref) == tags.end()) tags.push_back(ref);
      }
    }
  }
  json subs_out = nullptr;
  if (auto subs = q.find("subQuestions"); subs != q.end() && !subs->is_null()) {
    if (!subs->is_array()) {
      issues.push_back({join_path(path, "subQuestions"), "必须是数组"});
    } else if (depth >= kMaxDepth) {
      issues.push_back({join_path(path, "subQuestions"), "嵌套层级过深"});
    } else {
      subs_out = json::array();
      for (std::size_t i = 0; i < subs->size(); ++i) {
        const std::string at = join_path(path, "subQuestions." + std::to_string(i));
        store::QuestionData sub;
        const std::size_t before = issues.size();
        check_question((*subs)[i], at, rule, depth + 1, issues, &sub, true);
        if (issues.size() != before) continue;
        const json& given = (*subs)[i];
        json stored = {{"type", sub.type},
                       {"title", json::parse(sub.title)},
                       {"answer", sub.answer ? json::parse(*sub.answer) : json()},
                       {"analysis", sub.analysis ? json::parse(*sub.analysis) : json()},
                       {"options", sub.options ? json::parse(*sub.options) : json()},
                       {"difficulty", sub.difficulty}};
        // Sub-questions keep an id the client already holds; new ones get one here.
        stored["id"] = given.contains("id") && given["id"].is_string() &&
                               !given["id"].get<std::string>().empty() &&
                               given["id"].get<std::string>().size() <= 64
                           ? given["id"].get<std::string>()
                           : new_record_id();
        if (sub.sub_questions) stored["subQuestions"] = json::parse(*sub.sub_questions);
        subs_out.push_back(std::move(stored));
      }
    }
  }
  if (out == nullptr) return;
  out->type = type != q.end() && type->is_string() ? type->get<std::string>() : "";
  out->title = title != q.end() ? title->dump() : "{}";
  const json answer = q.contains("answer") ? q["answer"] : json();
  out->answer = answer.is_null() ? std::nullopt : std::optional<std::string>(answer.dump());
  json explanation = q.contains("analysis") ? q["analysis"] : json();
  if (explanation_as_content) explanation = q["content"];
  out->analysis =
      explanation.is_null() ? std::nullopt : std::optional<std::string>(explanation.dump());
  out->has_analysis = !is_blank_content(explanation);
  out->category_id = q.contains("categoryId") && q["categoryId"].is_string()
                         ? std::optional<std::string>(q["categoryId"].get<std::string>())
                         : std::nullopt;
  if (q.contains("difficulty") && q["difficulty"].is_string()) {
    out->difficulty = q["difficulty"].get<std::string>();
  }
  if (q.contains("status") && q["status"].is_string()) out->status = q["status"].get<std::string>();
  out->options =
      options_out.is_null() ? std::nullopt : std::optional<std::string>(options_out.dump());
  out->has_options = options_out.is_array() && !options_out.empty();
  out->tags = std::move(tags);
  out->sub_questions =
      subs_out.is_null() ? std::nullopt : std::optional<std::string>(subs_out.dump());
  // Search covers the stem and the stems of the sub-questions.
  std::string text = title != q.end() ? content_to_plain_text(*title) : "";
  if (subs_out.is_array()) {
    for (const auto& sub : subs_out) {
      const auto sub_text = content_to_plain_text(sub["title"]);
      if (!sub_text.empty()) text += (text.empty() ? "" : " ") + sub_text;
    }
  }
  out->search_text = std::move(text);
}

std::optional<double> number_field(const json& body, const char* key, std::vector<Issue>& issues,
                                   bool& present_null) {
  present_null = false;
  auto found = body.find(key);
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

std::optional<std::string> text_field(const json& body, const char* key,
                                      std::vector<Issue>& issues) {
  auto found = body.find(key);
  if (found == body.end() || found->is_null()) return std::nullopt;
  if (!found->is_string()) {
    issues.push_back({key, "必须是字符串"});
    return std::nullopt;
  }
  return found->get<std::string>();
}

std::string trimmed(const std::string& text) {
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

std::vector<Issue> question_write_issues(const json& body) {
  std::vector<Issue> issues;
  check_question(body, "", Rule::write, 0, issues, nullptr, false);
  return issues;
}

Result<store::QuestionData> read_question_write(const json& body) {
  if (!body.is_object()) return not_an_object();
  std::vector<Issue> issues;
  store::QuestionData data;
  check_question(body, "", Rule::write, 0, issues, &data, false);
  if (!issues.empty()) return invalid(issues);
  return data;
}

Result<store::QuestionData> read_import_question(const json& body, const std::string& path) {
  std::vector<Issue> issues;
  store::QuestionData data;
  check_question(body, path, Rule::import, 0, issues, &data, false);
  if (!issues.empty()) return invalid(issues);
  return data;
}

Result<store::CategoryCreate> read_category_create(const json& body) {
  if (!body.is_object()) return not_an_object();
  std::vector<Issue> issues;
  store::CategoryCreate out;
  auto name = text_field(body, "name", issues);
  if (!name || trimmed(*name).empty()) {
    issues.push_back({"name", "分类名称不能为空"});
  } else {
    out.name = trimmed(*name);
  }
  out.description = text_field(body, "description", issues).value_or("");
  out.parent_id = text_field(body, "parentId", issues);
  bool null_order = false;
  out.sort_order = number_field(body, "sortOrder", issues, null_order);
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
  if (body.contains("parentId")) {
    out.change_parent = true;
    out.parent_id = text_field(body, "parentId", issues);
    if (out.parent_id && out.parent_id->empty()) out.parent_id.reset();
  }
  bool null_order = false;
  out.sort_order = number_field(body, "sortOrder", issues, null_order);
  if (!issues.empty()) return invalid(issues);
  return out;
}

Result<std::vector<store::SortOrder>> read_category_orders(const json& body) {
  if (!body.is_array()) return make_error(ErrorKind::bad_request, "请求体必须是数组");
  std::vector<Issue> issues;
  std::vector<store::SortOrder> out;
  for (std::size_t i = 0; i < body.size(); ++i) {
    const json& entry = body[i];
    const std::string at = std::to_string(i);
    if (!entry.is_object() || !entry.contains("id") || !entry["id"].is_string()) {
      issues.push_back({at + ".id", "必须是字符串"});
      continue;
    }
    if (!entry.contains("sortOrder") || !entry["sortOrder"].is_number()) {
      issues.push_back({at + ".sortOrder", "必须是数字"});
      continue;
    }
    out.push_back({entry["id"].get<std::string>(), entry["sortOrder"].get<double>()});
  }
  if (!issues.empty()) return invalid(issues);
  return out;
}

Result<store::PaperFields> read_paper_fields(const json& body, bool creating) {
  if (!body.is_object()) return not_an_object();
  std::vector<Issue> issues;
  store::PaperFields out;
  out.title = text_field(body, "title", issues);
  if (out.title) out.title = trimmed(*out.title);
  if ((creating || out.title) && (!out.title || out.title->empty())) {
    issues.push_back({"title", "试卷标题不能为空"});
  }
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
  if (!issues.empty()) return invalid(issues);
  return out;
}

Result<store::SectionFields> read_section_fields(const json& body) {
  if (!body.is_object()) return not_an_object();
  std::vector<Issue> issues;
  store::SectionFields out;
  out.title = text_field(body, "title", issues);
  out.description = text_field(body, "description", issues);
  bool null_order = false;
  out.sort_order = number_field(body, "sortOrder", issues, null_order);
  if (!issues.empty()) return invalid(issues);
  return out;
}

Result<store::ItemFields> read_item_fields(const json& body) {
  if (!body.is_object()) return not_an_object();
  std::vector<Issue> issues;
  store::ItemFields out;
  out.score = number_field(body, "score", issues, out.clear_score);
  bool null_order = false;
  out.sort_order = number_field(body, "sortOrder", issues, null_order);
  out.section_id = text_field(body, "sectionId", issues);
  if (!issues.empty()) return invalid(issues);
  return out;
}

Result<std::vector<std::string>> read_id_list(const json& body, const char* key) {
  if (!body.is_object()) return not_an_object();
  const auto found = body.find(key);
  if (found == body.end() || !found->is_array()) {
    return invalid({{key, "必须是字符串数组"}});
  }
  std::vector<std::string> ids;
  for (const auto& id : *found) {
    if (!id.is_string()) return invalid({{key, "必须是字符串数组"}});
    ids.push_back(id.get<std::string>());
  }
  return ids;
}

Result<store::TagRef> read_tag(const json& body) {
  if (!body.is_object()) return not_an_object();
  std::vector<Issue> issues;
  store::TagRef tag;
  if (!body.contains("kind") || !body["kind"].is_string() ||
      !is_tag_kind(body["kind"].get<std::string>())) {
    issues.push_back({"kind", "标签类型无效"});
  } else {
    tag.kind = body["kind"].get<std::string>();
  }
  if (!body.contains("value") || !body["value"].is_string() ||
      body["value"].get<std::string>().empty()) {
    issues.push_back({"value", "标签值至少 1 个字符"});
  } else {
    tag.value = body["value"].get<std::string>();
  }
  if (!issues.empty()) return invalid(issues);
  return tag;
}

Result<std::string> read_required_text(const json& body, const char* key) {
  if (!body.is_object()) return not_an_object();
  const auto found = body.find(key);
  if (found == body.end() || !found->is_string() || found->get<std::string>().empty()) {
    return invalid({{key, "必须是非空字符串"}});
  }
  return found->get<std::string>();
}

json sub_questions_for_reading(const json& stored) {
  if (!stored.is_array()) return stored;
  json out = json::array();
  for (json sub : stored) {
    if (sub.is_object()) {
      sub["content"] = sub.contains("analysis") ? sub["analysis"] : json();
      if (sub.contains("subQuestions")) {
        sub["subQuestions"] = sub_questions_for_reading(sub["subQuestions"]);
      }
    }
    out.push_back(std::move(sub));
  }
  return out;
}

}  // namespace varnel::bank
