/*
 * Turns a QuestionQuery into a page statement and a count statement that share one WHERE clause
 * and one parameter list. Each filter adds its condition and its values at the same moment,
 * because the placeholders are positional: reordering one without the other binds values to the
 * wrong filter. Category ids come first, since their WITH clause opens both statements. The page
 * statement ends in two more placeholders, for LIMIT and OFFSET, which are not in params.
 */
#include "store/question_query_sql.h"

namespace varnel::store {

namespace {

// Counts characters by skipping UTF-8 continuation bytes (10xxxxxx): two Chinese characters take
// six bytes but count as 2.
std::size_t code_points(const std::string& text) {
  std::size_t count = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0) != 0x80) ++count;
  }
  return count;
}

// A count of 3 gives "?, ?, ?". Callers skip empty lists first, as zero would leave an empty IN
// ().
std::string placeholders(std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += i == 0 ? "?" : ", ?";
  return out;
}

// A phrase for FTS5: the whole word in double quotes, inner quotes doubled.
std::string fts_phrase(const std::string& word) {
  // Inside quotes FTS5 reads words such as AND, and signs such as *, as plain text. The word a"b
  // becomes "a""b".
  std::string out = "\"";
  for (char c : word) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// Matches the word anywhere in the text. Wildcards in it are taken literally, so 50% becomes
// %50\%%; this relies on the ESCAPE clause of the condition that uses the pattern.
std::string like_pattern(const std::string& word) {
  std::string out = "%";
  for (char c : word) {
    if (c == '%' || c == '_' || c == '\\') out += '\\';
    out += c;
  }
  return out + "%";
}

// Every ordering ends in seq, so that rows with equal sort values and timestamps keep a fixed
// order; otherwise OFFSET paging could repeat or skip them between pages.
std::string order_by(const QuestionQuery& query) {
  const char* dir = query.descending ? "DESC" : "ASC";
  constexpr const char* tie = "q.updated_at DESC, q.seq DESC";
  if (!query.sort) return tie;
  switch (*query.sort) {
    case SortField::updated_at:
      return std::string("q.updated_at ") + dir + ", q.seq " + dir;
    case SortField::created_at:
      return std::string("q.created_at ") + dir + ", q.seq " + dir;
    case SortField::type:
      // Types sort by this ranking, not alphabetically. A type outside the list ranks 5: last when
      // ascending, first when descending.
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
      return std::string("c.name ") + dir + " NULLS LAST, " + tie;
  }
  return tie;
}

}  // namespace

QuestionQuerySql build_question_query(const QuestionQuery& query) {
  QuestionQuerySql sql;
  std::string with;
  std::vector<std::string> where;
  // An empty list means no filter, and adds neither condition nor values.
  auto in_list = [&](const char* column, const std::vector<std::string>& values) {
    if (values.empty()) return;
    where.push_back(std::string(column) + " IN (" + placeholders(values.size()) + ")");
    sql.params.insert(sql.params.end(), values.begin(), values.end());
  };

  if (!query.category_ids.empty()) {
    // The chosen categories with all their descendants; UNION also stops on a cycle.
    with = "WITH RECURSIVE chosen(id) AS (SELECT id FROM categories WHERE id IN (" +
           placeholders(query.category_ids.size()) +
           ") UNION SELECT c.id FROM categories c JOIN chosen ON c.parent_id = chosen.id) ";
    // Assigning instead of appending works because nothing has been bound before this point.
    sql.params = query.category_ids;
    where.push_back(query.uncategorised
                        ? "(q.category_id IN (SELECT id FROM chosen) OR q.category_id IS NULL)"
                        : "q.category_id IN (SELECT id FROM chosen)");
  } else if (query.uncategorised) {
    where.push_back("q.category_id IS NULL");
  }
  in_list("q.type", query.types);
  in_list("q.difficulty", query.difficulties);
  // Archived questions stay hidden unless the status filter names them.
  if (query.statuses.empty()) {
    where.push_back("q.status <> 'archived'");
  } else {
    in_list("q.status", query.statuses);
  }
  // One matching tag is enough, and only its value is compared, not its kind.
  if (!query.tags.empty()) {
    where.push_back("q.seq IN (SELECT question_seq FROM question_tags WHERE value IN (" +
                    placeholders(query.tags.size()) + "))");
    sql.params.insert(sql.params.end(), query.tags.begin(), query.tags.end());
  }
  // Three characters and more go through the trigram index; shorter words scan the text
  // kept by that index (trigrams cannot match them).
  std::string match;
  // All long words share one MATCH parameter: the words line and plane give "line" AND "plane", so
  // a question must hold both.
  for (const auto& word : query.search_terms) {
    if (code_points(word) >= 3) {
      match += (match.empty() ? "" : " AND ") + fts_phrase(word);
    }
  }
  if (!match.empty()) {
    where.push_back("q.seq IN (SELECT rowid FROM question_search WHERE question_search MATCH ?)");
    sql.params.push_back(match);
  }
  // A second pass, because the values of the short words must follow the MATCH parameter just as
  // their conditions follow its condition.
  for (const auto& word : query.search_terms) {
    if (code_points(word) < 3) {
      // The index's own copy of the text is narrow, so scanning it beats reading every row.
      where.push_back(
          "q.seq IN (SELECT id FROM question_search_content WHERE c0 LIKE ? ESCAPE '\\')");
      sql.params.push_back(like_pattern(word));
    }
  }
  // An unset flag filters nothing, while false asks for questions without the feature.
  auto flag = [&](const char* condition, const std::optional<bool>& value) {
    if (value) where.push_back(std::string(condition) + (*value ? " = 1" : " = 0"));
  };
  flag("q.has_analysis", query.has_analysis);
  // Compares the stored JSON text, so this depends on an empty tag list being written exactly as
  // [].
  flag("(q.tags <> '[]')", query.has_tags);
  flag("q.has_options", query.has_options);

  std::string condition;
  for (const auto& part : where) condition += (condition.empty() ? "" : " AND ") + part;
  if (condition.empty()) condition = "1";
  // The LEFT JOIN supplies c.name for the columns and the category sort, and keeps questions that
  // have no category.
  sql.page_sql = with + "SELECT " + kQuestionColumns +
                 " FROM questions q LEFT JOIN categories c ON c.id = q.category_id WHERE " +
                 condition + " ORDER BY " + order_by(query) + " LIMIT ? OFFSET ?";
  // No join is needed here, as no condition in the WHERE clause refers to c.
  sql.count_sql = with + "SELECT count(*) FROM questions q WHERE " + condition;
  return sql;
}

}  // namespace varnel::store
