#pragma once
// Column readers and small lookups shared by the SQLite bank tables.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "store/sqlite.h"

namespace varnel::store {

// A column holding serialised JSON, or null.
nlohmann::json json_column(const Statement& stmt, int column);
nlohmann::json optional_text(const Statement& stmt, int column);
nlohmann::json optional_number(const Statement& stmt, int column);

// Whether `table` (a fixed name, never user input) has a row with this id.
bool exists(Connection& db, const char* table, const std::string& id);
// The first column of the first row that `sql` (one parameter: `key`) answers.
std::optional<std::string> text_of(Connection& db, const std::string& sql, const std::string& key);
// One past the largest sort order that `sql` (one parameter: `key`) answers, or 0.
double next_order(Connection& db, const std::string& sql, const std::optional<std::string>& key);

}  // namespace varnel::store
