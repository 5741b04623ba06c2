#pragma once
// The bank's questions held in memory by their comparison text, for finding near-duplicates.
// Candidates come from an inverted index of character bigrams (each occurrence counted, so that
// the shared count bounds the edit distance), probed by prefix filtering: a text within d edits
// of the query shares at least max(length) - 1 - 2d of its bigrams, so one of the query's rarest
// bigrams must occur in it. The candidates then get their exact edit similarity. Not
// thread-safe: SimilarityService guards it.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/function_ref.h"

namespace varnel::similarity {

// Texts shorter than this (after normalising) are never compared: "计算：" plus a one-letter
// formula says too little to call two questions the same.
inline constexpr std::size_t kMinComparableLength = 4;

struct IndexedQuestion {
  std::string id;
  std::int64_t seq = 0;     // insertion order of the bank
  std::string fingerprint;  // what the bank said of the row when it was read, to spot changes
  std::string status;
  std::optional<std::string> category_id;
  std::string title;  // the stem's preview
  std::u32string text;
};

struct IndexMatch {
  std::uint32_t slot = 0;
  double similarity = 0;
};

class SimilarityIndex {
 public:
  // Adds the question, replacing the one with its id.
  void put(IndexedQuestion question);
  void remove(const std::string& id);
  // Changes what a question is filtered by without touching its text.
  void set_filter_fields(const std::string& id, std::string status,
                         std::optional<std::string> category_id, std::string fingerprint);

  const IndexedQuestion* find(const std::string& id) const;
  std::optional<std::uint32_t> slot_of(const std::string& id) const;
  // Slots are stable until the next put or remove; `live` tells which hold a question.
  std::size_t slot_count() const { return slots_.size(); }
  bool live(std::uint32_t slot) const { return slots_[slot].has_value(); }
  const IndexedQuestion& at(std::uint32_t slot) const { return *slots_[slot]; }
  std::size_t size() const { return by_id_.size(); }
  // Moves on with every put or remove: a reader holding slots checks it is unchanged.
  std::uint64_t generation() const { return generation_; }

  // Every live question with `accept` true whose text reaches `threshold` against `text`,
  // unordered. A text shorter than kMinComparableLength matches nothing.
  std::vector<IndexMatch> matches(const std::u32string& text, double threshold,
                                  FunctionRef<bool(std::uint32_t)> accept) const;

 private:
  void add_postings(std::uint32_t slot, const std::u32string& text);
  void compact();

  std::vector<std::optional<IndexedQuestion>> slots_;
  std::unordered_map<std::string, std::uint32_t> by_id_;
  std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> postings_;
  std::size_t dead_slots_ = 0;
  std::uint64_t generation_ = 0;
};

// The bigram tokens of a text: each bigram with its occurrence number, so that the count two
// texts share is the size of their multiset intersection.
std::vector<std::uint64_t> bigram_tokens(const std::u32string& text);

}  // namespace varnel::similarity
