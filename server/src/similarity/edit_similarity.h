#pragma once
// How alike two comparison texts are: 1 - (edit distance / length of the longer), so that one
// changed word in a thirty-character question still scores about 0.9.
#include <cstddef>
#include <string>

namespace varnel::similarity {

// The similarity of `a` and `b` when it is at least `floor`, else 0. Only the band of edits
// that could still reach `floor` is computed, so a far-off pair costs little.
double edit_similarity(const std::u32string& a, const std::u32string& b, double floor);

// The most edits two texts of these lengths may differ by and still reach `floor`.
std::size_t allowed_edits(std::size_t length_a, std::size_t length_b, double floor);

}  // namespace varnel::similarity
