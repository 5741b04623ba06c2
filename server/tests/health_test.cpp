#include "http/health.h"

#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

TEST(Health, AnswersOkOverRealHttpOnLoopback) {
  httplib::Server server;
  varnel::http::add_health_route(server, "9.9.9");
  const int port = server.bind_to_any_port("127.0.0.1");
  ASSERT_GT(port, 0);
  std::thread loop([&] { server.listen_after_bind(); });
  while (!server.is_running()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }

  httplib::Client client("127.0.0.1", port);
  auto res = client.Get("/api/health");
  server.stop();
  loop.join();

  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  const auto body = nlohmann::json::parse(res->body);
  EXPECT_EQ(body["status"], "ok");
  EXPECT_EQ(body["version"], "9.9.9");
}
