#pragma once
// Near-duplicate questions: one question against the bank (`similar`) and the whole bank in
// groups (`duplicate_groups`). The index in memory follows the bank lazily: every call first
// reads the bank's version (raised by every bank write, on any instance) and, when it moved,
// reads back only the questions whose row changed. A bank-wide report over a large bank runs on a
// worker thread; its result is kept per bank version and request.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <shared_mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/result.h"
#include "similarity/similarity_index.h"
#include "store/sql_backend.h"

namespace varnel::similarity {

using nlohmann::json;

struct SimilarityOptions {
  // Questions in a report's scope above which it runs as a background job (answered with 202).
  std::size_t background_report_above = 3000;
};

// An answer with its status: 200 with the result, or 202 while a report is being made.
struct StatusAnswer {
  int status = 200;
  json body;
};

class SimilarityService {
 public:
  // `bank_version` answers the bank's current version; it is read before every call.
  SimilarityService(std::unique_ptr<store::SqlBackend> backend,
                    std::function<std::uint64_t()> bank_version, SimilarityOptions options = {});
  ~SimilarityService();
  SimilarityService(const SimilarityService&) = delete;
  SimilarityService& operator=(const SimilarityService&) = delete;

  // {title?, options?, subQuestions?} or {id}, with threshold, limit, includeArchived →
  // {items: [{id, similarity, title}]}, most similar first.
  Result<json> similar(const json& body);
  // {threshold, categoryId?, page, pageSize} → 200 {items: [{questions: [...]}], total}, or
  // 202 {status: "running", progress} while the report is made.
  Result<StatusAnswer> duplicate_groups(const json& body);

 private:
  struct Report {
    bool done = false;
    double progress = 0;
    json groups = json::array();
  };
  struct ReportRequest {
    std::uint64_t version = 0;
    double threshold = 0.8;
    std::optional<std::string> category_id;
    std::string key() const;
  };

  // Brings the index up to the bank's version; answers that version.
  Result<std::uint64_t> sync();
  // The groups of a report; runs under a shared lock of the index. `progress` is told the share
  // done; answers nullopt when `keep_going` says to stop.
  std::optional<json> make_groups(const ReportRequest& request,
                                  const std::function<bool(double)>& keep_going);
  // The live questions a report covers.
  std::vector<std::uint32_t> report_scope(const std::optional<std::string>& category_id) const;
  void run_reports();

  std::unique_ptr<store::SqlBackend> backend_;
  std::function<std::uint64_t()> bank_version_;
  SimilarityOptions options_;

  // Held while the index is brought up to date: one sync at a time.
  std::mutex sync_mutex_;
  std::optional<std::uint64_t> synced_version_;  // guarded by index_mutex_
  // Guards index_, categories_ and synced_version_: shared for reads, unique for a sync's changes.
  mutable std::shared_mutex index_mutex_;
  SimilarityIndex index_;
  std::unordered_map<std::string, std::vector<std::string>> category_children_;

  // Guards reports_, queue_ and stopping_.
  std::mutex reports_mutex_;
  std::condition_variable reports_changed_;
  std::map<std::string, Report> reports_;
  std::deque<ReportRequest> queue_;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace varnel::similarity
