/*
 * Turns the JSON body of a question list request into a store::QuestionQuery, stopping at the
 * first field that breaks a rule. A body that is not an object is a bad request; later failures
 * are `invalid` and name the field by its path. read_list_request() takes paging, then filters,
 * then sort, and the helpers check one value each. Missing or null fields leave the query's
 * defaults in place, so an empty object asks for page 1 with 10 questions.
 */
#include "bank/list_request.h"

#include <cmath>

namespace varnel::bank {

namespace {

using nlohmann::json;

std::string trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// A filter value: a string that may join several values with commas, or an array of strings.
bool read_values(const json& value, bool split_commas, std::vector<std::string>& out) {
  // Blank pieces are dropped after trimming. With split_commas, "single, ,multi" adds "single" and
  // "multi"; without it the text stays one value, so a tag may contain a comma.
  auto add = [&](const std::string& text) {
    if (!split_commas) {
      if (auto t = trim(text); !t.empty()) out.push_back(t);
      return;
    }
    std::size_t start = 0;
    // `<=` lets the loop see an empty last piece. When no comma is left, end is the text size and
    // start becomes size + 1, which ends the loop.
    while (start <= text.size()) {
      auto end = text.find(',', start);
      if (end == std::string::npos) end = text.size();
      if (auto t = trim(text.substr(start, end - start)); !t.empty()) out.push_back(t);
      start = end + 1;
    }
  };
  // Null adds nothing, the same as leaving the filter out.
  if (value.is_null()) return true;
  if (value.is_string()) {
    add(value.get<std::string>());
    return true;
  }
  if (!value.is_array()) return false;
  for (const auto& item : value) {
    if (!item.is_string()) return false;
    add(item.get<std::string>());
  }
  return true;
}

// A number passes through double, so 2.0 is accepted as 2 while 2.5 is refused, as is the string
// "2". The range is checked before the cast, so the conversion to int64 stays within min and max.
Result<std::int64_t> read_integer(const json& body, const char* key, std::int64_t fallback,
                                  std::int64_t min, std::int64_t max) {
  const auto found = body.find(key);
  if (found == body.end() || found->is_null()) return fallback;
  if (found->is_number()) {
    const double value = found->get<double>();
    if (std::floor(value) == value && value >= static_cast<double>(min) &&
        value <= static_cast<double>(max)) {
      return static_cast<std::int64_t>(value);
    }
  }
  return make_error(ErrorKind::invalid, std::string(key) + ": 必须是 " + std::to_string(min) +
                                            " 到 " + std::to_string(max) + " 之间的整数");
}

std::optional<store::SortField> sort_field(const std::string& name) {
  if (name == "updatedAt") return store::SortField::updated_at;
  if (name == "createdAt") return store::SortField::created_at;
  if (name == "type") return store::SortField::type;
  if (name == "difficulty") return store::SortField::difficulty;
  if (name == "status") return store::SortField::status;
  // Both the id and the name column of the list sort by the same store field.
  if (name == "categoryId" || name == "categoryName") return store::SortField::category;
  return std::nullopt;
}

}  // namespace

Result<store::QuestionQuery> read_list_request(const json& body) {
  if (!body.is_object()) return make_error(ErrorKind::bad_request, "请求体必须是 JSON 对象");
  store::QuestionQuery query;
  auto page = read_integer(body, "page", 1, 1, 1'000'000'000);
  if (!page) return page.error();
  query.page = *page;
  auto page_size = read_integer(body, "pageSize", 10, 1, kMaxPageSize);
  if (!page_size) return page_size.error();
  query.page_size = *page_size;

  // A default-constructed json is null, which the checks below take as no filters. It is static so
  // that `filters` can refer to it without copying the body's subtree.
  static const json kNoFilters;
  const auto found_filters = body.find("filters");
  const json& filters = found_filters != body.end() ? *found_filters : kNoFilters;
  if (!filters.is_null() && !filters.is_object()) {
    return make_error(ErrorKind::invalid, "filters: 必须是对象");
  }
  if (filters.is_object()) {
    struct ListFilter {
      const char* key;
      std::vector<std::string>* into;
      bool split_commas;
    };
    // Category ids are collected here first, because the value "null" among them is not an id but
    // asks for questions without a category. "null,c1" sets uncategorised and adds c1.
    std::vector<std::string> categories;
    const ListFilter lists[] = {{"type", &query.types, true},
                                {"difficulty", &query.difficulties, true},
                                {"status", &query.statuses, true},
                                {"categoryId", &categories, true},
                                {"tags", &query.tags, false}};
    for (const auto& filter : lists) {
      // operator[] on a const json requires the key to exist, so contains() has to come first here
      // and in the checks below.
      if (!filters.contains(filter.key)) continue;
      if (!read_values(filters[filter.key], filter.split_commas, *filter.into)) {
        return make_error(ErrorKind::invalid,
                          std::string("filters.") + filter.key + ": 必须是字符串或字符串数组");
      }
    }
    for (auto& id : categories) {
      if (id == "null") {
        query.uncategorised = true;
      } else {
        query.category_ids.push_back(std::move(id));
      }
    }
    if (filters.contains("search") && !filters["search"].is_null()) {
      if (!filters["search"].is_string()) {
        return make_error(ErrorKind::invalid, "filters.search: 必须是字符串");
      }
      // Blank-separated words must all occur; each is matched as a substring.
      const std::string text = filters["search"].get<std::string>();
      std::size_t start = 0;
      while (start < text.size()) {
        const auto end = text.find_first_of(" \t\r\n", start);
        const auto word = text.substr(start, end == std::string::npos ? end : end - start);
        // Two blanks in a row give an empty word, which is skipped. At most 8 terms are kept;
        // further words are ignored without an error.
        if (!word.empty() && query.search_terms.size() < 8) query.search_terms.push_back(word);
        if (end == std::string::npos) break;
        start = end + 1;
      }
    }
    struct Flag {
      const char* key;
      std::optional<bool>* into;
    };
    const Flag flags[] = {{"hasAnalysis", &query.has_analysis},
                          {"hasTags", &query.has_tags},
                          {"hasOptions", &query.has_options}};
    for (const auto& flag : flags) {
      // The optional keeps three states: unset does not filter, while true and false each ask for
      // something.
      if (!filters.contains(flag.key) || filters[flag.key].is_null()) continue;
      if (!filters[flag.key].is_boolean()) {
        return make_error(ErrorKind::invalid,
                          std::string("filters.") + flag.key + ": 必须是布尔值");
      }
      *flag.into = filters[flag.key].get<bool>();
    }
  }

  if (body.contains("sort") && !body["sort"].is_null()) {
    const json& sort = body["sort"];
    if (!sort.is_object() || !sort.contains("field") || !sort["field"].is_string()) {
      return make_error(ErrorKind::invalid, "sort: 必须是 {field, order}");
    }
    const auto field = sort_field(sort["field"].get<std::string>());
    if (!field) {
      return make_error(ErrorKind::invalid,
                        "sort.field: 不支持按 " + sort["field"].get<std::string>() + " 排序");
    }
    // A missing or non-string order means ascending; a string other than the two accepted ones is
    // refused below.
    const std::string order = sort.contains("order") && sort["order"].is_string()
                                  ? sort["order"].get<std::string>()
                                  : "asc";
    if (order != "asc" && order != "desc") {
      return make_error(ErrorKind::invalid, "sort.order: 只能是 asc 或 desc");
    }
    query.sort = field;
    query.descending = order == "desc";
  }
  return query;
}

}  // namespace varnel::bank
