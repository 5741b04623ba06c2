#pragma once
// Plain text of rich-content documents (for search and emptiness checks).
#include <nlohmann/json.hpp>
#include <string>

namespace varnel::bank {

// The single-line text of a document: text runs and hard breaks, block children joined by one
// space, white space collapsed; formulas and images give nothing.
std::string content_to_plain_text(const nlohmann::json& node);
// True for null, the empty document and a document with no text, formula or image in it.
bool is_blank_content(const nlohmann::json& node);
// Number of Unicode code points in UTF-8 text.
std::size_t utf8_length(const std::string& text);

}  // namespace varnel::bank
