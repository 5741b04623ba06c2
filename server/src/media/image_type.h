#pragma once
// Image types recognised from their first bytes; the file name and the sender's claim are ignored.
#include <optional>
#include <string_view>

namespace varnel::media {

struct ImageType {
  std::string_view extension;  // "png"
  std::string_view mime;       // "image/png"
};

std::optional<ImageType> detect_image_type(std::string_view bytes);
std::optional<ImageType> image_type_for_extension(std::string_view extension);

}  // namespace varnel::media
