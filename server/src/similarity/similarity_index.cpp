/*
 * Keeps questions in numbered slots, with one map from id to slot and another from bigram token to
 * the slots containing it. Adding and removing keep the three in step; a removed question leaves
 * an empty slot behind until compaction renumbers the rest. A search narrows by shared bigrams,
 * then by length, and computes the edit similarity only for what is left. Slot numbers are
 * therefore valid only while the generation stays the same.
 */
#include "similarity/similarity_index.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "similarity/edit_similarity.h"

namespace varnel::similarity {

// "aaa" holds the pair "aa" twice and yields two different tokens, with occurrence 0 and 1. No
// token repeats within one text, so a slot enters a posting list at most once.
std::vector<std::uint64_t> bigram_tokens(const std::u32string& text) {
  std::vector<std::uint64_t> tokens;
  if (text.size() < 2) return tokens;
  tokens.reserve(text.size() - 1);
  std::unordered_map<std::uint64_t, std::uint64_t> seen;
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    // Code points fit in 21 bits: the pair in 42, the occurrence number above them.
    const std::uint64_t pair = (static_cast<std::uint64_t>(text[i] & 0x1FFFFF) << 21) |
                               static_cast<std::uint64_t>(text[i + 1] & 0x1FFFFF);
    const std::uint64_t occurrence = seen[pair]++;
    tokens.push_back(pair | (occurrence << 42));
  }
  return tokens;
}

void SimilarityIndex::add_postings(std::uint32_t slot, const std::u32string& text) {
  for (auto token : bigram_tokens(text)) postings_[token].push_back(slot);
}

void SimilarityIndex::put(IndexedQuestion question) {
  // This has to precede taking the slot number, because removal may compact and change the size of
  // slots_.
  remove(question.id);
  const auto slot = static_cast<std::uint32_t>(slots_.size());
  add_postings(slot, question.text);
  by_id_[question.id] = slot;
  // The question is moved away here, so its text and id are used before this line.
  slots_.emplace_back(std::move(question));
  ++generation_;
}

void SimilarityIndex::remove(const std::string& id) {
  auto found = by_id_.find(id);
  if (found == by_id_.end()) return;
  // The slot is emptied, not erased: erasing would shift the later slots, whose numbers postings_
  // and by_id_ hold.
  slots_[found->second].reset();
  by_id_.erase(found);
  ++dead_slots_;
  ++generation_;
  // Postings keep dead slots until they outnumber the live ones.
  if (dead_slots_ > 1024 && dead_slots_ > by_id_.size()) compact();
}

// Renumbers the live questions in their present order and rebuilds both maps from them, since the
// old numbers no longer hold. The generation is not touched here because remove, the caller, has
// already moved it on.
void SimilarityIndex::compact() {
  std::vector<std::optional<IndexedQuestion>> live;
  live.reserve(by_id_.size());
  for (auto& slot : slots_) {
    if (slot) live.push_back(std::move(slot));
  }
  slots_ = std::move(live);
  postings_.clear();
  by_id_.clear();
  for (std::uint32_t slot = 0; slot < slots_.size(); ++slot) {
    by_id_[slots_[slot]->id] = slot;
    add_postings(slot, slots_[slot]->text);
  }
  dead_slots_ = 0;
}

// The text stays as it is, so the postings, the slot and the generation remain valid. An unknown
// id is ignored.
void SimilarityIndex::set_filter_fields(const std::string& id, std::string status,
                                        std::optional<std::string> category_id,
                                        std::string fingerprint) {
  auto found = by_id_.find(id);
  if (found == by_id_.end()) return;
  auto& question = *slots_[found->second];
  question.status = std::move(status);
  question.category_id = std::move(category_id);
  question.fingerprint = std::move(fingerprint);
}

