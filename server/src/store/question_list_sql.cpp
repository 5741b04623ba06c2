/*
 * Writes the ORDER BY text of the question list and estimates whether walking that order beats
 * collecting a search's matches first. Both functions work from the sort and paging fields of one
 * QuestionQuery and run no SQL themselves. The text is put together from fixed column names and
 * keywords, so no value needs binding.
 */
#include "store/question_list_sql.h"

namespace varnel::store {

std::string question_order_by(const QuestionQuery& query) {
  const char* dir = query.descending ? "DESC" : "ASC";
  constexpr const char* tie = "q.updated_at DESC, q.seq DESC";
  if (!query.sort) return tie;
  switch (*query.sort) {
    case SortField::updated_at:
      // seq takes the same direction as the timestamp, which makes ascending the exact reverse of
      // descending.
      return std::string("q.updated_at ") + dir + ", q.seq " + dir;
    case SortField::created_at:
      return std::string("q.created_at ") + dir + ", q.seq " + dir;
    case SortField::type:
      return std::string(
                 "CASE q.type WHEN 'single_choice' THEN 0 WHEN 'multiple_choice' THEN 1 "
                 "WHEN 'composite' THEN 2 WHEN 'short_answer' THEN 3 "
                 "WHEN 'fill_in_the_blank' THEN 4 ELSE 5 END ") +
             dir + ", " + tie;
    case SortField::difficulty:
      return std::string(
                 "CASE q.difficulty WHEN 'easy' THEN 0 WHEN 'medium' THEN 1 WHEN 'hard' THEN 2 "
                 "ELSE 3 END ") +
             dir + ", " + tie;
    case SortField::status:
      return std::string(
                 "CASE q.status WHEN 'active' THEN 0 WHEN 'draft' THEN 1 WHEN 'archived' THEN 2 "
                 "ELSE 3 END ") +
             dir + ", " + tie;
    case SortField::category:
      // NULLS LAST keeps uncategorised questions at the end in both directions.
      return std::string("c.name ") + dir + " NULLS LAST, " + tie;
  }
  return tie;
}

bool search_along_order(const QuestionQuery& query, std::int64_t matches, std::int64_t questions) {
  const bool indexed_sort =
      !query.sort || *query.sort == SortField::updated_at || *query.sort == SortField::created_at;
  // Zero matches must leave here, before the division below.
  if (!indexed_sort || matches <= 0) return false;
  // Along the order, a page costs about (rows before its end) * questions / matches cheap index
  // steps; through the matches, one wide row read (some 30 index steps) per match.
  constexpr double kRowReadCost = 30;
  // Page 2 of 20 rows, 100000 questions and 1000 matches: 40 * 100000 / 1000 = 4000 steps against
  // 30000, so the order wins. With 100 matches it is 40000 against 3000, and the matches win.
  const double rows = static_cast<double>(query.page) * static_cast<double>(query.page_size);
  const double along = rows * static_cast<double>(questions) / static_cast<double>(matches);
  return along < kRowReadCost * static_cast<double>(matches);
}

}  // namespace varnel::store
