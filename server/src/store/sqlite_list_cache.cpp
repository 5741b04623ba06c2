/*
 * Answers category subtrees, totals and search matches from memory while the bank generation
 * stands, and otherwise from the caller's connection. Each lookup takes the mutex, lets adopt
 * compare generations, and releases it before touching the database. It then locks again and calls
 * adopt once more, since a newer generation may have arrived during the read; an outdated result
 * still goes to its caller but is not stored. plan_question_list combines these lookups for one
 * query.
 */
#include "store/sqlite_list_cache.h"

#include <unordered_set>

namespace varnel::store {

namespace {

using Children = std::unordered_map<std::string, std::vector<std::string>>;

Children read_tree(Connection& db) {
  Children children;
  auto stmt = db.cached("SELECT id, parent_id FROM categories");
  while (stmt.step()) children[stmt.optional_text(1).value_or("")].push_back(stmt.text(0));
  return children;
}

// Walks breadth first, with `out` as both result and queue. With a holding b and c, and b holding
// d, the root a gives a, b, c, d. Roots that are no category's id are dropped.
std::vector<std::string> walk(const Children& children, const std::vector<std::string>& roots) {
  std::unordered_set<std::string> known;
  for (const auto& [parent, ids] : children) known.insert(ids.begin(), ids.end());
  std::vector<std::string> out;
  std::unordered_set<std::string> seen;
  for (const auto& root : roots) {
    if (known.contains(root) && seen.insert(root).second) out.push_back(root);
  }
  // An index, not an iterator, because push_back may move the elements.
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto found = children.find(out[i]);
    if (found == children.end()) continue;
    for (const auto& child : found->second) {
      if (seen.insert(child).second) out.push_back(child);
    }
  }
  return out;
}

}  // namespace

// Call it with mutex_ held. With generation 7 cached, 6 is refused, 7 keeps the entries and 8
// clears them.
bool QuestionListCache::adopt(std::uint64_t generation) {
  if (generation < generation_) return false;
  if (generation > generation_) {
    generation_ = generation;
    children_.reset();
    totals_.clear();
    matches_.clear();
    matched_questions_ = 0;
  }
  return true;
}

std::vector<std::string> QuestionListCache::category_subtree(
    Connection& db, std::uint64_t generation, const std::vector<std::string>& roots) {
  {
    std::lock_guard lock(mutex_);
    if (adopt(generation) && children_) return walk(*children_, roots);
  }
  // Read outside the lock: readers of other generations need not wait for this one.
  auto children = read_tree(db);
  auto subtree = walk(children, roots);
  std::lock_guard lock(mutex_);
  if (adopt(generation) && !children_) children_ = std::move(children);
  return subtree;
}

std::int64_t QuestionListCache::count(Connection& db, std::uint64_t generation,
                                      const std::string& sql,
                                      const std::vector<std::string>& params,
                                      const std::function<void(Statement&)>& bind) {
  std::string key = sql;
  // The zero byte keeps parameter lists apart: "ab" and the pair "a", "b" give different keys.
  for (const auto& param : params) key.append(1, '\0').append(param);
  {
    std::lock_guard lock(mutex_);
    if (adopt(generation)) {
      if (const auto found = totals_.find(key); found != totals_.end()) return found->second;
    }
  }
  auto stmt = db.prepare(sql);
  if (bind) {
    bind(stmt);
  } else {
    int index = 1;
    for (const auto& param : params) stmt.bind(index++, param);
  }
  stmt.step();
  const auto total = stmt.integer(0);
  std::lock_guard lock(mutex_);
  if (adopt(generation)) {
    if (totals_.size() >= kMaxTotals) totals_.clear();
    totals_[std::move(key)] = total;
  }
  return total;
}

std::shared_ptr<const SearchMatches> QuestionListCache::search_matches(Connection& db,
                                                                       std::uint64_t generation,
                                                                       const std::string& match) {
  {
    std::lock_guard lock(mutex_);
    if (adopt(generation)) {
      if (const auto found = matches_.find(match); found != matches_.end()) return found->second;
    }
  }
  // FTS5 answers the rowids of a query in ascending order.
  auto matches = std::make_shared<SearchMatches>();
  auto stmt = db.prepare("SELECT rowid FROM question_search WHERE question_search MATCH ?");
  stmt.bind(1, match);
  while (stmt.step()) matches->seqs.push_back(stmt.integer(0));
  std::lock_guard lock(mutex_);
  // A result above the limit is returned but never kept. With 3,000,000 seqs held, 1,500,000 more
  // would pass 4,000,000, so the older searches go first; callers still holding them keep them
  // alive through their shared_ptr.
  if (adopt(generation) && matches->seqs.size() <= kMaxMatchedQuestions) {
    if (matched_questions_ + matches->seqs.size() > kMaxMatchedQuestions) {
      matches_.clear();
      matched_questions_ = 0;
    }
    // Another thread may have stored the same search meanwhile; counting only a real insertion
    // keeps the sum right.
    if (matches_.emplace(match, matches).second) matched_questions_ += matches->seqs.size();
  }
  return matches;
}

QuestionListPlan plan_question_list(Connection& db, QuestionListCache& cache,
                                    std::uint64_t generation, const QuestionQuery& query) {
  QuestionListPlan plan;
  if (!query.category_ids.empty()) {
    plan.category_subtree = cache.category_subtree(db, generation, query.category_ids);
  }
  if (!query.search_terms.empty()) {
    auto matches = cache.search_matches(db, generation, search_match(query.search_terms));
    // The largest seq stands in for the bank's size, as it is read from the end of the table
    // without counting; gaps left by deletions can make it higher.
    const auto questions =
        cache.count(db, generation, "SELECT coalesce(max(seq), 0) FROM questions", {});
    plan.search_along_order =
        search_along_order(query, static_cast<std::int64_t>(matches->seqs.size()), questions);
    if (plan.search_along_order) plan.search_matches = std::move(matches);
  }
  return plan;
}

}  // namespace varnel::store
