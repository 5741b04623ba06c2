#pragma once
// Uploaded images under the data folder, content-addressed: the key is the SHA-256 of the bytes
// plus the extension of the detected type, so the same image is stored once.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace varnel::media {

struct StoredMedia {
  std::string key;
};

class MediaStore {
 public:
  MediaStore(std::filesystem::path root, std::size_t max_bytes);

  // Checks the bytes are an image within the size limit and stores them.
  Result<StoredMedia> store(std::string_view bytes);
  // The file of a key, when the key is well-formed and stored.
  std::optional<std::filesystem::path> locate(const std::string& key) const;
  std::size_t max_bytes() const { return max_bytes_; }

 private:
  std::filesystem::path root_;
  std::size_t max_bytes_;
};

}  // namespace varnel::media
