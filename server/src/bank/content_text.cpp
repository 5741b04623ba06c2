/*
 * Turns a rich-content JSON tree into one line of plain text, tests whether it holds anything to
 * show, and counts code points in UTF-8 text. Text is built bottom-up: node_text reads a node's
 * own text, appends that of its children and collapses the result. The blank check is a separate
 * walk, because an image or formula yields no text yet still counts as content.
 */
#include "bank/content_text.h"

#include <array>
#include <string_view>

namespace varnel::bank {

namespace {

using nlohmann::json;

bool joins_with_space(const std::string& type) {
  static constexpr std::array<std::string_view, 8> block_types = {
      "doc",        "paragraph",   "heading",    "listItem",
      "bulletList", "orderedList", "blockquote", "codeBlock"};
  for (auto block : block_types) {
    if (type == block) return true;
  }
  return false;
}

std::string collapse(const std::string& text) {
  std::string out;
  bool pending_space = false;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
      // Set only once something has been written, so leading white space vanishes; a trailing
      // space stays pending and is never added. " a \n b " becomes "a b".
      pending_space = !out.empty();
      continue;
    }
    if (pending_space) out += ' ';
    pending_space = false;
    out += c;
  }
  return out;
}

std::string node_text(const json& node, int depth) {
  if (node.is_string()) return node.get<std::string>();
  // Nodes past depth 64 give no text, which bounds the recursion on deeply nested input;
  // has_substance stops at the same depth.
  if (!node.is_object() || depth > 64) return {};
  const std::string type = node.value("type", std::string());
  std::string text;
  if (auto found = node.find("text"); found != node.end() && found->is_string()) {
    text = found->get<std::string>();
  }
  if (type == "hardBreak") text.assign(1, ' ');
  if (auto children = node.find("content"); children != node.end() && children->is_array()) {
    const bool spaced = joins_with_space(type);
    std::string joined;
    bool first = true;
    for (const auto& child : *children) {
      if (!first && spaced) joined += ' ';
      joined += node_text(child, depth + 1);
      first = false;
    }
    text += joined;
  }
  return collapse(text);
}

bool has_substance(const json& node, int depth) {
  if (!node.is_object() || depth > 64) return false;
  const std::string type = node.value("type", std::string());
  if (type == "image" || type == "math" || type == "mathInline") return true;
  if (auto found = node.find("text"); found != node.end() && found->is_string()) {
    if (!collapse(found->get<std::string>()).empty()) return true;
  }
  if (auto children = node.find("content"); children != node.end() && children->is_array()) {
    for (const auto& child : *children) {
      if (has_substance(child, depth + 1)) return true;
    }
  }
  return false;
}

}  // namespace

std::string content_to_plain_text(const json& node) {
  if (node.is_null()) return {};
  return node_text(node, 0);
}

bool is_blank_content(const json& node) { return !has_substance(node, 0); }

std::size_t utf8_length(const std::string& text) {
  std::size_t count = 0;
  for (unsigned char c : text) {
    // Continuation bytes have the form 10xxxxxx and are skipped: E9 A2 98 is one character and
    // adds 1.
    if ((c & 0xC0) != 0x80) ++count;
  }
  return count;
}

}  // namespace varnel::bank
