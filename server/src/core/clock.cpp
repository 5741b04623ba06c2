/*
 * Formats a time point as UTC text with milliseconds and reads the current time as whole Unix
 * seconds.
 */
#include "core/clock.h"

#include <ctime>

namespace varnel {

std::string iso_timestamp(std::chrono::system_clock::time_point when) {
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
  // The count is split into seconds for the calendar fields and a remainder for the fraction: 1500
  // ms gives second 1 and ".500Z".
  const std::time_t seconds = static_cast<std::time_t>(millis / 1000);
  std::tm parts{};
  // gmtime_r fills the local struct instead of a buffer shared between threads.
  gmtime_r(&seconds, &parts);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900,
                parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                static_cast<int>(millis % 1000));
  return buffer;
}

std::int64_t unix_seconds_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace varnel
