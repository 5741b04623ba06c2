/*
 * Matches the leading bytes of a file against fixed signatures, or an extension against the same
 * table, and returns a copy of the row found, or nullopt.
 */
#include "media/image_type.h"

#include <array>

namespace varnel::media {

namespace {

// detect_image_type picks rows by index, so a reordered or inserted row means changing the indices
// there too.
constexpr std::array<ImageType, 5> kTypes = {{{"png", "image/png"},
                                              {"jpg", "image/jpeg"},
                                              {"gif", "image/gif"},
                                              {"webp", "image/webp"},
                                              {"avif", "image/avif"}}};

// The length test comes first because substr throws when `at` lies past the end; input that is too
// short just fails to match.
bool starts_with(std::string_view bytes, std::string_view prefix, std::size_t at = 0) {
  return bytes.size() >= at + prefix.size() && bytes.substr(at, prefix.size()) == prefix;
}

}  // namespace

std::optional<ImageType> detect_image_type(std::string_view b) {
  using namespace std::string_view_literals;
  if (starts_with(b, "\x89PNG\r\n\x1a\n"sv)) return kTypes[0];
  if (starts_with(b, "\xff\xd8\xff"sv)) return kTypes[1];
  if (starts_with(b, "GIF87a"sv) || starts_with(b, "GIF89a"sv)) return kTypes[2];
  // RIFF is a general container: four size bytes follow its tag, then the format name at offset 8.
  if (starts_with(b, "RIFF"sv) && starts_with(b, "WEBP"sv, 8)) return kTypes[3];
  if (starts_with(b, "ftypavif"sv, 4) || starts_with(b, "ftypavis"sv, 4)) return kTypes[4];
  return std::nullopt;
}

std::optional<ImageType> image_type_for_extension(std::string_view extension) {
  for (const auto& type : kTypes) {
    if (type.extension == extension) return type;
  }
  return std::nullopt;
}

}  // namespace varnel::media
