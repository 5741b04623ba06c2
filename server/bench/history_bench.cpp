// What keeping a question's history costs: single updates and a 200-question importPaper through
// the bank service on SQLite, with 50 versions kept and with none, and the time of the history
// list of a question with 50 kept versions.
#include "history_bench.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <vector>

#include "bank/bank_service.h"
#include "seed.h"
#include "store/sqlite_bank_store.h"
#include "store/sqlite_database.h"

namespace varnel::bench {

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The answer of a call the measurement depends on; a failure stops the run.
json must(Result<json> answer) {
  if (!answer) throw std::runtime_error(answer.error().message);
  return std::move(*answer);
}

double percentile(std::vector<double> samples, double share) {
  std::sort(samples.begin(), samples.end());
  return samples[static_cast<std::size_t>(share * static_cast<double>(samples.size() - 1))];
}

struct WriteCosts {
  double update_ms = 0;
  double import_ms = 0;
  std::vector<double> list_ms;
};

WriteCosts measure(const std::filesystem::path& folder, std::int64_t versions_kept) {
  std::filesystem::create_directories(folder);
  store::Database database((folder / "varnel.db").string(), 4);
  store::SqliteBankStore bank_store(database, store::HistoryPolicy{versions_kept, 30});
  bank::BankService bank(bank_store);
  const store::Actor by{"bench", "bench"};
  const auto id =
      must(bank.create_question(json::parse(sample_question_json(0)), by))["id"].get<std::string>();
  std::vector<double> updates;
  for (std::uint32_t i = 1; i <= 300; ++i) {
    const auto body = json::parse(sample_question_json(i));
    const auto start = Clock::now();
    must(bank.update_question(id, body, by));
    updates.push_back(ms_since(start));
  }
  json questions = json::array();
  for (std::uint32_t i = 0; i < 200; ++i) questions.push_back(json::parse(sample_question_json(i)));
  const json paper = {{"title", "导入压测"},
                      {"sections", json::array({{{"title", "一"}, {"questions", questions}}})}};
  std::vector<double> imports;
  for (int i = 0; i < 5; ++i) {
    const auto start = Clock::now();
    must(bank.import_paper(paper, by));
    imports.push_back(ms_since(start));
  }
  WriteCosts costs{percentile(updates, 0.5), percentile(imports, 0.5), {}};
  for (int i = 0; i < 500; ++i) {
    const auto start = Clock::now();
    must(bank.list_question_revisions(id, "1", "50"));
    costs.list_ms.push_back(ms_since(start));
  }
  return costs;
}

}  // namespace

void print_history_costs(const std::filesystem::path& scratch) {
  // A first round warms the allocator, the page cache and SQLite; the second is measured, in
  // the other order, so that neither side gains from going last.
  measure(scratch / "history-warm-kept", 50);
  measure(scratch / "history-warm-none", 0);
  const auto none = measure(scratch / "history-none", 0);
  const auto kept = measure(scratch / "history-kept", 50);
  std::printf("\nquestion history on SQLite, through the bank service (50 versions kept / none)\n");
  std::printf("updateQuestion median: %.2f ms / %.2f ms (%.2fx)\n", kept.update_ms, none.update_ms,
              none.update_ms > 0 ? kept.update_ms / none.update_ms : 0.0);
  std::printf("importPaper, 200 questions, median: %.1f ms / %.1f ms (%.2fx)\n", kept.import_ms,
              none.import_ms, none.import_ms > 0 ? kept.import_ms / none.import_ms : 0.0);
  std::printf("history list of a question with 50 kept versions: p50 %.2f ms, p99 %.2f ms\n",
              percentile(kept.list_ms, 0.5), percentile(kept.list_ms, 0.99));
}

}  // namespace varnel::bench
