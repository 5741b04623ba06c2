// Sign-in, sessions, rate limiting, CORS and the account commands, over real HTTP.
#include <gtest/gtest.h>
#include <signal.h>

#include "test_server.h"

using namespace varnel::testing;

namespace {

// Accounts and sessions as each store keeps them.
class AuthOnStore : public ::testing::TestWithParam<Backend> {
 protected:
  // Checking in SetUp lets a skip for an unavailable backend keep the test body from running.
  void SetUp() override { VARNEL_SKIP_WITHOUT(GetParam()); }
};

}  // namespace

// The TEST_P bodies run only through this instantiation, once per backend, and backend_name puts
// the store into the test's name.
INSTANTIATE_TEST_SUITE_P(Stores, AuthOnStore, kBothBackends, backend_name);

TEST_P(AuthOnStore, SignInByUserNameOrEmailAnswersTokenInBodyAndHeader) {
  TestServer server(GetParam());
  // Capitals on purpose: the account is stored as "admin", so this shows that the lookup ignores
  // case, and the reply below must carry the stored spelling.
  auto by_name = server.post("/api/auth/sign-in/username",
                             {{"username", "ADMIN"}, {"password", kAdminPassword}});
  ASSERT_EQ(by_name.status, 200) << by_name.text;
  const auto token = by_name.body["token"].get<std::string>();
  // Each base64url character holds 6 bits, and 256 / 6 = 42.7, so 43 characters without padding.
  EXPECT_GE(token.size(), 43u);  // 256 bits in base64url
  EXPECT_EQ(by_name.header("set-auth-token"), token);
  EXPECT_EQ(by_name.body["user"]["username"], "admin");
  EXPECT_EQ(by_name.body["user"]["role"], "admin");
  EXPECT_FALSE(by_name.body["user"]["id"].get<std::string>().empty());

  // The token has to work on its own in a new request and lead to the same user id as the sign-in
  // reply.
  auto session = server.get("/api/auth/get-session", token);
  ASSERT_EQ(session.status, 200);
  EXPECT_EQ(session.body["user"]["id"], by_name.body["user"]["id"]);

  // The sign-out revokes exactly this token.
  auto other = server.sign_in("admin", kAdminPassword);
  EXPECT_EQ(server.post_text("/api/auth/sign-out", "{}", token).status, 200);
  // Both tokens belong to the same user, so 401 here and 200 on the next line tell a delete by
  // token from a delete by user.
  EXPECT_EQ(server.get("/api/auth/get-session", token).status, 401);
  EXPECT_EQ(server.get("/api/auth/get-session", other).status, 200);
}

TEST_P(AuthOnStore, RefusalsCarryAMessageForTheSignInPage) {
  // The rows share one server and one client address, so their failed sign-ins add up. New failing
  // rows must keep the total below the limits in force, or they answer 429 instead of 401.
  TestServer server(GetParam());
  struct Case {
    const char* path;
    json body;
    int status;
    const char* message;
  };
  // A wrong password and an unknown name or e-mail must give the same status and text, so the
  // reply does not tell which accounts exist. A missing field is a malformed request and answers
  // 400 instead.
  const Case cases[] = {
      {"/api/auth/sign-in/username",
       {{"username", "admin"}, {"password", "wrong-password"}},
       401,
       "用户名或密码错误"},
      {"/api/auth/sign-in/username",
       {{"username", "nobody"}, {"password", "whatever1"}},
       401,
       "用户名或密码错误"},
      {"/api/auth/sign-in/email",
       {{"email", "nobody@example.com"}, {"password", "x"}},
       401,
       "用户名或密码错误"},
      {"/api/auth/sign-in/username", {{"password", "x"}}, 400, "请输入用户名或邮箱"},
      {"/api/auth/sign-in/username", {{"username", "admin"}}, 400, "请输入密码"},
  };
  for (const auto& c : cases) {
    auto reply = server.post(c.path, c.body);
    EXPECT_EQ(reply.status, c.status) << c.body.dump();
    EXPECT_EQ(reply.body["message"], c.message) << c.body.dump();
    // The same text is expected under both keys, so a client may read either one.
    EXPECT_EQ(reply.body["error"], c.message);
    EXPECT_TRUE(reply.header("set-auth-token").empty());
  }
  // A body that does not parse counts as the client's mistake. A missing token and an unknown one
  // both answer 401.
  EXPECT_EQ(server.post_text("/api/auth/sign-in/username", "not json").status, 400);
  EXPECT_EQ(server.get("/api/auth/get-session").status, 401);
  EXPECT_EQ(server.get("/api/auth/get-session", "made-up-token").status, 401);
}

