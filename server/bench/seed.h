#pragma once
// Seeds a data folder with a realistic bank: Chinese questions with options, answers and
// explanations, a category tree, tags and papers. Deterministic for a given seed.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace varnel::bench {

struct SeedPlan {
  std::size_t questions = 10'000;
  std::size_t categories = 500;
  std::size_t tags = 2'000;
  std::size_t papers = 1'000;
  std::uint32_t seed = 42;
};

struct SeedResult {
  std::vector<std::string> root_categories;  // the first-level categories, largest subtree first
  double seconds = 0;
};

SeedResult seed_data_folder(const std::filesystem::path& data_dir, const SeedPlan& plan);

// One realistic question write (JSON text) for import and load tests.
std::string sample_question_json(std::uint32_t n);

}  // namespace varnel::bench
