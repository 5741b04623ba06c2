#pragma once
// What every connection that reads or writes the question search index registers: the FTS5
// tokenizer "varnel_search" (the rule of store/search_tokens.h), and varnel_search_hit(matches,
// seq), which tests a question against the matches of a search found earlier (SearchMatches).
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace varnel::store {

inline constexpr const char* kSearchTokenizer = "varnel_search";

// The questions (by seq) whose text matches one search, ascending. Bound to the SQL function with
// Statement::bind_pointer and kSearchMatchesPointer.
struct SearchMatches {
  std::vector<std::int64_t> seqs;
  bool contains(std::int64_t seq) const {
    return std::binary_search(seqs.begin(), seqs.end(), seq);
  }
};
inline constexpr const char* kSearchMatchesPointer = "varnel_search_matches";

// Registers the tokenizer and the function. Throws SqliteError when SQLite has no FTS5.
void register_search_tokenizer(sqlite3* db);

}  // namespace varnel::store
