#pragma once
// The text two questions are compared by: the stem, the options and the sub-questions, with
// full-width forms folded to half-width, punctuation and white space dropped, LaTeX spacing
// removed and the options in a fixed order, so that retyping, reformatting or shuffling a
// question leaves its text unchanged. Answers and explanations are left out: the same question
// with a different worked answer is still the same question.
#include <nlohmann/json.hpp>
#include <string>

namespace varnel::similarity {

// The comparison text of a question given by its stem, options and sub-questions (each as stored
// or as sent: JSON documents and arrays, or null). Never fails: what is not a document gives "".
std::u32string question_text(const nlohmann::json& title, const nlohmann::json& options,
                             const nlohmann::json& sub_questions);

// The normalised form of plain text (what question_text applies to each text run).
std::u32string normalised_text(std::string_view utf8);

// The plain text of the stem cut at `limit` characters, for the answers' `title`.
std::string stem_preview(const nlohmann::json& title, std::size_t limit = 120);

}  // namespace varnel::similarity
