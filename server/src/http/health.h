#pragma once
// GET /api/health: a cheap liveness answer for load balancers, scripts and the test harness.
// With a database probe it also says whether the database answers ("database": "ok"), and
// answers 503 when it does not, so that a balancer leaves the instance out.
#include <httplib.h>

#include <functional>
#include <string>

namespace varnel::http {

void add_health_route(httplib::Server& server, std::string version,
                      std::function<bool()> database_reachable = {});

}  // namespace varnel::http
