/*
 * Builds the smallest rich-text document, one paragraph with one text node, and uses it as the
 * stem of a question whose answer and analysis are present but null, as the contract requires.
 */
#pragma once
// Small builders of bank request bodies.
#include <nlohmann/json.hpp>
#include <string>

namespace varnel::testing {

inline nlohmann::json doc(const std::string& text) {
  return {{"type", "doc"},
          {"content",
           nlohmann::json::array(
               {{{"type", "paragraph"},
                 {"content", nlohmann::json::array({{{"type", "text"}, {"text", text}}})}}})}};
}

inline nlohmann::json question(const std::string& stem, const std::string& type = "short_answer") {
  return {{"type", type}, {"title", doc(stem)}, {"answer", nullptr}, {"analysis", nullptr}};
}

}  // namespace varnel::testing
