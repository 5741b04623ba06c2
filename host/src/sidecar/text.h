#pragma once
// Small text checks shared by the supervisor and the line protocol.
#include <optional>
#include <string>
#include <string_view>

namespace varnel::sidecar {

bool is_valid_utf8(std::string_view text);

// True when JSON text opens more than `limit` arrays and objects inside each other (brackets in
// strings do not count). Cheap enough to run before every parse.
bool nests_deeper_than(std::string_view json_text, std::size_t limit);

// The value of an environment variable when it is set and valid UTF-8.
std::optional<std::string> env_text(const char* name);

}  // namespace varnel::sidecar
