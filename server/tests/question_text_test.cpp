// The comparison text of questions, their edit similarity, and the bigram index's candidates
// checked against comparing every pair.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "bank_fixtures.h"
#include "similarity/edit_similarity.h"
#include "similarity/question_text.h"
#include "similarity/similarity_index.h"

using namespace varnel::similarity;
using nlohmann::json;
using varnel::testing::doc;

namespace {

// A single title with a text node and then an inline formula, so question_text has to join both
// kinds of content.
json formula_doc(const std::string& before, const std::string& latex) {
  return {
      {"type", "doc"},
      {"content", json::array({{{"type", "paragraph"},
                                {"content", json::array({{{"type", "text"}, {"text", before}},
                                                         {{"type", "mathInline"},
                                                          {"attrs", {{"latex", latex}}}}})}}})}};
}

// Labels go by position, A to H, so the list may hold at most eight texts. Reordering the texts
// therefore gives each moved one another label.
json options(const std::vector<std::string>& texts) {
  json out = json::array();
  const std::string labels = "ABCDEFGH";
  for (std::size_t i = 0; i < texts.size(); ++i) {
    out.push_back({{"label", std::string(1, labels[i])}, {"value", doc(texts[i])}});
  }
  return out;
}

// The floor of 0.0 asks for the full score; with a higher floor, a score below it would come back
// as 0.0.
double similarity_of(const json& a_title, const json& a_options, const json& b_title,
                     const json& b_options) {
  return edit_similarity(question_text(a_title, a_options, nullptr),
                         question_text(b_title, b_options, nullptr), 0.0);
}

}  // namespace

// Brackets show the two rules side by side: in plain text （ ） vanishes, while inside a formula (
// and ) stay. LaTeX braces, the \, space and the \left and \right commands go, so \frac{1}{2}
// becomes \frac12.
TEST(QuestionText, FoldsWidthsAndDropsPunctuationAndSpaceButKeepsFormulaSymbols) {
  EXPECT_EQ(normalised_text("ＡＢＣ，１２３。 x"), U"abc123x");
  EXPECT_EQ(normalised_text("“下列”说法 （ ）正确的是——？"), U"下列说法正确的是");
  EXPECT_EQ(question_text(formula_doc("计算：", "\\frac{1}{2} \\, + \\left( x \\right)"), nullptr,
                          nullptr),
            U"计算\\frac12+(x)");
  // \left must not eat the start of \leftarrow.
  EXPECT_EQ(question_text(formula_doc("", "a \\leftarrow b"), nullptr, nullptr), U"a\\leftarrowb");
}

// Each variant is scored against the same stem and choices. at_least is inclusive and below is
// exclusive, so an exact copy needs the bound 1.01 to let 1.0 through. The changed word swaps 正确
// for 错误, two characters of a 15-character stem, while 42 characters of options stay the same;
// hence a score of at least 0.85 that does not reach 1.0.
TEST(QuestionText, VariantsOfOneQuestionStayCloseAndOtherQuestionsDoNot) {
  const json stem = doc("下列关于光合作用的叙述，正确的是（  ）");
  const json choices = options({"光反应在叶绿体类囊体薄膜上进行", "暗反应不需要酶的参与",
                                "光合作用只在白天进行", "产物只有葡萄糖"});
  struct Case {
    const char* what;
    json title;
    json options;
    double at_least;
    double below;
  };
  const std::vector<Case> cases = {
      {"spacing", doc("下列 关于 光合作用 的叙述 ， 正确 的是（ ）"), choices, 1.0, 1.01},
      {"full-width forms", doc("下列关于光合作用的叙述,正确的是(  )"), choices, 1.0, 1.01},
      {"reordered options", stem,
       options({"产物只有葡萄糖", "光合作用只在白天进行", "光反应在叶绿体类囊体薄膜上进行",
                "暗反应不需要酶的参与"}),
       1.0, 1.01},
      {"changed punctuation", doc("下列关于光合作用的叙述：正确的是？"), choices, 1.0, 1.01},
      {"one changed word", doc("下列关于光合作用的叙述，错误的是（  ）"), choices, 0.85, 1.0},
      {"same subject, another question", doc("下列关于呼吸作用的叙述，错误的是（  ）"),
       options({"有氧呼吸的场所只有线粒体", "无氧呼吸不产生能量", "呼吸作用只在夜间进行",
                "产物都有二氧化碳"}),
       0.0, 0.6},
  };
  for (const auto& c : cases) {
    const double similarity = similarity_of(stem, choices, c.title, c.options);
    EXPECT_GE(similarity, c.at_least) << c.what;
    EXPECT_LT(similarity, c.below) << c.what;
  }
}

