#pragma once
// The built interface's files, read and gzip-compressed once per version of each file, so that a
// page load does not pay for compressing the same script again on every request.
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace varnel::http {

struct Asset {
  std::string body;
  std::string gzip;  // empty when compression does not pay (binary types, tiny files)
  std::string type;
};

class AssetCache {
 public:
  // The file's current contents; re-read when its size or modification time changed.
  std::shared_ptr<const Asset> get(const std::filesystem::path& file);

 private:
  struct Entry {
    std::filesystem::file_time_type modified;
    std::uintmax_t size = 0;
    std::shared_ptr<const Asset> asset;
  };
  std::mutex entries_mutex_;
  std::unordered_map<std::string, Entry> entries_;
};

}  // namespace varnel::http
