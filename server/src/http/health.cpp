/*
 * Registers one GET route that reports a status and the version, and runs the probe afresh for
 * each request, on the thread that serves it.
 */
#include "http/health.h"

#include <nlohmann/json.hpp>

namespace varnel::http {

void add_health_route(httplib::Server& server, std::string version,
                      std::function<bool()> database_reachable) {
  server.Get("/api/health", [version = std::move(version), probe = std::move(database_reachable)](
                                const httplib::Request&, httplib::Response& res) {
    res.set_header("Cache-Control", "no-store");
    nlohmann::json body = {{"status", "ok"}, {"version", version}};
    // An empty std::function tests false, so without a probe the answer has no database field and
    // stays "ok".
    if (probe) {
      const bool reachable = probe();
      body["database"] = reachable ? "ok" : "unreachable";
      if (!reachable) {
        body["status"] = "unavailable";
        res.status = 503;
      }
    }
    res.set_content(body.dump(), "application/json");
  });
}

}  // namespace varnel::http
