// The per-client limits and the rules on who a client is: sign-in failures per (identity,
// address) and per address, IPv6 /64 grouping, trusted proxies, the JSON depth scan, the
// password-hashing pool and the per-user fetch quota.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "auth/hashing_gate.h"
#include "auth/sign_in_limiter.h"
#include "core/ip_address.h"
#include "http/client_address.h"
#include "http/json_body.h"
#include "http/turn_queue.h"
#include "media/fetch_quota.h"
#include "test_server.h"

using namespace std::chrono_literals;

namespace {

// Time stands still until a test adds to `now`. The source captures `this`, so the clock must
// outlive the object it is handed to and must not be moved or copied in between.
struct FakeClock {
  std::chrono::steady_clock::time_point now{};
  auto source() {
    return [this] { return now; };
  }
};

}  // namespace

// `begin_attempt` returns 0 when the attempt may go on and a positive wait otherwise. Each case
// replays its earlier attempts on a new limiter, then checks whether one more is let through.
TEST(SignInLimiter, LocksAnIdentityOnlyForTheClientThatFailedAndGroupsIPv6By64) {
  struct Attempt {
    const char* identity;
    const char* address;
    // A failure needs no call of its own: `begin_attempt` has already counted it, and only a
    // success or a turned-away attempt takes something back.
    enum { fail, succeed, turned_away } outcome = fail;
  };
  struct Case {
    const char* name;
    std::vector<Attempt> before;
    Attempt probe;
    bool allowed;
  };
  const Attempt admin_a_fails{"admin", "192.0.2.1", Attempt::fail};
  // Three failures fill the pair's limit of 3 but stay under the address's limit of 5, so bob's
  // attempt from the same address still passes as the fourth.
  const std::vector<Attempt> three_from_a(3, admin_a_fails);
  // The counts are chosen so that a missing rule flips the result. In the success case four
  // attempts come before the probe, but only the last still counts, so the probe is the second of
  // three. In the turned-away case two failures remain and the probe is the third; had the
  // cancelled one stayed, the pair would be full.
  const Case cases[] = {
      {"fresh pair", {}, {"admin", "192.0.2.1"}, true},
      {"pair at its limit", three_from_a, {"admin", "192.0.2.1"}, false},
      {"same identity, other client", three_from_a, {"admin", "192.0.2.2"}, true},
      {"other identity, same client", three_from_a, {"bob", "192.0.2.1"}, true},
      {"a success forgets the pair's failures",
       {admin_a_fails, admin_a_fails, {"admin", "192.0.2.1", Attempt::succeed}, admin_a_fails},
       {"admin", "192.0.2.1"},
       true},
      {"turned-away attempts do not count",
       {admin_a_fails, admin_a_fails, {"admin", "192.0.2.1", Attempt::turned_away}},
       {"admin", "192.0.2.1"},
       true},
      {"address limit across identities",
       {{"a", "192.0.2.1"},
        {"b", "192.0.2.1"},
        {"c", "192.0.2.1"},
        {"d", "192.0.2.1"},
        {"e", "192.0.2.1"}},
       {"f", "192.0.2.1"},
       false},
      {"one IPv6 /64 is one client",
       {{"admin", "2001:db8:1:2::1"},
        {"admin", "2001:db8:1:2::2"},
        {"admin", "2001:db8:1:2:ffff::9"}},
       {"admin", "2001:db8:1:2::abcd"},
       false},
      {"the next /64 is another client",
       {{"admin", "2001:db8:1:2::1"},
        {"admin", "2001:db8:1:2::2"},
        {"admin", "2001:db8:1:2:ffff::9"}},
       {"admin", "2001:db8:1:3::1"},
       true},
  };
  for (const auto& c : cases) {
    FakeClock clock;
    // The limits are 3 per pair and 5 per address within 900 seconds. The clock is never moved
    // here, so nothing expires during a case.
    varnel::auth::SignInLimiter limiter({3, 5, 900s}, clock.source());
    for (const auto& attempt : c.before) {
      // A refused attempt has no outcome to report, so neither `record_success` nor
      // `cancel_attempt` may follow it.
      if (limiter.begin_attempt(attempt.identity, attempt.address) > 0) continue;
      if (attempt.outcome == Attempt::succeed) {
        limiter.record_success(attempt.identity, attempt.address);
      }
      if (attempt.outcome == Attempt::turned_away) {
        limiter.cancel_attempt(attempt.identity, attempt.address);
      }
    }
    EXPECT_EQ(limiter.begin_attempt(c.probe.identity, c.probe.address) == 0, c.allowed) << c.name;
  }
}

