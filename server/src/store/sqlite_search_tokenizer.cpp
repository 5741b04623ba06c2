/*
 * Connects FTS5 to the shared token rule and adds the SQL function that tests a row against an
 * earlier search. Registration fetches FTS5's API through a pointer bound to a query, then hands
 * over the three callbacks. FTS5 calls the tokenizer both to index text and to parse a query, and
 * the flags choose which mode of the rule applies.
 */
#include "store/sqlite_search_tokenizer.h"

#include "store/search_tokens.h"
#include "store/sqlite.h"

namespace varnel::store {

namespace {

// The tokenizer keeps no state: any non-null handle will do.
int create(void*, const char**, int, Fts5Tokenizer** out) {
  static int instance = 0;
  *out = reinterpret_cast<Fts5Tokenizer*>(&instance);
  return SQLITE_OK;
}

void destroy(Fts5Tokenizer*) {}

int tokenize(Fts5Tokenizer*, void* context, int flags, const char* text, int size,
             int (*on_token)(void*, int, const char*, int, int, int)) {
  const auto mode =
      (flags & FTS5_TOKENIZE_QUERY) != 0 ? SearchTokenMode::query : SearchTokenMode::document;
  // Lives outside the callback so that an error code from FTS5, which also makes the callback
  // answer false, is returned to FTS5.
  int rc = SQLITE_OK;
  if (text == nullptr || size <= 0) return rc;
  for_each_search_token(
      std::string_view(text, static_cast<std::size_t>(size)), mode, [&](const SearchToken& token) {
        // A colocated token shares the position of the one before it, so phrase matching counts
        // both as one place.
        rc = on_token(context, token.colocated ? FTS5_TOKEN_COLOCATED : 0, token.text.data(),
                      static_cast<int>(token.text.size()), token.start, token.end);
        return rc == SQLITE_OK;
      });
  return rc;
}

// varnel_search_hit(matches, seq): 1 when `seq` is among the matches, 0 otherwise (also when the
// first argument is not a bound SearchMatches).
void search_hit(sqlite3_context* context, int, sqlite3_value** args) {
  const auto* matches =
      static_cast<const SearchMatches*>(sqlite3_value_pointer(args[0], kSearchMatchesPointer));
  const bool hit = matches != nullptr && matches->contains(sqlite3_value_int64(args[1]));
  sqlite3_result_int(context, hit ? 1 : 0);
}

}  // namespace

void register_search_tokenizer(sqlite3* db) {
  fts5_api* api = nullptr;
  sqlite3_stmt* raw = nullptr;
  int rc = sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &raw, nullptr);
  if (rc != SQLITE_OK) throw SqliteError(rc, sqlite3_errmsg(db));
  Statement stmt(db, raw, true);
  // FTS5 writes its API pointer into `api` during the step, so the bind must come first. The type
  // name must match exactly, or `api` stays null.
  sqlite3_bind_pointer(raw, 1, static_cast<void*>(&api), "fts5_api_ptr", nullptr);
  stmt.step();
  if (api == nullptr) throw SqliteError(SQLITE_ERROR, "SQLite has no FTS5");
  fts5_tokenizer tokenizer{create, destroy, tokenize};
  rc = api->xCreateTokenizer(api, kSearchTokenizer, nullptr, &tokenizer, nullptr);
  if (rc != SQLITE_OK) throw SqliteError(rc, "cannot register the search tokenizer");
  rc = sqlite3_create_function_v2(db, "varnel_search_hit", 2,
                                  SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                  search_hit, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) throw SqliteError(rc, "cannot register varnel_search_hit");
}

}  // namespace varnel::store
