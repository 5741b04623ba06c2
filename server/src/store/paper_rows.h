/*
 * Pairs each SELECT column list with a reader that turns one row into JSON, for papers and for
 * categories. The readers address columns by position, so a list and its reader must change
 * together.
 */
#pragma once
// A paper's row as the client reads it (getPapers rows, the head of getPaper, a 409's "current").
#include <cstdint>
#include <nlohmann/json.hpp>

#include "store/question_rows.h"

namespace varnel::store {

inline constexpr const char* kPaperColumns =
    "id, title, description, time_limit, total_score, status, created_at, updated_at, revision";

template <class Row>
nlohmann::json read_paper(const Row& row) {
  // The revision goes through real() because PgRow has no integer accessor; a double holds whole
  // numbers exactly up to 2^53.
  return {{"id", row.text(0)},
          {"title", row.text(1)},
          {"description", nullable_text(row, 2)},
          {"timeLimit", nullable_number(row, 3)},
          {"totalScore", nullable_number(row, 4)},
          {"status", row.text(5)},
          {"createdAt", row.text(6)},
          {"updatedAt", row.text(7)},
          {"revision", static_cast<std::int64_t>(row.real(8))}};
}

// The columns of read_category.
inline constexpr const char* kCategoryColumns =
    "id, name, description, parent_id, sort_order, created_at, updated_at, revision";

template <class Row>
nlohmann::json read_category(const Row& row) {
  // A top-level category has a NULL parent_id, the one column here read as nullable.
  return {{"id", row.text(0)},          {"name", row.text(1)},
          {"description", row.text(2)}, {"parentId", nullable_text(row, 3)},
          {"sortOrder", row.real(4)},   {"createdAt", row.text(5)},
          {"updatedAt", row.text(6)},   {"revision", static_cast<std::int64_t>(row.real(7))}};
}

}  // namespace varnel::store
