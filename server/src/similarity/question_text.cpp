/*
 * Reduces a question's JSON to one string of code points in which differences of layout have
 * vanished. A question is walked as stem, options, then sub-questions, each document being walked
 * as a tree whose nodes add text, formulas or picture marks to a shared output string. Text and
 * formulas go through different filters, since case and braces matter differently in each. Input
 * of an unexpected shape adds nothing instead of raising an error. The stem preview is separate
 * and keeps the readable UTF-8 text.
 */
#include "similarity/question_text.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "bank/content_text.h"

namespace varnel::similarity {

namespace {

using nlohmann::json;

// Bounds the recursion so that deeply nested JSON cannot exhaust the stack. Levels 0 to 64 are
// read and anything deeper is silently left out. Documents and sub-questions keep separate counts.
constexpr int kMaxDepth = 64;

// The lead byte tells how many bytes follow, and each of those adds six bits. For C3 A9, one byte
// follows, the lead keeps 0x03, and (0x03 << 6) | 0x29 gives U+00E9.
std::u32string decode_utf8(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    int extra = lead < 0x80         ? 0
                : lead >> 5 == 0x6  ? 1
                : lead >> 4 == 0xE  ? 2
                : lead >> 3 == 0x1E ? 3
                                    : -1;
    // Catches a stray continuation byte and a sequence cut off by the end of the text, so the loop
    // below never reads past the end.
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size()) {
      ++i;  // a broken sequence is skipped, not guessed at
      continue;
    }
    char32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
    bool valid = true;
    for (int k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0) != 0x80) valid = false;
      code = (code << 6) | (next & 0x3F);
    }
    // After a bad sequence only the lead byte is passed over, so a good character behind it
    // survives: C3 41 still yields "A".
    i += valid ? static_cast<std::size_t>(extra) + 1 : 1;
    if (valid) out.push_back(code);
  }
  return out;
}

// Full-width ASCII forms and the ideographic space to their half-width forms.
char32_t fold_width(char32_t c) {
  // The two ranges run in parallel, 0xFEE0 apart: U+FF21 becomes U+0041, "A".
  if (c >= 0xFF01 && c <= 0xFF5E) return c - 0xFEE0;
  if (c == 0x3000) return U' ';
  return c;
}

// Besides visible blanks this covers the zero-width space and the byte order mark, which would
// otherwise make texts that look the same compare as different.
bool is_space(char32_t c) {
  return c == U' ' || (c >= 0x09 && c <= 0x0D) || c == 0xA0 || c == 0x2028 || c == 0x2029 ||
         (c >= 0x2000 && c <= 0x200B) || c == 0x202F || c == 0x205F || c == 0xFEFF;
}

// ASCII punctuation (not the symbols + < = > ^ | ~ $ `, which carry meaning in a formula or a
// sum), and the Chinese and general punctuation blocks.
bool is_punctuation(char32_t c) {
  if (c < 0x80) {
    constexpr std::u32string_view ascii = U"!\"#%&'()*,-./:;?@[\\]_{}";
    return ascii.find(c) != std::u32string_view::npos;
  }
  // Full-width ASCII marks need no entry because append_text folds first: U+FF0C arrives here as a
  // plain comma.
  return (c >= 0x3001 && c <= 0x303F) || (c >= 0x2010 && c <= 0x2027) ||
         (c >= 0x2030 && c <= 0x205E) || (c >= 0xFE10 && c <= 0xFE1F) ||
         (c >= 0xFE30 && c <= 0xFE6F) || (c >= 0xFF5F && c <= 0xFF65) || c == 0x00A1 ||
         c == 0x00A7 || c == 0x00AB || c == 0x00B6 || c == 0x00B7 || c == 0x00BB || c == 0x00BF ||
         c == 0x2E3A || c == 0x2E3B;
}

// Folding must come first, since the tests and the lower-casing below know only the half-width
// forms. "Ａ，Ｂ" thus becomes "ab". Only ASCII letters are lower-cased.
void append_text(std::u32string& out, std::string_view utf8) {
  for (char32_t c : decode_utf8(utf8)) {
    c = fold_width(c);
    if (is_space(c) || is_punctuation(c)) continue;
    if (c >= U'A' && c <= U'Z') c = c - U'A' + U'a';
    out.push_back(c);
  }
}

