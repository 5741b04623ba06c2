#pragma once
// Copies a whole SQLite bank into an empty PostgreSQL database in one transaction: users,
// optionally their sessions, categories, questions (with their search columns and tag index),
// papers, sections and items. Record ids, timestamps and the order of ties are kept. Refuses a
// target that holds any account or bank record, and checks every table's count before commit.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/result.h"
#include "store/pg_database.h"
#include "store/sqlite_database.h"

namespace varnel::store {

struct CopyOptions {
  bool with_sessions = false;
};

// Table name and number of rows copied, in copy order.
using CopyCounts = std::vector<std::pair<std::string, std::int64_t>>;

Result<CopyCounts> copy_sqlite_to_pg(Database& from, PgDatabase& to, const CopyOptions& options);

}  // namespace varnel::store
