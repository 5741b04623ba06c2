// The rule of the search index: characters and bigrams of every run, case-folded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/search_tokens.h"

using varnel::store::for_each_search_token;
using varnel::store::SearchToken;
using varnel::store::SearchTokenMode;

namespace {

// The tokens joined by spaces; a token at the same position as the one before starts with "=".
std::string tokens_of(const std::string& text, SearchTokenMode mode) {
  std::string out;
  for_each_search_token(text, mode, [&](const SearchToken& token) {
    out += (out.empty() ? "" : " ") + std::string(token.colocated ? "=" : "") + token.text;
    return true;
  });
  return out;
}

}  // namespace

TEST(SearchTokens, DocumentsGiveEveryCharacterAndBigramQueriesTheirBigrams) {
  constexpr auto doc = SearchTokenMode::document;
  constexpr auto query = SearchTokenMode::query;
  struct Case {
    const char* text;
    SearchTokenMode mode;
    const char* tokens;
  };
  const Case cases[] = {
      {"函", doc, "函"},
      {"函数", doc, "函数 =函 数"},
      {"导数值", doc, "导数 =导 数值 =数 值"},
      {"Ab", doc, "ab =a b"},                                     // Latin folds to lower case
      {"f(x)求导", doc, "f( =f (x =( x) =x )求 =) 求导 =求 导"},  // mixed, punctuation kept
      {"ab cd\tE\r\nf", doc, "ab =a b cd =c d e f"},              // blanks end a run
      {"  ", doc, ""},
      {"，。", doc, "，。 =， 。"},       // full-width punctuation
      {"ＡＢ", doc, "ａｂ =ａ ｂ"},       // full-width Latin folds too
      {"a　b", doc, "a　 =a 　b =　 b"},  // an ideographic space is no blank
      {"ΣΑ", doc, "σα =σ α"},
      {"😀好", doc, "😀好 =😀 好"},        // emoji outside the BMP
      {"a\xff", doc, "a\xff =a \xff"},  // a stray byte stays as it is
      {"函", query, "函"},
      {"函数", query, "函数"},
      {"单调递增", query, "单调 调递 递增"},
      {"AB", query, "ab"},
      {"😀", query, "😀"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tokens_of(c.text, c.mode), c.tokens) << c.text;
  }
}

TEST(SearchTokens, TokensPointAtTheBytesTheyComeFrom) {
  std::vector<std::pair<int, int>> ranges;
  for_each_search_token("a 函数", SearchTokenMode::document, [&](const SearchToken& token) {
    ranges.emplace_back(token.start, token.end);
    return true;
  });
  const std::vector<std::pair<int, int>> expected = {{0, 1}, {2, 8}, {2, 5}, {5, 8}};
  EXPECT_EQ(ranges, expected);
}
