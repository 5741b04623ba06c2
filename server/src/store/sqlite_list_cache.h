#pragma once
// What the question list derives from the bank and may reuse until the bank next changes: the
// category tree (to resolve a category filter to its subtree), the totals of recent filters and
// the matches of recent searches.
// Entries belong to one bank generation (Database::bank_generation); a caller that read an older
// generation than the cache holds computes without the cache.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "store/bank_records.h"
#include "store/sqlite.h"
#include "store/sqlite_question_query.h"

namespace varnel::store {

class QuestionListCache {
 public:
  // The given categories that exist, with all their descendants; a loop in the tree is cut.
  // `db` is read (in the caller's snapshot) only when the tree of `generation` is not cached.
  std::vector<std::string> category_subtree(Connection& db, std::uint64_t generation,
                                            const std::vector<std::string>& roots);

  // The number a counting statement answers; `db` is read only when it is not cached. The key
  // is the text and `params`; `bind`, when given, binds them (and what they stand for).
  std::int64_t count(Connection& db, std::uint64_t generation, const std::string& sql,
                     const std::vector<std::string>& params,
                     const std::function<void(Statement&)>& bind = {});

  // The questions matching an FTS5 query of the search index; `db` is read when not cached.
  std::shared_ptr<const SearchMatches> search_matches(Connection& db, std::uint64_t generation,
                                                      const std::string& match);

 private:
  using Children = std::unordered_map<std::string, std::vector<std::string>>;
  // Clears the entries when `generation` is newer; false when the caller's view is outdated.
  bool adopt(std::uint64_t generation);

  static constexpr std::size_t kMaxTotals = 512;
  // Matches kept at most, over all cached searches (8 bytes each).
  static constexpr std::size_t kMaxMatchedQuestions = 4'000'000;
  std::mutex mutex_;  // guards every member below
  std::uint64_t generation_ = 0;
  std::optional<Children> children_;  // parent id -> child ids; "" holds the roots
  std::unordered_map<std::string, std::int64_t> totals_;
  std::unordered_map<std::string, std::shared_ptr<const SearchMatches>> matches_;
  std::size_t matched_questions_ = 0;  // the seqs held in matches_
};

// Resolves what the list's SQL depends on: the category subtree and the way to the page of a
// search (from the number of matches and the size of the bank).
QuestionListPlan plan_question_list(Connection& db, QuestionListCache& cache,
                                    std::uint64_t generation, const QuestionQuery& query);

}  // namespace varnel::store
