#pragma once
// Wall-clock time as the records carry it: ISO 8601 in UTC with milliseconds ("...T10:00:00.000Z"),
// which also sorts correctly as text.
#include <chrono>
#include <cstdint>
#include <string>

namespace varnel {

std::string iso_timestamp(std::chrono::system_clock::time_point when);
inline std::string now_timestamp() { return iso_timestamp(std::chrono::system_clock::now()); }
std::int64_t unix_seconds_now();

}  // namespace varnel