// A formula keeps its symbols and case; only what changes its spacing and not its meaning goes:
// white space, the spacing commands, \left and \right, \displaystyle, and grouping braces.
void append_latex(std::u32string& out, std::string_view latex) {
  static constexpr std::array<std::u32string_view, 12> dropped = {U"\\displaystyle",
                                                                  U"\\qquad",
                                                                  U"\\quad",
                                                                  U"\\left",
                                                                  U"\\right",
                                                                  U"\\,",
                                                                  U"\\;",
                                                                  U"\\:",
                                                                  U"\\!",
                                                                  U"\\ ",
                                                                  U"\\>",
                                                                  U"~"};
  const std::u32string text = decode_utf8(latex);
  for (std::size_t i = 0; i < text.size();) {
    bool skipped = false;
    for (auto command : dropped) {
      if (text.compare(i, command.size(), command) != 0) continue;
      // "\left" must not eat the start of "\leftarrow": a letter command ends at a non-letter.
      const std::size_t end = i + command.size();
      // The length is tested first because "~" has no second character. Commands such as "\," are
      // complete in themselves and skip the check on the next letter.
      const bool letters = command.size() > 1 && command[1] >= U'a' && command[1] <= U'z';
      if (letters && end < text.size() &&
          ((text[end] >= U'a' && text[end] <= U'z') || (text[end] >= U'A' && text[end] <= U'Z'))) {
        continue;
      }
      i = end;
      skipped = true;
      break;
    }
    if (skipped) continue;
    // A command not in the list is copied character by character, backslash included:
    // "\frac{1}{2}" becomes "\frac12".
    const char32_t c = fold_width(text[i++]);
    if (is_space(c) || c == U'{' || c == U'}') continue;
    out.push_back(c);
  }
}

// One private-use character per picture, from its address: the same picture gives the same
// character, two pictures most likely two.
char32_t picture_mark(std::string_view source) {
  std::uint32_t hash = 2166136261u;
  for (unsigned char c : source) hash = (hash ^ c) * 16777619u;
  // The remainder is at most 0xFFFD, so the mark lies between U+F0000 and U+FFFFD, inside a
  // private-use plane and within the 21 bits that bigram_tokens keeps.
  return static_cast<char32_t>(0xF0000 + hash % 0xFFFE);
}

// Adds a node's formula or picture first, then its own text, then its children in document order.
// A node of an unknown type still contributes its text and children, and a bare string counts as
// text.
void append_document(std::u32string& out, const json& node, int depth) {
  if (depth > kMaxDepth) return;
  if (node.is_string()) return append_text(out, node.get<std::string>());
  if (!node.is_object()) return;
  const auto type = node.find("type");
  std::string_view kind;
  if (type != node.end() && type->is_string()) kind = type->get_ref<const std::string&>();
  const auto attrs = node.find("attrs");
  const bool has_attrs = attrs != node.end() && attrs->is_object();
  if ((kind == "math" || kind == "mathInline") && has_attrs) {
    if (auto latex = attrs->find("latex"); latex != attrs->end() && latex->is_string()) {
      append_latex(out, latex->get_ref<const std::string&>());
    }
  } else if (kind == "image" && has_attrs) {
    if (auto source = attrs->find("src"); source != attrs->end() && source->is_string()) {
      out.push_back(picture_mark(source->get_ref<const std::string&>()));
    }
  }
  if (auto text = node.find("text"); text != node.end() && text->is_string()) {
    append_text(out, text->get_ref<const std::string&>());
  }
  if (auto children = node.find("content"); children != node.end() && children->is_array()) {
    for (const auto& child : *children) append_document(out, child, depth + 1);
  }
}

// Lets callers chain lookups without checks: a missing key or a non-object gives a shared JSON
// null, which the append functions ignore. Otherwise the reference points into `object` and lives
// no longer than it does.
const json& member(const json& object, const char* key) {
  static const json null_value;
  if (!object.is_object()) return null_value;
  auto found = object.find(key);
  return found == object.end() ? null_value : *found;
}

void append_question(std::u32string& out, const json& title, const json& options,
                     const json& sub_questions, int depth) {
  if (depth > kMaxDepth) return;
  append_document(out, title, 0);
  if (options.is_array()) {
    // The order of the options, and their letters, say nothing about the question.
    std::vector<std::u32string> texts;
    for (const auto& option : options) {
      std::u32string text;
      append_document(text, member(option, "value"), 0);
      texts.push_back(std::move(text));
    }
    // Sorting makes the result independent of the order given: options "7" and "12" yield "127"
    // either way round.
    std::sort(texts.begin(), texts.end());
    for (const auto& text : texts) out += text;
  }
  if (sub_questions.is_array()) {
    // Sub-questions keep their order, unlike options, so swapping two of them changes the text.
    for (const auto& sub : sub_questions) {
      append_question(out, member(sub, "title"), member(sub, "options"),
                      member(sub, "subQuestions"), depth + 1);
    }
  }
}

}  // namespace

std::u32string question_text(const json& title, const json& options, const json& sub_questions) {
  std::u32string out;
  append_question(out, title, options, sub_questions, 0);
  return out;
}

std::u32string normalised_text(std::string_view utf8) {
  std::u32string out;
  append_text(out, utf8);
  return out;
}

std::string stem_preview(const json& title, std::size_t limit) {
  std::string text = bank::content_to_plain_text(title);
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Continuation bytes are passed over, so `count` counts characters and the cut falls just
    // before a lead byte. With limit 2, "é12" is cut at byte 3 and gives "é1".
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (count++ == limit) return text.substr(0, i);
  }
  return text;
}

}  // namespace varnel::similarity
