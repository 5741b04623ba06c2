// The request path and event forwarding against the fake runtime:
// - ai_request round trip through SidecarState, against the same runtime over a bare pipe, with 1
//   and 32 requests in flight (time per request, p50 and p99 latency, and their ratio);
// - event lines forwarded per second at 200 bytes and at 1 MB.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "sidecar/line_framing.h"
#include "sidecar/process.h"
#include "sidecar/request.h"
#include "sidecar/sidecar_state.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

// Serialises every payload, as the window shell does before handing it to the page.
class CountingSink : public varnel::sidecar::EventSink {
 public:
  void emit(std::string_view, const json& payload) noexcept override {
    // Serialising happens inside the delivery call, so its cost is part of what BM_EventForwarding
    // measures. The event is counted only after its bytes have been added.
    bytes_ += payload.dump().size();
    ++events_;
  }
  // Atomic, so a benchmark thread can read the totals while emit runs on another thread. Nothing
  // resets them, so readers must compare against an earlier value.
  std::atomic<std::size_t> events_{0};
  std::atomic<std::size_t> bytes_{0};
};

fs::path entry_script() {
  // The static initialiser runs once, so callers share one path. The process id in the folder name
  // keeps simultaneous runs apart, and main removes the folder at the end.
  static const fs::path entry = [] {
    fs::path dir = fs::temp_directory_path() / ("varnel-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "index.mjs") << "// fake runtime\n";
    return dir / "index.mjs";
  }();
  return entry;
}

// Owns the state that the SidecarState benchmarks share. Both variables are in the environment
// before default_settings() is called. Members are destroyed in reverse order, so state goes while
// app and sink still exist.
struct Harness {
  Harness() {
    ::setenv("VARNEL_SIDECAR_NODE", VARNEL_FAKE_NODE, 1);
    ::setenv("VARNEL_SIDECAR_ENTRY", entry_script().c_str(), 1);
    app.settings = varnel::sidecar::default_settings();
    app.events = sink;
  }
  ~Harness() {
    // Shutdown comes first, then up to five seconds for the readers to finish, before the members
    // they may be using are destroyed.
    varnel::sidecar::shutdown(state);
    state.wait_for_readers(std::chrono::seconds(5));
  }
  std::shared_ptr<CountingSink> sink = std::make_shared<CountingSink>();
  varnel::sidecar::AppHandle app;
  varnel::sidecar::SidecarState state;
};

// Held by pointer so that main can destroy it at a chosen moment instead of leaving it to static
// destruction.
std::unique_ptr<Harness> shared_harness;
std::once_flag harness_once;

// The 32 threads of BM_SidecarRoundTrip can arrive here together; call_once lets one build the
// harness while the others wait. It does not build a second one, so this must not be called after
// main has reset the pointer.
Harness& harness() {
  std::call_once(harness_once, [] { shared_harness = std::make_unique<Harness>(); });
  return *shared_harness;
}

// Sorts its own copy and truncates the rank to an index, without interpolation: for 100 values,
// p50 gives 49.5 and picks index 49, p99 gives 98.01 and picks index 98. No values give 0.
double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  auto index = static_cast<std::size_t>(p / 100.0 * static_cast<double>(values.size() - 1));
  return values[index];
}

// Guards both maps below. The library may call a benchmark function several times with growing
// iteration counts; each call overwrites its key, so main prints the last one.
std::mutex summary_mutex;
std::map<std::string, double> ns_per_request;  // "sidecar/1", "pipe/32", ...
std::map<std::string, std::pair<double, double>> latency_us;

void BM_SidecarRoundTrip(benchmark::State& state) {
  auto& h = harness();
  std::vector<double> latencies;
  latencies.reserve(1 << 16);
  const auto begin = Clock::now();
  for (auto _ : state) {
    const auto t0 = Clock::now();
    auto answer = varnel::sidecar::send_request(h.app, h.state, "ping", nullptr);
    latencies.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    // SkipWithError only records the failure; the break is what leaves the loop.
    if (!answer) {
      state.SkipWithError(answer.error().message.c_str());
      break;
    }
  }
  const double elapsed_ns = std::chrono::duration<double, std::nano>(Clock::now() - begin).count();
  const double p50 = percentile(latencies, 50);
  const double p99 = percentile(latencies, 99);
  // kAvgThreads averages the per-thread percentiles for the library's report, while the summary
  // below keeps those of thread 0 alone.
  state.counters["p50_us"] = benchmark::Counter(p50, benchmark::Counter::kAvgThreads);
  state.counters["p99_us"] = benchmark::Counter(p99, benchmark::Counter::kAvgThreads);
  state.SetItemsProcessed(state.iterations());
  if (state.thread_index() == 0) {
    std::lock_guard lock(summary_mutex);
    const std::string key = "sidecar/" + std::to_string(state.threads());
    // iterations() counts this thread's share, hence the factor. If 32 threads make 1,000 requests
    // each in 0.5 s, that is 5e8 ns / 32,000 = 15,625 ns per request, although each single request
    // takes about 500 us.
    ns_per_request[key] = elapsed_ns / static_cast<double>(state.iterations() * state.threads());
    latency_us[key] = {p50, p99};
  }
}
// Each thread blocks on one request, so the thread count is the number in flight. Real time is
// used because a waiting thread spends little CPU time.
BENCHMARK(BM_SidecarRoundTrip)->Threads(1)->Threads(32)->UseRealTime();

