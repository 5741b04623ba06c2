#pragma once
// Splits the runtime's standard output into protocol lines: a line ends at "\n", a "\r" before it
// is dropped, surrounding white space is trimmed and blank lines are skipped. Lines have no length
// limit; bytes after the last "\n" wait for more input.
#include <string>
#include <string_view>
#include <vector>

namespace varnel::sidecar {

class LineFraming {
 public:
  // Appends a chunk and returns every complete, non-blank line it finished.
  std::vector<std::string> feed(std::string_view chunk);
  // The unterminated rest, trimmed, when the stream ends (empty if blank).
  std::string finish();

 private:
  std::string pending_;
};

// Trims ASCII white space around a line.
std::string_view trim_line(std::string_view line);

}  // namespace varnel::sidecar
