// Near-duplicate checks on a seeded bank (VARNEL_BENCH_QUESTIONS, 100 000 by default): the first
// build of the index, one question's check (p50 and p95 over 200 questions, each a retyped copy of
// one in the bank), what keeping the index adds to importPaper with 200 questions, and the
// bank-wide report with the memory the index takes.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "bank/bank_service.h"
#include "seed.h"
#include "similarity/similarity_service.h"
#include "store/sqlite_backend.h"
#include "store/sqlite_bank_store.h"
#include "store/sqlite_database.h"

using namespace varnel;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

// The steady clock keeps changes of the wall clock out of the timing, and the double keeps
// fractions: 1500 microseconds give 1.5.
double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Resident memory of this process, in MB.
double resident_mb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // stod skips the blanks after the label and stops before the unit. The kernel reports kB, so
    // 204800 becomes 200 MB.
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  // With no such file or no such line the answer is 0, and the memory figures built from it mean
  // nothing.
  return 0;
}

// Takes a copy, so the caller's list keeps its order, and rounds the rank down: 0.95 of 200 values
// is 0.95 * 199 = 189.05, index 189. The list must hold at least one value, since size() - 1 wraps
// round at zero.
double percentile(std::vector<double> values, double share) {
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(share * static_cast<double>(values.size() - 1))];
}

}  // namespace

int main() {
  const char* size_env = std::getenv("VARNEL_BENCH_QUESTIONS");
  const std::size_t questions = size_env != nullptr ? std::stoul(size_env) : 100'000;
  // The process id in the name keeps two runs at once out of each other's folder.
  const auto dir = std::filesystem::temp_directory_path() /
                   ("varnel-bench-similar-" + std::to_string(::getpid()));
  bench::SeedPlan plan;
  plan.questions = questions;
  const auto seeded = bench::seed_data_folder(dir, plan);
  std::printf("seeded %zu questions in %.1f s\n", questions, seeded.seconds);

  store::Database database((dir / "varnel.db").string(), 4);
  store::SqliteBankStore store(database);
  bank::BankService bank(store);
  // The service and the bank share one database, and the callback reads the bank's generation
  // afresh whenever it is called.
  similarity::SimilarityService service(std::make_unique<store::SqliteBackend>(database),
                                        [&database] { return database.bank_generation(); });

  // Taken after seeding and opening the database but before the first similarity call, so later
  // differences leave out what those steps already hold.
  const double rest_mb = resident_mb();
  auto start = Clock::now();
  // The first call pays for the build, so the time printed is the build plus one lookup by title.
  if (!service.similar({{"title", json::parse(bench::sample_question_json(1))["title"]}})) {
    std::fprintf(stderr, "similar failed\n");
    return 1;
  }
  std::printf("index built over %zu questions: %.0f ms, %.0f MB\n", questions, ms_since(start),
              resident_mb() - rest_mb);

  std::vector<double> checks;
  for (std::uint32_t n = 0; n < 200; ++n) {
    // Steps of 97 spread the picks from 5 to 199 * 97 + 5 = 19308. Parsing stays outside the timed
    // part.
    json q = json::parse(bench::sample_question_json(n * 97 + 5));
    q["threshold"] = 0.8;
    start = Clock::now();
    auto answer = service.similar(q);
    checks.push_back(ms_since(start));
    if (!answer) return 1;
  }
  std::printf("similar-check of one question: p50 %.2f ms, p95 %.2f ms (floor: p50 <= 10 ms)\n",
              percentile(checks, 0.5), percentile(checks, 0.95));

  json sections = json::array({{{"title", "一、选择题"}, {"questions", json::array()}}});
  for (std::uint32_t n = 0; n < 200; ++n) {
    // Numbers from 900 000 on lie beyond the 100 000 of the default bank.
    sections[0]["questions"].push_back(json::parse(bench::sample_question_json(900'000 + n)));
  }
  std::vector<double> plain;
  std::vector<double> kept;
  // The same paper goes in five times, and the median (index 2 of the sorted times) keeps one slow
  // round from deciding the result.
  for (int round = 0; round < 5; ++round) {
    start = Clock::now();
    if (!bank.import_paper({{"title", "期中卷"}, {"sections", sections}})) return 1;
    const double import_ms = ms_since(start);
    // The lookup after the import is what makes the index catch up, so its time is added to the
    // import's: 100 ms and then 15 ms count as 1.15x.
    start = Clock::now();
    if (!service.similar({{"title", sections[0]["questions"][0]["title"]}})) return 1;
    plain.push_back(import_ms);
    kept.push_back(import_ms + ms_since(start));
  }
  const double plain_ms = percentile(plain, 0.5);
  const double kept_ms = percentile(kept, 0.5);
  std::printf(
      "importPaper of 200 questions: %.0f ms, with the index brought up to date %.0f ms "
      "(%.2fx; floor: <= 1.2x)\n",
      plain_ms, kept_ms, kept_ms / plain_ms);

  start = Clock::now();
  // Any status but 200 means asking again after 100 ms, so the time printed can include up to one
  // pause more than the report needed.
  for (;;) {
    auto answer = service.duplicate_groups({{"threshold", 0.9}, {"page", 1}, {"pageSize", 20}});
    if (!answer) return 1;
    if (answer->status == 200) {
      std::printf(
          "bank-wide report at 0.9: %.1f s, %lld groups, memory %.0f MB above rest "
          "(floor: <= 30 s, <= 500 MB)\n",
          ms_since(start) / 1000, static_cast<long long>(answer->body["total"]),
          resident_mb() - rest_mb);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::filesystem::remove_all(dir);
  return 0;
}