// The address limit of 100 is out of reach, so the pair's limit of 2 in 60 seconds alone decides
// the results.
TEST(SignInLimiter, CountsAnAttemptBeforeItsPasswordIsCheckedAndForgetsItAfterTheWindow) {
  FakeClock clock;
  varnel::auth::SignInLimiter limiter({2, 100, 60s}, clock.source());
  // Two attempts in flight (no outcome yet) already fill the pair's allowance.
  EXPECT_EQ(limiter.begin_attempt("admin", "192.0.2.1"), 0);
  EXPECT_EQ(limiter.begin_attempt("admin", "192.0.2.1"), 0);
  // The wait runs until the oldest counted attempt leaves the window: both began at 0 s, so it is
  // 60 now and 15 at 45 s.
  EXPECT_EQ(limiter.begin_attempt("admin", "192.0.2.1"), 60);
  clock.now += 45s;
  EXPECT_EQ(limiter.begin_attempt("admin", "192.0.2.1"), 15);
  clock.now += 15s;
  // At exactly 60 s the first two attempts no longer count. The two refused ones, at 0 s and 45 s,
  // did not prolong the lock, or this call would be turned away too.
  EXPECT_EQ(limiter.begin_attempt("admin", "192.0.2.1"), 0);
}

TEST(ClientAddress, ForwardedHeadersAreBelievedOnlyFromTrustedProxies) {
  const auto proxies = varnel::http::TrustedProxies::parse({"10.0.0.0/8", "::1", "fd00::/8"});
  // The list is dereferenced below, so the test has to stop here if it did not parse.
  ASSERT_TRUE(proxies);
  struct Case {
    const char* peer;
    std::vector<std::string> forwarded_for;
    const char* proto;
    const char* address;
    const char* scheme;  // "" when none believed
  };
  const Case cases[] = {
      {"203.0.113.9", {"198.51.100.1"}, "https", "203.0.113.9", ""},
      {"10.1.2.3", {"198.51.100.1"}, "https", "198.51.100.1", "https"},
      {"10.1.2.3", {}, "", "10.1.2.3", ""},
      {"10.1.2.3", {"1.1.1.1, 198.51.100.1"}, "HTTPS", "198.51.100.1", "https"},
      {"10.1.2.3", {"198.51.100.1, 10.9.9.9"}, "http", "198.51.100.1", "http"},
      {"10.1.2.3", {"198.51.100.1", "10.9.9.9"}, "", "198.51.100.1", ""},
      {"10.1.2.3", {"spoofed, 10.9.9.9"}, "", "10.9.9.9", ""},
      {"10.1.2.3", {"198.51.100.1:4711"}, "ftp", "198.51.100.1", ""},
      {"::1", {"[2001:db8::5]:443"}, "https", "2001:db8::5", "https"},
      {"fd12::1", {"2001:db8::7"}, "https, http", "2001:db8::7", "https"},
      {"192.0.2.10", {"10.0.0.1"}, "https", "192.0.2.10", ""},
  };
  for (const auto& c : cases) {
    const auto origin = varnel::http::resolve_client(*proxies, c.peer, c.forwarded_for, c.proto);
    EXPECT_EQ(origin.address, c.address) << c.peer << " " << c.forwarded_for.size();
    EXPECT_EQ(origin.scheme.value_or(""), c.scheme) << c.peer;
  }
  // One bad entry makes the whole list invalid: a prefix longer than IPv4's 32 bits here, a host
  // name in the next line.
  EXPECT_FALSE(varnel::http::TrustedProxies::parse({"10.0.0.0/33"}));
  EXPECT_FALSE(varnel::http::TrustedProxies::parse({"proxy.local"}));
}

