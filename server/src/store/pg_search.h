#pragma once
// The question-text search on PostgreSQL, built from the same token rule as the SQLite index
// (search_tokens.h): a row stores the distinct tokens of its text (a text[] under a GIN index) and
// its case-folded text. A word matches when the row holds every token of the word (through the
// index) and the folded text holds the folded word (which restores the order of its bigrams).
#include <string>
#include <string_view>
#include <vector>

namespace varnel::store {

struct PgSearchText {
  std::string folded;               // blanks between runs become one space
  std::vector<std::string> tokens;  // distinct, sorted
};

PgSearchText pg_search_document(std::string_view text);
PgSearchText pg_search_word(std::string_view word);

}  // namespace varnel::store
