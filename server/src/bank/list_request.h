#pragma once
// Reads a QuestionListRequest ({page, pageSize, filters, sort}) into a store query.
#include <nlohmann/json.hpp>

#include "core/result.h"
#include "store/bank_records.h"

namespace varnel::bank {

inline constexpr std::int64_t kMaxPageSize = 500;

Result<store::QuestionQuery> read_list_request(const nlohmann::json& body);

}  // namespace varnel::bank
