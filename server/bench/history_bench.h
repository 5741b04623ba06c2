#pragma once
// Prints what keeping a question's history costs a write, and how fast its list answers.
#include <filesystem>

namespace varnel::bench {

// Works in fresh databases under `scratch`.
void print_history_costs(const std::filesystem::path& scratch);

}  // namespace varnel::bench
