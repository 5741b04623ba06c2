#include "http/asset_cache.h"

#include <zlib.h>

#include "http/static_files.h"

namespace varnel::http {

namespace fs = std::filesystem;

namespace {

bool worth_compressing(const std::string& type, std::size_t size) {
  if (size < 1024) return false;
  return type.rfind("text/", 0) == 0 || type.rfind("application/json", 0) == 0 ||
         type == "image/svg+xml" || type == "application/wasm";
}

std::string_view trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

}  // namespace

std::string gzip_compress(std::string_view data) {
  z_stream stream{};
  // 15 window bits plus 16 selects the gzip wrapper browsers expect.
  if (deflateInit2(&stream, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return status == Z_STREAM_END ? out : std::string{};
}

bool accepts_gzip(std::string_view accept_encoding) {
  while (!accept_encoding.empty()) {
    const auto comma = accept_encoding.find(',');
    auto item = trim(accept_encoding.substr(0, comma));
    accept_encoding =
        comma == std::string_view::npos ? std::string_view{} : accept_encoding.substr(comma + 1);
    const auto semicolon = item.find(';');
    const auto name = trim(item.substr(0, semicolon));
    if (name != "gzip" && name != "*") continue;
    if (semicolon == std::string_view::npos) return true;
    const auto params = trim(item.substr(semicolon + 1));
    return !(params == "q=0" || params == "q=0.0" || params == "q=0.00" || params == "q=0.000");
  }
  return false;
}

std::shared_ptr<const Asset> AssetCache::get(const fs::path& file) {
  std::error_code error;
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