// Walks through both limits with one running count. Three failures for "admin" reach the identity
// limit of 3 and bring the address to 3; two more under other names bring the address to 5, its
// limit. The refused attempt in between must not count: it would make 4, the first ghost 5, and
// the second ghost would already get 429.
TEST(Auth, FailedSignInsAreLimitedPerIdentityAndPerAddress) {
  TestServer server([](varnel::app::Settings& s) {
    s.signin_identity_limit = 3;
    s.signin_address_limit = 5;
  });
  const json wrong = {{"username", "admin"}, {"password", "wrong-password"}};
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(server.post("/api/auth/sign-in/username", wrong).status, 401);
  // Now even the right password is refused for this identity, with a readable message.
  auto blocked = server.post("/api/auth/sign-in/username",
                             {{"username", "admin"}, {"password", kAdminPassword}});
  EXPECT_EQ(blocked.status, 429);
  EXPECT_NE(blocked.body["message"].get<std::string>().find("登录尝试过于频繁"), std::string::npos);

  // Two more failures under other names exhaust the address's allowance.
  for (const char* name : {"ghost1", "ghost2"}) {
    EXPECT_EQ(
        server.post("/api/auth/sign-in/username", {{"username", name}, {"password", "nope-nope"}})
            .status,
        401);
  }
  // This name has no failures of its own, so only the address limit can explain the refusal.
  EXPECT_EQ(
      server.post("/api/auth/sign-in/username", {{"username", "ghost3"}, {"password", "nope"}})
          .status,
      429);
}

TEST(Auth, CorsAllowsTheDesktopOriginAndConfiguredOnesOnly) {
  TestServer server([](varnel::app::Settings& s) { s.cors_origins = {"https://school.example"}; });
  // A plain client is used because the test sets the Origin and preflight headers itself.
  httplib::Client client("127.0.0.1", server.port());
  // The first origin is absent from the settings above, so it must be allowed without
  // configuration; the second is allowed through them.
  for (const char* origin : {"varnel://app", "https://school.example"}) {
    auto preflight =
        client.Options("/api/q/questions/list",
                       {{"Origin", origin},
                        {"Access-Control-Request-Method", "POST"},
                        {"Access-Control-Request-Headers", "authorization,content-type"}});
    // The result is empty when no response arrived, so it must be checked before it is
    // dereferenced.
    ASSERT_TRUE(preflight);
    // A browser sends no credentials with a preflight, so it has to succeed without a token even
    // though the real call may need one.
    EXPECT_EQ(preflight->status, 204);
    EXPECT_EQ(preflight->get_header_value("Access-Control-Allow-Origin"), origin);
    EXPECT_NE(preflight->get_header_value("Access-Control-Allow-Headers").find("authorization"),
              std::string::npos);
    auto signed_in = client.Post("/api/auth/sign-in/username", {{"Origin", origin}},
                                 json{{"username", "admin"}, {"password", kAdminPassword}}.dump(),
                                 "application/json");
    ASSERT_TRUE(signed_in);
    EXPECT_EQ(signed_in->get_header_value("Access-Control-Allow-Origin"), origin);
    // A cross-origin script can read this response header only when it is exposed, and the sign-in
    // token travels in it.
    EXPECT_EQ(signed_in->get_header_value("Access-Control-Expose-Headers"), "set-auth-token");
  }
  auto foreign = client.Get("/api/health", {{"Origin", "https://evil.example"}});
  ASSERT_TRUE(foreign);
  // The request itself is still answered. Leaving the header out is what makes a browser withhold
  // the reply from the page.
  EXPECT_FALSE(foreign->has_header("Access-Control-Allow-Origin"));
}

