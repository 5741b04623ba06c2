#pragma once
// The rule of the question-text search index, in one place so that every store builds the same
// tokens. Text is split into runs at blanks (space, tab, CR, LF: the characters that also separate
// search words); every other code point is a character of its run, case-folded the way SQLite's
// FTS5 folds (the trigram index this replaced matched case-insensitively). In a document every
// character yields itself and, with the next character of its run, a bigram at the same position;
// a search word yields the consecutive bigrams of its run, or the lone character when it has one.
// A word therefore matches exactly the texts holding it as a (case-folded) substring, whatever its
// length: one character through the single-character tokens, more through a phrase of bigrams.
#include <functional>
#include <string>
#include <string_view>

namespace varnel::store {

enum class SearchTokenMode { document, query };

struct SearchToken {
  std::string text;  // UTF-8, case-folded: one character or a bigram
  int start = 0;     // byte range in the input the token comes from
  int end = 0;
  bool colocated = false;  // at the same position as the token before it
};

// Calls `emit` for every token of `text`; stops early (answering false) when `emit` answers false.
bool for_each_search_token(std::string_view text, SearchTokenMode mode,
                           const std::function<bool(const SearchToken&)>& emit);

// The case folding of the index: SQLite's FTS5 Unicode folding, without removing diacritics.
char32_t fold_search_character(char32_t c);

}  // namespace varnel::store
