#pragma once
// SQL of the question list: filters, sort and paging of a QuestionQuery, every value bound.
#include <string>
#include <vector>

#include "store/bank_records.h"

namespace varnel::store {

struct QuestionQuerySql {
  std::string page_sql;   // parameters: `params`, then LIMIT and OFFSET
  std::string count_sql;  // parameters: `params`
  std::vector<std::string> params;
};

inline constexpr const char* kQuestionColumns =
    "q.id, q.type, q.title, q.answer, q.analysis, q.options, q.sub_questions, q.category_id, "
    "c.name, q.difficulty, q.status, q.tags, q.created_at, q.updated_at";

QuestionQuerySql build_question_query(const QuestionQuery& query);

}  // namespace varnel::store
