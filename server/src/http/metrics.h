#pragma once
// Counters for operators, read as Prometheus text at /metrics: requests by route and status, their
// latency, refused sign-ins, and gauges (queues, pools, bank size) read when the page is asked for.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

namespace varnel::http {

// The route a path belongs to, with record ids folded away so that the label set stays small.
std::string route_label(const std::string& method, const std::string& path);

struct Gauge {
  std::string name;  // varnel_…
  std::string help;
  std::function<double()> read;
};

class Metrics {
 public:
  // Upper bounds of the latency buckets, in seconds.
  static constexpr std::array<double, 11> kBuckets = {0.005, 0.01, 0.025, 0.05, 0.1, 0.25,
                                                      0.5,   1.0,  2.5,   5.0,  10.0};

  void record(const std::string& method, const std::string& path, int status, double seconds);
  void add_gauge(Gauge gauge) { gauges_.push_back(std::move(gauge)); }
  std::string render() const;

 private:
  struct Latency {
    std::array<std::uint64_t, kBuckets.size()> buckets{};
    std::uint64_t count = 0;
    double sum = 0;
  };
  mutable std::mutex mutex_;  // guards requests_ and latency_
  std::map<std::tuple<std::string, std::string, int>, std::uint64_t> requests_;
  std::map<std::string, Latency> latency_;  // by route
  std::atomic<std::uint64_t> sign_in_refusals_{0};
  std::vector<Gauge> gauges_;  // set before serving, read-only after
};

}  // namespace varnel::http
