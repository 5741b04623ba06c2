#pragma once
// What the question list's SQL shares on every store: the order of the rows, and when a search's
// page is reached sooner along that order than through the matches.
#include <cstdint>
#include <string>

#include "store/bank_records.h"

namespace varnel::store {

// The ORDER BY of the list (over questions q and categories c), ties broken the same way on
// every store.
std::string question_order_by(const QuestionQuery& query);

// Whether the rows of a page are reached sooner along the sort order than through the `matches`
// rows of the search, in a bank of about `questions` rows. Only for sorts an index follows.
bool search_along_order(const QuestionQuery& query, std::int64_t matches, std::int64_t questions);

}  // namespace varnel::store