// Runs the account commands as separate processes on the data directory of a live server. Role
// changes and disabling must reach sessions that are already open, without a restart.
TEST(UserCommand, AddedUsersSignInAndDisabledOnesLoseTheirSessions) {
  TempDir dir;
  const std::string data = (dir.path() / "data").string();
  // The password arrives on standard input. The later sign-in leaves out the newline, so the
  // command must not store it as part of the password.
  auto added = run_server_binary({"user", "add", "bob", "--email", "bob@school.example", "--name",
                                  "Bob Li", "--role", "user", "--data-dir", data},
                                 "bob-password\n");
  ASSERT_EQ(added.exit_code, 0) << added.err;
  // A taken name fails even with a different password, and so does the five-character password
  // below; both are reported through the exit code.
  EXPECT_EQ(
      run_server_binary({"user", "add", "bob", "--data-dir", data}, "another-pass\n").exit_code, 1);
  EXPECT_EQ(run_server_binary({"user", "add", "carol", "--data-dir", data}, "short\n").exit_code,
            1);

  const int port = free_port();
  ServerProcess process({"serve", "--port", std::to_string(port), "--data-dir", data},
                        {"VARNEL_NO_ACCESS_LOG=1"});
  ASSERT_TRUE(process.wait_ready(port));
  httplib::Client client("127.0.0.1", port);
  auto signed_in = to_reply(
      client.Post("/api/auth/sign-in/email",
                  json{{"email", "bob@school.example"}, {"password", "bob-password"}}.dump(),
                  "application/json"));
  ASSERT_EQ(signed_in.status, 200) << signed_in.text;
  EXPECT_EQ(signed_in.body["user"]["name"], "Bob Li");
  EXPECT_EQ(signed_in.body["user"]["role"], "user");
  const auto token = signed_in.body["token"].get<std::string>();

  ASSERT_EQ(run_server_binary({"user", "role", "bob", "admin", "--data-dir", data}, "").exit_code,
            0);
  // The token from before the role change must still work and show the new role.
  auto session =
      to_reply(client.Get("/api/auth/get-session", {{"Authorization", "Bearer " + token}}));
  EXPECT_EQ(session.body["user"]["role"], "admin");

  // The earlier request proved that this token was good, so the 401 below comes from the
  // disabling.
  ASSERT_EQ(run_server_binary({"user", "disable", "bob", "--data-dir", data}, "").exit_code, 0);
  EXPECT_EQ(client.Get("/api/auth/get-session", {{"Authorization", "Bearer " + token}})->status,
            401);
  auto listed = run_server_binary({"user", "list", "--data-dir", data}, "");
  // The fields are separated by tabs. The role reads "admin" because of the change made earlier in
  // this test.
  EXPECT_NE(listed.out.find("bob\tbob@school.example\tBob Li\tadmin\tdisabled"), std::string::npos)
      << listed.out;

  // Exit code 0 shows that the server handles the signal and ends normally instead of being killed
  // by it.
  process.signal(SIGTERM);
  EXPECT_EQ(process.wait(), 0);
}

TEST(ServeCommand, FirstStartCreatesAnAdminAndPrintsHowToSignIn) {
  TempDir dir;
  const std::string data = (dir.path() / "data").string();
  const int port = free_port();
  ServerProcess process(
      {"serve", "--host", "127.0.0.1", "--port", std::to_string(port), "--data-dir", data},
      {"VARNEL_NO_ACCESS_LOG=1"});
  ASSERT_TRUE(process.wait_ready(port));
  process.signal(SIGTERM);
  // The output is read after the process has ended, and the second server below can then take over
  // the same port and data directory.
  ASSERT_EQ(process.wait(), 0);
  const auto out = process.output();
  const auto at = out.find("password:  ");
  ASSERT_NE(at, std::string::npos) << out;
  // The label "password:  " is 11 characters long with its two spaces. If it starts at 100 and the
  // line ends at 127, the password is the 127 - 100 - 11 = 16 characters from 111 on.
  const auto password = out.substr(at + 11, out.find('\n', at) - at - 11);

  // A second start on the same data must keep the account: the password printed the first time
  // still signs in, and no new one is printed.
  ServerProcess again({"serve", "--port", std::to_string(port), "--data-dir", data},
                      {"VARNEL_NO_ACCESS_LOG=1"});
  ASSERT_TRUE(again.wait_ready(port));
  httplib::Client client("127.0.0.1", port);
  auto signed_in =
      client.Post("/api/auth/sign-in/username",
                  json{{"username", "admin"}, {"password", password}}.dump(), "application/json");
  ASSERT_TRUE(signed_in);
  EXPECT_EQ(signed_in->status, 200);
  // SIGINT here and SIGTERM above cover both usual ways to stop the server.
  again.signal(SIGINT);
  EXPECT_EQ(again.wait(), 0);
  EXPECT_EQ(again.output().find("password:  "), std::string::npos);
}

TEST(Limits, JsonBodiesOverTheLimitAreRefusedWith413) {
  TestServer server([](varnel::app::Settings& s) { s.json_limit_mb = 1; });
  // 1200 * 1024 = 1,228,800 bytes, above 1 MB by either definition. The text is well-formed JSON,
  // so its size is the only reason to refuse it.
  const std::string big = "{\"username\":\"" + std::string(1200 * 1024, 'a') + "\"}";
  auto refused = server.post_text("/api/auth/sign-in/username", big);
  EXPECT_EQ(refused.status, 413);
  EXPECT_NE(refused.body["error"].get<std::string>().find("请求体过大"), std::string::npos);
  // Sent with a valid token, so that a missing sign-in cannot be what refuses the request.
  auto list = server.post_text("/api/q/questions/list", big, server.admin_token());
  EXPECT_EQ(list.status, 413);
}
