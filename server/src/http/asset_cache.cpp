/*
 * Answers from memory when a file's size and modification time still match the stored ones, and
 * otherwise reads and compresses it again. The mutex covers only the map, and the assets are
 * shared and const, so a caller can go on using one after a newer one has replaced it.
 */
#include "http/asset_cache.h"

#include "http/gzip.h"
#include "http/static_files.h"

namespace varnel::http {

namespace fs = std::filesystem;

namespace {

bool worth_compressing(const std::string& type, std::size_t size) {
  if (size < 1024) return false;
  return type.rfind("text/", 0) == 0 || type.rfind("application/json", 0) == 0 ||
         type == "image/svg+xml" || type == "application/wasm";
}

}  // namespace

std::shared_ptr<const Asset> AssetCache::get(const fs::path& file) {
  std::error_code error;
  // Taken before the read, so a file changed in between is stored under its old stamp and the new
  // stamp forces another read.
  const auto modified = fs::last_write_time(file, error);
  if (error) return nullptr;
  const auto size = fs::file_size(file, error);
  if (error) return nullptr;
  const auto key = file.string();
  {
    std::lock_guard lock(entries_mutex_);
    if (auto found = entries_.find(key); found != entries_.end() &&
                                         found->second.modified == modified &&
                                         found->second.size == size) {
      return found->second.asset;
    }
  }
  // Read and compress outside the lock; two first requests may both do it, which is harmless.
  auto asset = std::make_shared<Asset>();
  if (!read_file(file, asset->body)) return nullptr;
  asset->type = content_type_for(file);
  if (worth_compressing(asset->type, asset->body.size())) {
    asset->gzip = gzip_compress(asset->body);
    if (asset->gzip.size() >= asset->body.size()) asset->gzip.clear();
  }
  std::lock_guard lock(entries_mutex_);
  entries_[key] = Entry{modified, size, asset};
  return asset;
}

}  // namespace varnel::http
