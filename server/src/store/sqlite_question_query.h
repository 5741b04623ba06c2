#pragma once
// SQL of the question list: filters, sort and paging of a QuestionQuery, every value bound.
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "store/bank_records.h"
#include "store/question_list_sql.h"
#include "store/sqlite.h"
#include "store/sqlite_search_tokenizer.h"

namespace varnel::store {

struct QuestionQuerySql {
  std::string page_sql;   // parameters: `params` (see bind_page_params), then LIMIT and OFFSET
  std::string count_sql;  // parameters: `params`, bound as the page's (bind_page_params)
  std::vector<std::string> params;
  // In the page's SQL, the parameter at this index of `params` is `page_matches` instead (the
  // text there, the search's FTS5 query, serves the count and the keys of cached totals).
  std::size_t page_matches_param = std::numeric_limits<std::size_t>::max();
  std::shared_ptr<const SearchMatches> page_matches{};
};

// What the store resolved before the SQL is written.
struct QuestionListPlan {
  std::vector<std::string> category_subtree;  // the query's categories and their descendants
  // Find the page by walking the sort order and testing each row against the search matches,
  // rather than reading every match and sorting: better when matches are many (see below).
  bool search_along_order = false;
  // The search's matches, when known: the page along the order then tests each row against them.
  std::shared_ptr<const SearchMatches> search_matches{};
};

QuestionQuerySql build_question_query(const QuestionQuery& query, const QuestionListPlan& plan);

// Binds `params` to the page or count statement; answers the index of the next parameter (the
// page's LIMIT).
int bind_page_params(Statement& page, const QuestionQuerySql& sql);

// The FTS5 query of the search words: each one a phrase, all of them required.
std::string search_match(const std::vector<std::string>& terms);

}  // namespace varnel::store
