#include "store/sqlite_question_query.h"

#include <nlohmann/json.hpp>

#include "store/question_rows.h"

namespace varnel::store {

namespace {

std::string placeholders(std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += i == 0 ? "?" : ", ?";
  return out;
}

// A phrase for FTS5: the whole word in double quotes, inner quotes doubled.
std::string fts_phrase(const std::string& word) {
  std::string out = "\"";
  for (char c : word) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace

std::string search_match(const std::vector<std::string>& terms) {
  std::string match;
  for (const auto& word : terms) match += (match.empty() ? "" : " AND ") + fts_phrase(word);
  return match;
}

QuestionQuerySql build_question_query(const QuestionQuery& query, const QuestionListPlan& plan) {
  QuestionQuerySql sql;
  std::vector<std::string> where;
  auto in_list = [&](const char* column, const std::vector<std::string>& values) {
    if (values.empty()) return;
    where.push_back(std::string(column) + " IN (" + placeholders(values.size()) + ")");
    sql.params.insert(sql.params.end(), values.begin(), values.end());
  };

  // In the table of counts (below) the uncategorised have the category ''.
  std::size_t category_clause = std::numeric_limits<std::size_t>::max();
  std::string counted_category;
  if (!query.category_ids.empty()) {
    // The subtree arrives resolved, as one JSON array: one statement text whatever its size.
    sql.params.push_back(nlohmann::json(plan.category_subtree).dump());
    constexpr const char* subtree = "q.category_id IN (SELECT value FROM json_each(?))";
    category_clause = where.size();
    where.push_back(query.uncategorised ? std::string("(") + subtree + " OR q.category_id IS NULL)"
                                        : std::string(subtree));
    counted_category = query.uncategorised ? std::string("(") + subtree + " OR q.category_id = '')"
                                           : std::string(subtree);
  } else if (query.uncategorised) {
    category_clause = where.size();
    where.push_back("q.category_id IS NULL");
    counted_category = "q.category_id = ''";
  }
  in_list("q.type", query.types);
  in_list("q.difficulty", query.difficulties);
  if (query.statuses.empty()) {
    where.push_back("q.status <> 'archived'");
  } else {
    in_list("q.status", query.statuses);
  }
  if (!query.tags.empty()) {
    where.push_back("q.seq IN (SELECT question_seq FROM question_tags WHERE value IN (" +
                    placeholders(query.tags.size()) + "))");
    sql.params.insert(sql.params.end(), query.tags.begin(), query.tags.end());
  }
  // Every word, whatever its length, is a phrase of the character-and-bigram index. Along the
  // order the page tests each row against the matches found before (or, without them, against
  // the index; the unary plus keeps SQLite from driving the page through the matches).
  std::size_t search_clause = std::numeric_limits<std::size_t>::max();
  std::string page_search;
  if (!query.search_terms.empty()) {
    constexpr const char* in_matches =
        " IN (SELECT rowid FROM question_search WHERE question_search MATCH ?)";
    search_clause = where.size();
    where.push_back(std::string("q.seq") + in_matches);
    if (plan.search_along_order && plan.search_matches) {
      page_search = "varnel_search_hit(?, q.seq)";
      sql.page_matches_param = sql.params.size();
      sql.page_matches = plan.search_matches;
    } else {
      page_search = std::string(plan.search_along_order ? "+q.seq" : "q.seq") + in_matches;
    }
    sql.params.push_back(search_match(query.search_terms));
  }
  auto flag = [&](const char* condition, const std::optional<bool>& value) {
    if (value) where.push_back(std::string(condition) + (*value ? " = 1" : " = 0"));
  };
  flag("q.has_analysis", query.has_analysis);
  flag("q.has_tags", query.has_tags);
  flag("q.has_options", query.has_options);

  auto join = [&](bool page) {
    std::string condition;
    for (std::size_t i = 0; i < where.size(); ++i) {
      condition += (condition.empty() ? "" : " AND ") +
                   (page && i == search_clause ? page_search : where[i]);
    }
    return condition.empty() ? std::string("1") : condition;
  };
  const bool by_category = query.sort && *query.sort == SortField::category;
  const std::string order = question_order_by(query);
  // The page is chosen on the narrow list indexes; only its rows are read whole.
  sql.page_sql = std::string("SELECT ") + kQuestionColumns +
                 " FROM (SELECT q.seq FROM questions q" +
                 (by_category ? " LEFT JOIN categories c ON c.id = q.category_id" : "") +
                 " WHERE " + join(true) + " ORDER BY " + order +
                 " LIMIT ? OFFSET ?) AS page JOIN questions q ON q.seq = page.seq "
                 "LEFT JOIN categories c ON c.id = q.category_id ORDER BY " +
                 order;
  // With the matches at hand the count tests each row against them too: cheaper than looking up
  // every match when they are many, which is when the page has them.
  sql.count_sql = "SELECT count(*) FROM questions q WHERE " + join(sql.page_matches != nullptr);
  // Filters on category, type, difficulty and status alone are summed from the counts that
  // triggers keep per combination of the four: the cost follows the combinations, not the bank.
  const bool counted = query.tags.empty() && query.search_terms.empty() && !query.has_analysis &&
                       !query.has_tags && !query.has_options;
  if (counted) {
    if (category_clause < where.size()) where[category_clause] = counted_category;
    sql.count_sql = "SELECT coalesce(sum(q.n), 0) FROM question_counts q WHERE " + join(false);
  }
  return sql;
}

int bind_page_params(Statement& page, const QuestionQuerySql& sql) {
  int index = 1;
  for (std::size_t i = 0; i < sql.params.size(); ++i, ++index) {
    if (i == sql.page_matches_param && sql.page_matches) {
      page.bind_pointer(index, sql.page_matches.get(), kSearchMatchesPointer);
    } else {
      page.bind(index, sql.params[i]);
    }
  }
  return index;
}

}  // namespace varnel::store
