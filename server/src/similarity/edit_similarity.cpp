#include "similarity/edit_similarity.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace varnel::similarity {

std::size_t allowed_edits(std::size_t length_a, std::size_t length_b, double floor) {
  const auto longer = static_cast<double>(std::max(length_a, length_b));
  // A small allowance, so that a pair exactly at the floor is not lost to rounding.
  return static_cast<std::size_t>(std::floor((1.0 - floor) * longer + 1e-9));
}

double edit_similarity(const std::u32string& a, const std::u32string& b, double floor) {
  const std::size_t longer = std::max(a.size(), b.size());
  if (longer == 0) return 1.0;
  const std::size_t limit = allowed_edits(a.size(), b.size(), floor);
  const std::size_t gap = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
  if (gap > limit) return 0.0;
  // Ukkonen's band: only cells with |i - j| <= limit can lie on a path within the limit.
  const std::size_t over = limit + 1;
  std::vector<std::size_t> previous(b.size() + 1, over);
  std::vector<std::size_t> current(b.size() + 1, over);
  for (std::size_t j = 0; j <= std::min(b.size(), limit); ++j) previous[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    const std::size_t from = i > limit ? i - limit : 1;
    const std::size_t to = std::min(b.size(), i + limit);
    // Cells just outside the band are read by this row and the next: they count as too far.
    current[from - 1] = from == 1 && i <= limit ? i : over;
    if (to < b.size()) current[to + 1] = over;
    std::size_t row_best = current[from - 1];
    for (std::size_t j = from; j <= to; ++j) {
      const std::size_t substitute = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
      const std::size_t cell = std::min({substitute, previous[j] + 1, current[j - 1] + 1, over});
      current[j] = cell;
      row_best = std::min(row_best, cell);
    }
    if (row_best > limit) return 0.0;
    std::swap(previous, current);
  }
  const std::size_t distance = previous[b.size()];
  if (distance > limit) return 0.0;
  return 1.0 - static_cast<double>(distance) / static_cast<double>(longer);
}

}  // namespace varnel::similarity
