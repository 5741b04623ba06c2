/*
 * Counts answered requests in memory and writes the totals out as Prometheus text. record() folds
 * the path into a route label, then updates a counter per method, route and status and a latency
 * histogram per route, both under one mutex. render() walks the same maps under that mutex, then
 * adds the atomic sign-in counter and the gauges, whose values are asked for at that moment.
 */
#include "http/metrics.h"

#include <cstdio>
#include <initializer_list>
#include <string_view>

namespace varnel::http {

namespace {

bool starts_with(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// The segments of an address path, without empty ones.
std::vector<std::string> segments(const std::string& path) {
  // Starts at 1 to step over the leading slash. For "/api/q/papers/" the last round starts at the
  // path's end, finds an empty piece and drops it, leaving "api", "q" and "papers".
  std::vector<std::string> out;
  std::size_t start = 1;
  while (start <= path.size()) {
    const auto end = path.find('/', start);
    const auto piece =
        path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!piece.empty()) out.push_back(piece);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

// Named bank sub-resources that share a prefix with record ids ("/api/q/papers/import").
bool is_action(const std::string& segment) {
  return segment == "list" || segment == "reorder" || segment == "import" ||
         segment == "batch-delete" || segment == "rename" || segment == "delete";
}

// The pieces are views, some into temporaries such as a std::to_string result; those live until
// the whole call expression ends, by which time they have been copied.
void append(std::string& out, std::initializer_list<std::string_view> pieces) {
  for (const auto piece : pieces) out.append(piece);
}

// 17 significant digits let a double be read back exactly, at the price of long forms: 0.1 is
// written as 0.10000000000000001.
std::string format_number(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

}  // namespace

std::string route_label(const std::string& method, const std::string& path) {
  std::string route;
  if (starts_with(path, "/api/q/")) {
    const auto parts = segments(path);  // "api", "q", resource, [id or action], ...
    route = "/api/q/" + (parts.size() > 2 ? parts[2] : std::string());
    // Keeps at most two segments after the resource, so "/api/q/papers/12/rename/x" becomes
    // "/api/q/papers/:id/rename".
    for (std::size_t i = 3; i < parts.size() && i < 5; ++i) {
      route += "/" + (is_action(parts[i]) ? parts[i] : std::string(":id"));
    }
  } else if (starts_with(path, "/api/auth/")) {
    const bool known = path == "/api/auth/sign-in/username" || path == "/api/auth/sign-in/email" ||
                       path == "/api/auth/sign-out" || path == "/api/auth/get-session";
    route = known ? path : "/api/auth/other";
  } else if (path == "/api/media/upload" || path == "/api/media/upload-by-url" ||
             path == "/api/health" || path == "/metrics" || path == "/download") {
    route = path;
  } else if (starts_with(path, "/api/media/downloads/")) {
    // Has to be tested before the shorter "/api/media/" prefix, which would match these paths too.
    route = "/api/media/downloads/:file";
  } else if (starts_with(path, "/api/media/")) {
    route = "/api/media/:file";
  } else if (starts_with(path, "/api/")) {
    route = "/api/other";
  } else {
    route = "/web";  // the interface's files and client routes
  }
  // Only the methods the server answers, so that odd ones cannot grow the label set.
  const bool known = method == "GET" || method == "POST" || method == "DELETE" ||
                     method == "OPTIONS" || method == "HEAD";
  return (known ? method : std::string("OTHER")) + " " + route;
}

void Metrics::record(const std::string& method, const std::string& path, int status,
                     double seconds) {
  const auto label = route_label(method, path);
  // The method part of a label holds no space, so the first one separates it from the route.
  const auto space = label.find(' ');
  const auto route = label.substr(space + 1);
  if (starts_with(path, "/api/auth/sign-in/") && (status == 401 || status == 429)) {
    sign_in_refusals_.fetch_add(1, std::memory_order_relaxed);
  }
  const std::lock_guard lock(mutex_);
  ++requests_[{label.substr(0, space), route, status}];
  // Keyed by route alone, so GET and POST on the same route share one histogram.
  auto& latency = latency_[route];
  for (std::size_t i = 0; i < kBuckets.size(); ++i) {
    // Buckets are cumulative, as Prometheus expects: 0.03 s raises the 0.05 bucket and the seven
    // above it. A request of 12 s raises none and shows only in the count and the sum.
    if (seconds <= kBuckets[i]) ++latency.buckets[i];
  }
  ++latency.count;
  latency.sum += seconds;
}

std::string Metrics::render() const {
  std::string out;
  {
    const std::lock_guard lock(mutex_);
    out += "# HELP varnel_http_requests_total Requests answered, by method, route and status.\n";
    out += "# TYPE varnel_http_requests_total counter\n";
    for (const auto& [key, count] : requests_) {
      const auto& [method, route, status] = key;
      append(out, {"varnel_http_requests_total{method=\"", method, "\",route=\"", route,
                   "\",status=\"", std::to_string(status), "\"} ", std::to_string(count), "\n"});
    }
    out +=
        "# HELP varnel_http_request_duration_seconds Time from the request head to the answer.\n";
    out += "# TYPE varnel_http_request_duration_seconds histogram\n";
    const std::string_view prefix = "varnel_http_request_duration_seconds";
    for (const auto& [route, latency] : latency_) {
      for (std::size_t i = 0; i < kBuckets.size(); ++i) {
        append(out, {prefix, "_bucket{route=\"", route, "\",le=\"", format_number(kBuckets[i]),
                     "\"} ", std::to_string(latency.buckets[i]), "\n"});
      }
      // The +Inf bucket is the total count, which also covers requests slower than the last bound.
      append(out, {prefix, "_bucket{route=\"", route, "\",le=\"+Inf\"} ",
                   std::to_string(latency.count), "\n"});
      append(out, {prefix, "_sum{route=\"", route, "\"} ", format_number(latency.sum), "\n"});
      append(out, {prefix, "_count{route=\"", route, "\"} ", std::to_string(latency.count), "\n"});
    }
  }
  out += "# HELP varnel_sign_in_refusals_total Sign-ins refused: wrong credentials or limits.\n";
  out += "# TYPE varnel_sign_in_refusals_total counter\n";
  append(out, {"varnel_sign_in_refusals_total ",
               std::to_string(sign_in_refusals_.load(std::memory_order_relaxed)), "\n"});
  // Read after the lock is released, so a slow gauge does not hold up record().
  for (const auto& gauge : gauges_) {
    append(out, {"# HELP ", gauge.name, " ", gauge.help, "\n# TYPE ", gauge.name, " gauge\n",
                 gauge.name, " ", format_number(gauge.read()), "\n"});
  }
  return out;
}

}  // namespace varnel::http
