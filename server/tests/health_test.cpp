/*
 * Checks the health route over a real loopback connection. The helper starts a server with that
 * route alone on a free port, makes one request, stops the server and returns the answer. The
 * tests then compare status and JSON body without a database check, with one that succeeds and
 * with one that fails.
 */
#include "http/health.h"

#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

namespace {

// GET /api/health of a server with only the health route, answered over loopback.
httplib::Result health(std::function<bool()> database_reachable = {}) {
  httplib::Server server;
  varnel::http::add_health_route(server, "9.9.9", std::move(database_reachable));
  const int port = server.bind_to_any_port("127.0.0.1");
  EXPECT_GT(port, 0);
  std::thread loop([&] { server.listen_after_bind(); });
  // The request is sent only once the accept loop runs in its thread.
  while (!server.is_running()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  httplib::Client client("127.0.0.1", port);
  auto res = client.Get("/api/health");
  // Stopping makes `listen_after_bind` return; without it the join would wait forever.
  server.stop();
  loop.join();
  return res;
}

}  // namespace

TEST(Health, AnswersOkOverRealHttpOnLoopback) {
  auto res = health();
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  const auto body = nlohmann::json::parse(res->body);
  EXPECT_EQ(body["status"], "ok");
  EXPECT_EQ(body["version"], "9.9.9");
  // Without a callback the member is left out entirely.
  EXPECT_FALSE(body.contains("database"));
}

TEST(Health, ReportsTheDatabaseAndAnswers503WhenItIsUnreachable) {
  struct Case {
    bool reachable;
    int status;
    const char* overall;
    const char* database;
  };
  for (const auto& c :
       {Case{true, 200, "ok", "ok"}, Case{false, 503, "unavailable", "unreachable"}}) {
    auto res = health([&] { return c.reachable; });
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status);
    const auto body = nlohmann::json::parse(res->body);
    EXPECT_EQ(body["status"], c.overall);
    EXPECT_EQ(body["database"], c.database);
  }
}
