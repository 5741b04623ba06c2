/*
 * Rebuilds lines from chunks that may be cut anywhere. feed keeps the unfinished tail in pending_
 * between calls, so finish has to follow the last feed to hand that tail out; shape applies the
 * same rules to both.
 */
#include "sidecar/line_framing.h"

namespace varnel::sidecar {

std::string_view trim_line(std::string_view line) {
  constexpr std::string_view kSpace = " \t\r\n\f\v";
  const auto first = line.find_first_not_of(kSpace);
  if (first == std::string_view::npos) {
    return {};
  }
  const auto last = line.find_last_not_of(kSpace);
  return line.substr(first, last - first + 1);
}

std::string_view LineFraming::shape(std::string_view line) const {
  if (trim_line(line).empty()) {
    return {};
  }
  if (spaces_ == Spaces::kTrim) {
    return trim_line(line);
  }
  if (line.ends_with('\r')) {
    line.remove_suffix(1);
  }
  return line;
}

std::vector<std::string> LineFraming::feed(std::string_view chunk) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Feeding "a\nb" returns "a" and keeps "b"; feeding "c\n" next returns "bc".
  for (auto nl = chunk.find('\n'); nl != std::string_view::npos; nl = chunk.find('\n', start)) {
    // Only the part before the first newline of this chunk continues the pending line.
    pending_.append(chunk.substr(start, nl - start));
    // The view points into pending_, so it must be copied before the clear below.
    if (auto line = shape(pending_); !line.empty()) {
      lines.emplace_back(line);
    }
    pending_.clear();
    start = nl + 1;
  }
  pending_.append(chunk.substr(start));
  return lines;
}

std::string LineFraming::finish() {
  std::string rest(shape(pending_));
  pending_.clear();
  return rest;
}

}  // namespace varnel::sidecar
