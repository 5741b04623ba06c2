#pragma once
// The FTS5 tokenizer "varnel_search" (the rule of store/search_tokens.h), registered on one
// connection; every connection that reads or writes the question search index needs it.
#include <sqlite3.h>

namespace varnel::store {

inline constexpr const char* kSearchTokenizer = "varnel_search";

// Throws SqliteError when the connection's SQLite has no FTS5.
void register_search_tokenizer(sqlite3* db);

}  // namespace varnel::store
