// varnel-bench-seed: fills a data folder with a realistic bank for load runs and manual testing.
// No arguments: seeds 10 000 questions into a temporary folder, prints the time and removes it.
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "seed.h"

int main(int argc, char** argv) {
  varnel::bench::SeedPlan plan;
  std::string data_dir;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Looks ahead without moving on; the options that take a value step over it with ++i. Empty
    // for the last argument.
    const std::string value = i + 1 < argc ? argv[i + 1] : "";
    if (arg == "--questions") {
      plan.questions = std::stoul(value), ++i;
    } else if (arg == "--categories") {
      plan.categories = std::stoul(value), ++i;
    } else if (arg == "--tags") {
      plan.tags = std::stoul(value), ++i;
    } else if (arg == "--papers") {
      plan.papers = std::stoul(value), ++i;
    } else if (arg == "--data-dir") {
      data_dir = value, ++i;
    } else {
      std::cout << "usage: varnel-bench-seed [--data-dir DIR] [--questions N] [--categories N]\n"
                   "                         [--tags N] [--papers N]\n"
                   "defaults: 10000 questions, 500 categories, 2000 tags, 1000 papers; without\n"
                   "--data-dir a temporary folder is seeded and removed\n";
      // Help that was asked for is a success; an unknown option exits with 2.
      return arg == "--help" ? 0 : 2;
    }
  }
  const bool temporary = data_dir.empty();
  const auto dir = temporary ? std::filesystem::temp_directory_path() /
                                   ("varnel-seed-" + std::to_string(getpid()))
                             : std::filesystem::path(data_dir);
  // Checked before seeding, which would otherwise add its questions to the bank already there.
  if (std::filesystem::exists(dir / "varnel.db")) {
    std::cerr << "varnel-bench-seed: " << dir << " already holds a database\n";
    return 1;
  }
  const auto result = varnel::bench::seed_data_folder(dir, plan);
  // Measures the main file alone, which is the whole database because seeding ends by emptying the
  // write-ahead log into it. Must come before the folder is removed.
  const auto size = std::filesystem::file_size(dir / "varnel.db");
  // The rate is over the whole seeding time, with categories, papers and the index rebuild in it,
  // so small banks show fewer questions per second than the import alone reaches.
  std::printf(
      "seeded %zu questions, %zu categories, %zu tags, %zu papers in %.1f s (%.0f questions/s), "
      "database %.1f MB\n",
      plan.questions, plan.categories, plan.tags, plan.papers, result.seconds,
      static_cast<double>(plan.questions) / result.seconds,
      static_cast<double>(size) / (1024.0 * 1024.0));
  if (temporary) std::filesystem::remove_all(dir);
  return 0;
}
