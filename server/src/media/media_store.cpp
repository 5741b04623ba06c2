/*
 * Keeps images as plain files and uses the file system as the only record of what is stored.
 * Storing checks size and type, hashes the bytes into a key, and puts the file in a folder named
 * after the first two characters of that key. Looking up checks the form of the key and rebuilds
 * the same path from it, so the two sides must agree on the layout.
 */
#include "media/media_store.h"

#include <sodium.h>

#include <fstream>

#include "core/random.h"
#include "media/image_type.h"

namespace varnel::media {

namespace fs = std::filesystem;

MediaStore::MediaStore(fs::path root, std::size_t max_bytes)
    : root_(std::move(root)), max_bytes_(max_bytes) {}

Result<StoredMedia> MediaStore::store(std::string_view bytes) {
  if (bytes.empty()) return make_error(ErrorKind::bad_request, "文件为空");
  if (bytes.size() > max_bytes_) {
    // Shifting by 20 turns bytes into whole megabytes, rounding down: 10485760 is shown as 10.
    return make_error(ErrorKind::payload_too_large,
                      "图片过大（上限 " + std::to_string(max_bytes_ >> 20) + " MB）");
  }
  const auto type = detect_image_type(bytes);
  if (!type) {
    return make_error(ErrorKind::unsupported_media, "只支持 PNG、JPEG、GIF、WebP 和 AVIF 图片");
  }
  ensure_sodium();
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  const std::string hash = to_hex(digest, sizeof digest);
  StoredMedia stored{hash + "." + std::string(type->extension)};
  const fs::path folder = root_ / hash.substr(0, 2);
  const fs::path target = folder / stored.key;
  std::error_code error;
  // The name comes from the content, so an existing target already stands for these bytes and
  // nothing is written. If the check itself fails, exists gives false and the normal write goes
  // ahead.
  if (fs::exists(target, error)) return stored;
  fs::create_directories(folder, error);
  if (error) return make_error(ErrorKind::internal, "cannot create " + folder.string());
  // Write aside and rename, so a reader never sees half a file.
  const fs::path temporary = folder / ("." + stored.key + "." + new_record_id());
  {
    std::ofstream out(temporary, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      fs::remove(temporary, error);
      return make_error(ErrorKind::internal, "cannot write " + temporary.string());
    }
  }
  // Both names are in one folder, so the rename stays within one file system. Two uploads of the
  // same image may both get here; the later one replaces the file with the same content.
  fs::rename(temporary, target, error);
  if (error) {
    fs::remove(temporary, error);
    return make_error(ErrorKind::internal, "cannot store " + target.string());
  }
  return stored;
}

std::optional<fs::path> MediaStore::locate(const std::string& key) const {
  const auto dot = key.find('.');
  // Without a dot, find gives npos, which is not 64 either, so substr(65) runs only on a key long
  // enough for it. What follows the dot must equal a known extension exactly.
  if (dot != 64 || !image_type_for_extension(std::string_view(key).substr(65))) return std::nullopt;
  for (std::size_t i = 0; i < 64; ++i) {
    const char c = key[i];
    // Only lower-case hex passes, so no slash or dot can enter the path built below.
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
  }
  fs::path file = root_ / key.substr(0, 2) / key;
  std::error_code error;
  if (!fs::is_regular_file(file, error)) return std::nullopt;
  return file;
}

}  // namespace varnel::media