TEST(QuestionText, ShortStemsWithDifferentFormulasAreNotTheSame) {
  const auto a =
      question_text(formula_doc("计算：", "\\frac{1}{2}+\\frac{1}{3}"), nullptr, nullptr);
  const auto b = question_text(formula_doc("计算：", "\\sqrt{16}-2^{3}"), nullptr, nullptr);
  EXPECT_LT(edit_similarity(a, b, 0.0), 0.5);
  // Too short to compare at all: matches nothing, even itself.
  SimilarityIndex index;
  // 计算x is three characters long. The query is the same text and the filter admits every slot, so
  // only the length rule can make the answer empty.
  index.put({"short", 1, "", "active", std::nullopt, "",
             question_text(formula_doc("计算：", "x"), nullptr, nullptr)});
  EXPECT_TRUE(index
                  .matches(question_text(formula_doc("计算：", "x"), nullptr, nullptr), 0.5,
                           [](std::uint32_t) { return true; })
                  .empty());
}

// Each b is a with up to seven random edits, which spreads the scores around the floors. With a
// full score of 0.7, say, floors 0.3 and 0.5 must return 0.7, and floors 0.8 and 0.95 exactly 0.0.
TEST(EditSimilarity, BandedAnswerEqualsTheFullOneWhereverItReachesTheFloor) {
  std::mt19937 random(7);
  const std::u32string alphabet = U"甲乙丙丁ab";
  auto text = [&](std::size_t length) {
    std::u32string out;
    for (std::size_t i = 0; i < length; ++i) out.push_back(alphabet[random() % alphabet.size()]);
    return out;
  };
  for (int round = 0; round < 400; ++round) {
    const auto a = text(random() % 30);
    auto b = a;
    for (int edits = static_cast<int>(random() % 8); edits > 0; --edits) {
      // Avoids a modulo by zero: b may start empty, since a has 0 to 29 characters, or be emptied
      // by erasures. Position 0 is still valid for the insert case.
      const std::size_t at = b.empty() ? 0 : random() % b.size();
      switch (random() % 3) {
        case 0:
          // The 6 is the length of alphabet, here and in the replacing case; a changed alphabet
          // needs both changed.
          b.insert(b.begin() + static_cast<long>(at), alphabet[random() % 6]);
          break;
        case 1:
          if (!b.empty()) b.erase(b.begin() + static_cast<long>(at));
          break;
        default:
          if (!b.empty()) b[at] = alphabet[random() % 6];
      }
    }
    const double full = edit_similarity(a, b, 0.0);
    for (double floor : {0.3, 0.5, 0.8, 0.95}) {
      const double banded = edit_similarity(a, b, floor);
      if (full >= floor) {
        EXPECT_DOUBLE_EQ(banded, full);
      } else {
        EXPECT_EQ(banded, 0.0);
      }
    }
  }
}

TEST(SimilarityIndex, CandidatesMissNoPairThatComparingEveryPairFinds) {
  std::mt19937 random(11);
  const std::u32string alphabet =
      U"的一是了我不人在他有这个上们来到时大地为子中你说生国年着就那和要";
  std::vector<std::u32string> texts;
  for (int i = 0; i < 60; ++i) {
    std::u32string t;
    // n is drawn once, before the loop, giving 4 to 43 characters.
    for (std::size_t k = 0, n = 4 + random() % 40; k < n; ++k) {
      t.push_back(alphabet[random() % alphabet.size()]);
    }
    texts.push_back(t);
    // Near copies with a few edits, so that there are pairs at every level.
    for (int copy = 0; copy < 3; ++copy) {
      // Edits only replace characters, so a near copy keeps its length; with 0 edits it is an
      // exact duplicate.
      auto near = t;
      for (int edits = static_cast<int>(random() % 6); edits > 0 && !near.empty(); --edits) {
        near[random() % near.size()] = alphabet[random() % alphabet.size()];
      }
      texts.push_back(near);
    }
  }
  SimilarityIndex index;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    index.put({"q" + std::to_string(i), static_cast<std::int64_t>(i), "", "active", std::nullopt,
               "", texts[i]});
  }
  // Replace and remove some, so that dead slots are in the postings too.
  for (std::size_t i = 0; i < texts.size(); i += 7) index.remove("q" + std::to_string(i));
  for (double threshold : {0.6, 0.75, 0.85, 0.95}) {
    for (std::size_t i = 1; i < texts.size(); i += 3) {
      std::set<std::string> expected;
      for (std::size_t j = 0; j < texts.size(); ++j) {
        // Mirrors the state of the index: q0, q7, q14 and so on were removed, and texts below the
        // minimum length match nothing.
        if (j % 7 == 0 || texts[j].size() < kMinComparableLength) continue;
        if (edit_similarity(texts[i], texts[j], threshold) >= threshold &&
            edit_similarity(texts[i], texts[j], threshold) > 0) {
          expected.insert("q" + std::to_string(j));
        }
      }
      std::set<std::string> found;
      for (const auto& match :
           index.matches(texts[i], threshold, [](std::uint32_t) { return true; })) {
        found.insert(index.at(match.slot).id);
      }
      // Equal sets check both directions: a missing id is a pair that the bigram candidates lost,
      // an extra one is a removed slot or a low score let through. A query text that is still in
      // the index must find itself, since nothing here excludes it.
      EXPECT_EQ(found, expected) << "text " << i << " at " << threshold;
    }
  }
}