TEST(IpAddress, RangesAndLimitKeys) {
  const std::pair<const char*, bool> ranges[] = {
      {"10.0.0.0/8", true},   {"192.0.2.7", true},   {"::/0", true},       {"fd00::/8", true},
      {"10.0.0.0/33", false}, {"::/129", false},     {"10.0.0.0/", false}, {"10.0.0/8", false},
      {"/8", false},          {"1.2.3.4/-1", false},
  };
  for (const auto& [text, valid] : ranges) {
    EXPECT_EQ(varnel::parse_ip_range(text).has_value(), valid) << text;
  }
  // A /12 fixes the upper four bits of the second byte: 16 to 31 share 0001, while 32 starts with
  // 0010 and falls outside.
  const auto range = varnel::parse_ip_range("172.16.0.0/12");
  EXPECT_TRUE(range->contains(*varnel::parse_ip_address("172.31.255.255")));
  EXPECT_FALSE(range->contains(*varnel::parse_ip_address("172.32.0.0")));
  EXPECT_FALSE(range->contains(*varnel::parse_ip_address("::ac10:1")));
  EXPECT_EQ(varnel::client_limit_key("192.0.2.1"), "192.0.2.1");
  // The key keeps the first four groups, so all hosts of one /64 share a counter. IPv4 addresses
  // and text that is no address serve as their own key.
  EXPECT_EQ(varnel::client_limit_key("2001:db8:1:2:3:4:5:6"), "2001:db8:1:2::/64");
  EXPECT_EQ(varnel::client_limit_key("not an address"), "not an address");
}

TEST(JsonBody, DepthIsCountedOutsideStringsOnly) {
  const auto nested = [](std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
  };
  // The limit is 64 levels, and an enclosing object counts as one: 63 arrays inside it pass, 64 do
  // not. The escaped quote must not end its string, or the 500 braces after it would count.
  // Leading closers must not push the count below zero, where it could wrap to a huge depth. The
  // last text is not valid JSON, yet it is found too deep without being parsed.
  const std::pair<std::string, bool> cases[] = {
      {nested(64), false},
      {nested(65), true},
      {"{\"a\":" + nested(63) + "}", false},
      {"{\"a\":" + nested(64) + "}", true},
      {"\"" + std::string(500, '[') + "\"", false},
      {"[\"\\\"" + std::string(500, '{') + "\"]", false},
      {"]]]]" + nested(64), false},
      {std::string(100000, '[') + "oops", true},
  };
  for (const auto& [text, too_deep] : cases) {
    EXPECT_EQ(varnel::http::json_nests_deeper_than(text, varnel::http::kMaxJsonDepth), too_deep)
        << text.substr(0, 80);
  }
  // This body is only 130 bytes, far below the 1 MiB limit, so its depth is what gets it refused.
  const auto refused = varnel::http::parse_json_body(nested(65), 1u << 20);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, varnel::ErrorKind::bad_request);
  EXPECT_NE(refused.error().message.find("嵌套"), std::string::npos);
  // 2 MiB of blanks would also fail as JSON; the error kind shows that the size is judged first.
  EXPECT_EQ(varnel::http::parse_json_body(std::string(2u << 20, ' '), 1u << 20).error().kind,
            varnel::ErrorKind::payload_too_large);
}

TEST(HashingGate, TurnsCallersAwayOnceThePoolAndItsQueueAreFull) {
  // The arguments are the checks that may run at once and the callers that may wait for one.
  varnel::auth::HashingGate gate(1, 0);
  auto first = gate.enter();
  ASSERT_TRUE(first);
  EXPECT_FALSE(gate.enter());  // one running, none may wait
  // Dropping the pass frees its place, which the next call then gets.
  first.reset();
  EXPECT_TRUE(gate.enter());

  // Here one caller may wait, for at most 20 ms. `held` keeps the only place throughout, so that
  // wait has to run out.
  varnel::auth::HashingGate queued(1, 1, 20ms);
  auto held = queued.enter();
  EXPECT_FALSE(queued.enter());  // waited its turn in vain
}

TEST(TurnQueue, ServesWaitersInArrivalOrderAndNeverMoreThanItsTurnsAtOnce) {
  for (const std::size_t turns : {1u, 2u}) {
    varnel::http::TurnQueue queue(turns);
    std::vector<varnel::http::TurnQueue::Turn> held;
    // The test takes all turns itself first, so that every waiter has to queue.
    for (std::size_t i = 0; i < turns; ++i) held.push_back(queue.take());

    std::mutex order_mutex;
    std::vector<int> order;
    std::atomic<int> running{0};
    std::atomic<int> most{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 6; ++i) {
      waiters.emplace_back([&, i] {
        // The turn is given back when the lambda returns, after `running` has gone down, so
        // `running` never counts a thread that no longer holds one.
        auto turn = queue.take();
        const int now = ++running;
        // Raises `most` to `now` unless it is already as high; a failed exchange reloads `seen`,
        // and the comparison is made again.
        for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
        }
        {
          std::lock_guard lock(order_mutex);
          order.push_back(i);
        }
        std::this_thread::sleep_for(2ms);
        --running;
      });
      // Each waiter is queued before the next one starts.
      while (queue.waiting() < static_cast<std::size_t>(i) + 1) std::this_thread::yield();
    }
    // Gives back the held turns and so sets the queue moving.
    held.clear();
    for (auto& waiter : waiters) waiter.join();
    EXPECT_LE(most.load(), static_cast<int>(turns));
    EXPECT_EQ(order.size(), 6u);
    // With two turns, two threads may reach the mutex in either order, so only a single turn makes
    // the recorded order certain.
    if (turns == 1) {
      EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    }
  }
}