// The same runtime over a bare pipe: write `inflight` request lines, read the responses.
void BM_BarePipeRoundTrip(benchmark::State& state) {
  const auto inflight = static_cast<int>(state.range(0));
  varnel::sidecar::SpawnSpec spec;
  spec.program = VARNEL_FAKE_NODE;
  spec.args = {entry_script().string()};
  auto child = varnel::sidecar::spawn_child(spec);
  if (!child) {
    state.SkipWithError(child.error().c_str());
    return;
  }
  // Without this, writing to a runtime that has exited would raise SIGPIPE and end the whole
  // benchmark; ignored, it surfaces as a failed write.
  varnel::sidecar::ignore_sigpipe();
  varnel::sidecar::LineFraming framing;
  std::vector<std::string> lines;
  std::map<std::string, Clock::time_point> sent;
  std::vector<double> latencies;
  std::size_t counter = 0;
  char buffer[8192];
  const auto begin = Clock::now();
  for (auto _ : state) {
    std::string batch;
    for (int i = 0; i < inflight; ++i) {
      const std::string id = "req-" + std::to_string(counter++);
      batch += json{{"id", id}, {"method", "ping"}}.dump() + "\n";
      // Stamped before the batch is written, so a latency includes building the rest of the batch
      // and waiting behind earlier requests. The counter keeps ids unique across batches.
      sent[id] = Clock::now();
    }
    if (!varnel::sidecar::write_all(child.value().stdin_fd.get(), batch)) {
      state.SkipWithError("write failed");
      break;
    }
    int answered = 0;
    // The next batch is written only after this one is fully answered, so the number in flight
    // falls from `inflight` to zero in each iteration.
    while (answered < inflight) {
      if (lines.empty()) {
        ssize_t n = ::read(child.value().stdout_fd.get(), buffer, sizeof buffer);
        if (n <= 0) {
          state.SkipWithError("runtime ended");
          break;
        }
        // Reached only when lines is empty, so the assignment drops nothing. A read may end in the
        // middle of a line, in which case feed can yield no line and the loop reads again.
        lines = framing.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
        // Reversed so that pop_back takes the oldest line cheaply: a, b, c becomes c, b, a, and a
        // is taken first.
        std::reverse(lines.begin(), lines.end());
        continue;
      }
      const json response = json::parse(lines.back());
      lines.pop_back();
      // Matching by id lets responses arrive in any order. Each line read must carry the id of a
      // request still in sent.
      const auto it = sent.find(response["id"].get<std::string>());
      latencies.push_back(
          std::chrono::duration<double, std::micro>(Clock::now() - it->second).count());
      sent.erase(it);
      ++answered;
    }
  }
  const double elapsed_ns = std::chrono::duration<double, std::nano>(Clock::now() - begin).count();
  // Closing stdin gives the runtime its end of input before wait_child blocks on its exit.
  child.value().stdin_fd.reset();
  varnel::sidecar::wait_child(child.value().pid);
  const double p50 = percentile(latencies, 50);
  const double p99 = percentile(latencies, 99);
  state.counters["p50_us"] = p50;
  state.counters["p99_us"] = p99;
  state.SetItemsProcessed(state.iterations() * inflight);
  std::lock_guard lock(summary_mutex);
  const std::string key = "pipe/" + std::to_string(inflight);
  // One iteration is a whole batch: 100 iterations at 32 in flight are 3,200 requests.
  ns_per_request[key] = elapsed_ns / static_cast<double>(state.iterations() * inflight);
  latency_us[key] = {p50, p99};
}
BENCHMARK(BM_BarePipeRoundTrip)->Arg(1)->Arg(32)->UseRealTime();

// Event lines the runtime writes in one burst, forwarded as host events.
void BM_EventForwarding(benchmark::State& state) {
  auto& h = harness();
  const auto bytes = static_cast<std::size_t>(state.range(0));
  // Keeps a burst to a manageable size: 8 lines of 1 MiB make 8 MiB, 5,000 lines of 200 bytes make
  // 1,000,000 bytes.
  const int count = bytes >= (1 << 20) ? 8 : 5000;
  // The sink is shared and keeps counting across calls, so only the difference from here belongs
  // to this run.
  const std::size_t before = h.sink->events_;
  for (auto _ : state) {
    auto answer = varnel::sidecar::send_request(h.app, h.state, "burst",
                                                {{"count", count}, {"bytes", bytes}});
    if (!answer) {
      state.SkipWithError(answer.error().message.c_str());
      break;
    }
  }
  // Checked straight after the last answer, so it relies on a burst's events being emitted before
  // its request returns. Three iterations of 5,000 must add exactly 15,000.
  if (h.sink->events_ - before != static_cast<std::size_t>(state.iterations()) * count) {
    state.SkipWithError("events were lost");
  }
  state.SetItemsProcessed(state.iterations() * count);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * count *
                          static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_EventForwarding)->Arg(200)->Arg(1 << 20)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("\nai_request round trip, SidecarState against a bare pipe to the same runtime:\n");
  for (const char* inflight : {"1", "32"}) {
    const std::string s = std::string("sidecar/") + inflight;
    const std::string p = std::string("pipe/") + inflight;
    // A benchmark filter can leave out either side. Without this check, operator[] would insert
    // zeros and the ratio would be meaningless.
    if (!ns_per_request.count(s) || !ns_per_request.count(p)) continue;
    std::printf(
        "  %2s in flight: %.1f us/request vs %.1f us/request (ratio %.2f); p50 %.1f vs %.1f us, "
        "p99 %.1f vs %.1f us\n",
        inflight, ns_per_request[s] / 1000, ns_per_request[p] / 1000,
        ns_per_request[s] / ns_per_request[p], latency_us[s].first, latency_us[p].first,
        latency_us[s].second, latency_us[p].second);
  }
  // Done before the entry script's folder is removed. If a filter kept the harness from being
  // built, the pointer is null and this does nothing.
  shared_harness.reset();  // stops the runtime
  std::error_code ec;
  fs::remove_all(entry_script().parent_path(), ec);
  return 0;
}
