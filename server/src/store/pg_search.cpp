#include "store/pg_search.h"

#include <algorithm>
#include <map>

#include "store/search_tokens.h"

namespace varnel::store {

namespace {

PgSearchText build(std::string_view text, SearchTokenMode mode) {
  PgSearchText out;
  // In document mode every character of a run yields itself; at one start, the shortest token
  // is that character (a bigram starting there reaches further).
  std::map<int, std::pair<int, std::string>> characters;  // start -> (end, folded character)
  for_each_search_token(text, SearchTokenMode::document, [&](const SearchToken& token) {
    auto [at, inserted] = characters.try_emplace(token.start, token.end, token.text);
    if (!inserted && token.end < at->second.first) at->second = {token.end, token.text};
    if (mode == SearchTokenMode::document) out.tokens.push_back(token.text);
    return true;
  });
  if (mode == SearchTokenMode::query) {
    for_each_search_token(text, mode, [&](const SearchToken& token) {
      out.tokens.push_back(token.text);
      return true;
    });
  }
  int previous_end = -1;
  for (const auto& [start, character] : characters) {
    if (previous_end >= 0 && start > previous_end) out.folded += ' ';
    out.folded += character.second;
    previous_end = character.first;
  }
  std::sort(out.tokens.begin(), out.tokens.end());
  out.tokens.erase(std::unique(out.tokens.begin(), out.tokens.end()), out.tokens.end());
  return out;
}

}  // namespace

PgSearchText pg_search_document(std::string_view text) {
  return build(text, SearchTokenMode::document);
}

PgSearchText pg_search_word(std::string_view word) { return build(word, SearchTokenMode::query); }

}  // namespace varnel::store