TEST(FetchQuota, LimitsEachUsersFetchesPerMinute) {
  FakeClock clock;
  varnel::media::FetchQuota quota(2, clock.source());
  EXPECT_EQ(quota.take("u1"), 0);
  clock.now += 10s;
  EXPECT_EQ(quota.take("u1"), 0);
  // The fetches at 0 s and 10 s fill the quota of 2; the older one expires at 60 s, 50 s from now.
  EXPECT_EQ(quota.take("u1"), 50);
  EXPECT_EQ(quota.take("u2"), 0);
  clock.now += 50s;
  // At 60 s only the fetch from 0 s has expired. The one from 10 s still counts, which leaves room
  // for exactly one.
  EXPECT_EQ(quota.take("u1"), 0);
  // A quota of zero means no limit.
  varnel::media::FetchQuota unlimited(0, clock.source());
  for (int i = 0; i < 100; ++i) EXPECT_EQ(unlimited.take("u1"), 0);
}

TEST(ForwardedHeaders, TrustedProxyNamesTheClientAndTheSchemeOthersDoNot) {
  struct Case {
    std::vector<std::string> trusted;
    const char* url_prefix;    // of an uploaded image, sent with "X-Forwarded-Proto: https"
    int second_client_status;  // after the first forwarded client used up its allowance
  };
  const Case cases[] = {
      {{"127.0.0.1"}, "https://", 401},
      {{"10.0.0.0/8"}, "http://", 429},  // the peer is no proxy: one client, headers ignored
      {{}, "http://", 429},
  };
  for (const auto& c : cases) {
    varnel::testing::TestServer server([&](varnel::app::Settings& s) {
      s.trusted_proxies = c.trusted;
      s.signin_identity_limit = 2;
    });
    httplib::Client client("127.0.0.1", server.port());
    const httplib::Headers forwarded = {{"X-Forwarded-For", "198.51.100.1"},
                                        {"X-Forwarded-Proto", "https"},
                                        {"Authorization", "Bearer " + server.admin_token()}};
    const httplib::MultipartFormDataItems items = {{"file", "GIF89a-tiny", "a.gif", "image/gif"}};
    auto uploaded = varnel::testing::to_reply(client.Post("/api/media/upload", forwarded, items));
    ASSERT_EQ(uploaded.status, 200) << uploaded.text;
    // `rfind` with position 0 matches only at the start, so this tests for a prefix.
    EXPECT_EQ(uploaded.body["url"].get<std::string>().rfind(c.url_prefix, 0), 0u)
        << uploaded.body["url"];

    const std::string wrong = R"({"username":"admin","password":"wrong-password"})";
    for (int i = 0; i < 2; ++i) {
      client.Post("/api/auth/sign-in/username", {{"X-Forwarded-For", "198.51.100.1"}}, wrong,
                  "application/json");
    }
    auto second = client.Post("/api/auth/sign-in/username", {{"X-Forwarded-For", "198.51.100.2"}},
                              wrong, "application/json");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->status, c.second_client_status) << c.trusted.size();
  }
}

TEST(FetchQuota, UploadByUrlPastTheUsersMinuteIsRefusedWith429) {
  varnel::testing::TestServer server([](varnel::app::Settings& s) { s.fetches_per_minute = 1; });
  const auto token = server.admin_token();
  // The fetch itself fails with 422 but still uses up the user's only one for the minute, so the
  // identical second request gets 429.
  const varnel::testing::json body = {{"url", "http://127.0.0.1:1/x.png"}};
  EXPECT_EQ(server.post("/api/media/upload-by-url", body, token).status, 422);  // counted
  auto refused = server.post("/api/media/upload-by-url", body, token);
  EXPECT_EQ(refused.status, 429);
  EXPECT_FALSE(refused.header("Retry-After").empty());
  EXPECT_NE(refused.body["error"].get<std::string>().find("过于频繁"), std::string::npos);
}
