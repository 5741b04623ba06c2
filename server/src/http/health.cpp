#include "http/health.h"

#include <nlohmann/json.hpp>

namespace varnel::http {

void add_health_route(httplib::Server& server, std::string version) {
  server.Get("/api/health",
             [version = std::move(version)](const httplib::Request&, httplib::Response& res) {
               res.set_header("Cache-Control", "no-store");
               res.set_content(nlohmann::json{{"status", "ok"}, {"version", version}}.dump(),
                               "application/json");
             });
}

}  // namespace varnel::http
