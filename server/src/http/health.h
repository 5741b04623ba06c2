#pragma once
// GET /api/health: a cheap liveness answer for load balancers, scripts and the test harness.
#include <httplib.h>

#include <string>

namespace varnel::http {

void add_health_route(httplib::Server& server, std::string version);

}  // namespace varnel::http
