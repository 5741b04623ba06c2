/*
 * Refuses a body by the cheapest test first: size, emptiness, a linear scan for nesting, and only
 * then the parser. Refusals come back as error values.
 */
#include "http/json_body.h"

#include <string>

namespace varnel::http {

// Both bracket kinds share one counter. With max_depth 2, [[1]] passes, while [[[ returns true at
// the third bracket.
bool json_nests_deeper_than(std::string_view text, std::size_t max_depth) {
  std::size_t depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (const char c : text) {
    if (in_string) {
      // A backslash shields just the next character, so an escaped quote does not end the string
      // and brackets after it stay uncounted.
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        in_string = true;
        break;
      case '[':
      case '{':
        if (++depth > max_depth) return true;
        break;
      case ']':
      case '}':
        // An unbalanced closer is the parser's to refuse; it cannot deepen anything.
        if (depth > 0) --depth;
        break;
      default:
        break;
    }
  }
  return false;
}

Result<nlohmann::json> parse_json_body(std::string_view text, std::size_t limit) {
  if (text.size() > limit) {
    return make_error(ErrorKind::payload_too_large,
                      "请求体过大（上限 " + std::to_string(limit >> 20) + " MB）");
  }
  if (text.empty()) return make_error(ErrorKind::bad_request, "请求体不能为空");
  if (json_nests_deeper_than(text, kMaxJsonDepth)) {
    return make_error(ErrorKind::bad_request,
                      "请求体嵌套层级过深（最多 " + std::to_string(kMaxJsonDepth) + " 层）");
  }
  // The last argument turns exceptions off, so a syntax error yields a discarded value instead.
  auto body = nlohmann::json::parse(text, nullptr, false);
  if (body.is_discarded()) return make_error(ErrorKind::bad_request, "请求体不是合法的 JSON");
  return body;
}

}  // namespace varnel::http
