#pragma once
// Request bodies as JSON: the size and the nesting depth are checked before the parser sees the
// text, so no body can make the parser, a copy or dump() recurse deeper than kMaxJsonDepth.
#include <cstddef>
#include <nlohmann/json.hpp>
#include <string_view>

#include "core/result.h"

namespace varnel::http {

inline constexpr std::size_t kMaxJsonDepth = 64;

// True when arrays and objects nest deeper than `max_depth` (brackets inside strings do not
// count); stops scanning at the first bracket too deep.
bool json_nests_deeper_than(std::string_view text, std::size_t max_depth);

// Parses a body of at most `limit` bytes: 413 above it, 400 when empty, too deep or not JSON.
Result<nlohmann::json> parse_json_body(std::string_view text, std::size_t limit);

}  // namespace varnel::http
