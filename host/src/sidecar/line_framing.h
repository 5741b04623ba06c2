#pragma once
// Splits the runtime's output streams into lines: a line ends at "\n", the "\r" before it is
// dropped and blank lines are skipped. Protocol lines (standard output) are also trimmed of
// surrounding white space; standard error lines keep their own spaces, as the runtime wrote them.
// Lines have no length limit; bytes after the last "\n" wait for more input.
#include <string>
#include <string_view>
#include <vector>

namespace varnel::sidecar {

class LineFraming {
 public:
  enum class Spaces { kTrim, kKeep };

  explicit LineFraming(Spaces spaces = Spaces::kTrim) : spaces_(spaces) {}

  // Appends a chunk and returns every complete, non-blank line it finished.
  std::vector<std::string> feed(std::string_view chunk);
  // The unterminated rest when the stream ends (empty if blank).
  std::string finish();

 private:
  // The finished line as this framing hands it out; empty when blank.
  std::string_view shape(std::string_view line) const;

  Spaces spaces_;
  std::string pending_;
};

// Trims ASCII white space around a line.
std::string_view trim_line(std::string_view line);

}  // namespace varnel::sidecar