const IndexedQuestion* SimilarityIndex::find(const std::string& id) const {
  auto found = by_id_.find(id);
  // An id in by_id_ refers to a filled slot, so the dereference holds. The pointer leads into
  // slots_ and must not be kept across a put or remove.
  return found == by_id_.end() ? nullptr : &*slots_[found->second];
}

std::optional<std::uint32_t> SimilarityIndex::slot_of(const std::string& id) const {
  auto found = by_id_.find(id);
  if (found == by_id_.end()) return std::nullopt;
  return found->second;
}

std::vector<IndexMatch> SimilarityIndex::matches(const std::u32string& text, double threshold,
                                                 FunctionRef<bool(std::uint32_t)> accept) const {
  std::vector<IndexMatch> found;
  const std::size_t length = text.size();
  if (length < kMinComparableLength) return found;
  threshold = std::clamp(threshold, 0.0, 1.0);
  // Lengths that can reach the threshold at all: shorter / longer >= threshold.
  const auto min_length =
      static_cast<std::size_t>(std::ceil(threshold * static_cast<double>(length) - 1e-9));
  // For a query of 20 characters and a threshold of 0.8, lengths from 16 to 25 remain. At
  // threshold 0 there is no upper limit, which also avoids dividing by zero.
  const double max_length = threshold > 0 ? static_cast<double>(length) / threshold + 1e-9
                                          : std::numeric_limits<double>::infinity();
  auto consider = [&](std::uint32_t slot) {
    // Postings may still name emptied slots, so liveness is tested first and `accept` sees only
    // live ones.
    if (!slots_[slot] || !accept(slot)) return;
    const auto& other = slots_[slot]->text;
    if (other.size() < kMinComparableLength || other.size() < min_length ||
        static_cast<double>(other.size()) > max_length) {
      return;
    }
    const double similarity = edit_similarity(text, other, threshold);
    // The test against 0 matters at threshold 0, where texts with nothing in common would
    // otherwise count as matches.
    if (similarity > 0 && similarity >= threshold) found.push_back({slot, similarity});
  };

  // Bigrams the two texts must share: (2t - 1) * max(length) - 1, at least (2t - 1) * length - 1.
  const double must_share = (2 * threshold - 1) * static_cast<double>(length) - 1;
  // For length 20 and threshold 0.8 this is 0.6 * 20 - 1 = 11 shared bigrams.
  const auto required = static_cast<std::int64_t>(std::ceil(must_share - 1e-9));
  auto tokens = bigram_tokens(text);
  if (required <= 0) {
    // Below about one half nothing is shared for certain: every question is a candidate.
    for (std::uint32_t slot = 0; slot < slots_.size(); ++slot) consider(slot);
    return found;
  }
  auto frequency = [&](std::uint64_t token) {
    auto list = postings_.find(token);
    return list == postings_.end() ? std::size_t{0} : list->second.size();
  };
  // Rare tokens go first so that the lists read below are short. A token absent from the index has
  // frequency 0 and still uses up a place in the prefix.
  std::sort(tokens.begin(), tokens.end(),
            [&](std::uint64_t a, std::uint64_t b) { return frequency(a) < frequency(b); });
  // With 19 tokens and 11 required, a match lacks at most 8, so one of any 9 must occur in it: 19
  // - 11 + 1 = 9. The clamp of the threshold to 1 keeps `required` within the token count, so the
  // subtraction cannot wrap.
  const std::size_t prefix = tokens.size() - static_cast<std::size_t>(required) + 1;
  std::vector<std::uint32_t> candidates;
  for (std::size_t i = 0; i < prefix && i < tokens.size(); ++i) {
    auto list = postings_.find(tokens[i]);
    if (list != postings_.end()) {
      candidates.insert(candidates.end(), list->second.begin(), list->second.end());
    }
  }
  // A slot may turn up under several tokens; removing repeats has it compared, and reported, only
  // once.
  std::sort(candidates.begin(), candidates.end());
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
  for (auto slot : candidates) consider(slot);
  return found;
}

}  // namespace varnel::similarity
