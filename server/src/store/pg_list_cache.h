#pragma once
// What the question list on PostgreSQL derives from the bank and may reuse while the bank's version
// (bank_version, raised by every bank write on any instance) stays the same: the category subtrees
// of recent filters and the totals of recent filters. A caller that read an older version than the
// cache holds gets nothing from it and leaves nothing in it.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace varnel::store {

class PgListCache {
 public:
  std::optional<std::vector<std::string>> subtree(std::int64_t version, const std::string& key) {
    std::lock_guard lock(mutex_);
    if (!adopt(version)) return std::nullopt;
    const auto found = subtrees_.find(key);
    if (found == subtrees_.end()) return std::nullopt;
    return found->second;
  }
  void keep_subtree(std::int64_t version, const std::string& key, std::vector<std::string> ids) {
    std::lock_guard lock(mutex_);
    if (!adopt(version)) return;
    if (subtrees_.size() >= kMaxEntries) subtrees_.clear();
    subtrees_.emplace(key, std::move(ids));
  }

  std::optional<std::int64_t> total(std::int64_t version, const std::string& key) {
    std::lock_guard lock(mutex_);
    if (!adopt(version)) return std::nullopt;
    const auto found = totals_.find(key);
    if (found == totals_.end()) return std::nullopt;
    return found->second;
  }
  void keep_total(std::int64_t version, const std::string& key, std::int64_t total) {
    std::lock_guard lock(mutex_);
    if (!adopt(version)) return;
    if (totals_.size() >= kMaxEntries) totals_.clear();
    totals_.emplace(key, total);
  }

 private:
  // Clears the entries when `version` is newer; false when the caller's view is older.
  bool adopt(std::int64_t version) {
    if (version < version_) return false;
    if (version > version_) {
      version_ = version;
      subtrees_.clear();
      totals_.clear();
    }
    return true;
  }

  static constexpr std::size_t kMaxEntries = 512;
  std::mutex mutex_;  // guards every member below
  std::int64_t version_ = -1;
  std::unordered_map<std::string, std::vector<std::string>> subtrees_;
  std::unordered_map<std::string, std::int64_t> totals_;
};

}  // namespace varnel::store
