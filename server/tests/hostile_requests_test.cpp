// The real varnel-server executable under hostile or heavy traffic on loopback: deeply nested
// JSON, bodies over their limit in every encoding, bursts of wrong passwords, slow clients and
// bursts of fresh connections. It must answer every request, stay up and keep its memory within
// a small multiple of its limits.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <thread>

#include "bank_fixtures.h"
#include "http/gzip.h"
#include "test_server.h"

using namespace varnel::testing;
using namespace std::chrono_literals;

namespace {

// A varnel-server child on a free port with the first admin made, killed when the test ends.
class RunningServer {
 public:
  // The extra arguments follow the common ones. Start-up may take up to 30 seconds, and a failure
  // shows only in `ready()`, so each test asserts that before it sends anything.
  explicit RunningServer(const std::vector<std::string>& extra = {}) : port_(free_port()) {
    std::vector<std::string> args = {"serve", "--port", std::to_string(port_), "--data-dir",
                                     (dir_.path() / "data").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    // A small allocator quarantine keeps sanitizer builds' peak memory close to a plain one's.
    process_ = std::make_unique<ServerProcess>(
        args, std::vector<std::string>{"VARNEL_NO_ACCESS_LOG=1", "VARNEL_ADMIN_USER=admin",
                                       std::string("VARNEL_ADMIN_PASSWORD=") + kAdminPassword,
                                       "ASAN_OPTIONS=quarantine_size_mb=4"});
    ready_ = process_->wait_ready(port_, 30000);
  }
  bool ready() const { return ready_; }
  int port() const { return port_; }
  httplib::Client client() const {
    // Each call makes a separate client, so threads share no connection. The 20 second timeouts
    // turn a hanging server into a failed request rather than a hanging test.
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(20, 0);
    client.set_write_timeout(20, 0);
    return client;
  }
  // The most memory the server has held so far (VmHWM), in bytes.
  std::size_t peak_memory() const {
    // The kernel reports this value in kB, hence the factor 1024. It is a high-water mark that
    // does not fall when memory is freed, so the difference of two readings shows only growth past
    // the earlier peak.
    std::ifstream status("/proc/" + std::to_string(process_->pid()) + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
    }
    return 0;
  }
  bool alive() {
    auto reply = client().Get("/api/health");
    return reply && reply->status == 200;
  }

 private:
  // Members are destroyed in reverse order, so the process object goes before the directory that
  // holds the server's data.
  TempDir dir_;
  int port_;
  std::unique_ptr<ServerProcess> process_;
  bool ready_ = false;
};

// A bare TCP connection, for requests no well-behaved client sends.
class RawConnection {
 public:
  explicit RawConnection(int port) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~RawConnection() { close(fd_); }
  // A copy would close the same descriptor a second time.
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool connected() const { return connected_; }
  bool send(std::string_view bytes) {
    while (!bytes.empty()) {
      // The kernel may take only part of the bytes, so the loop sends the rest. `MSG_NOSIGNAL`
      // makes a connection closed by the server return an error; otherwise SIGPIPE would end the
      // test program.
      const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }
  // What arrives until the server closes the connection or `wait` passes.
  std::string receive(std::chrono::milliseconds wait) {
    std::string answer;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    char buffer[4096];
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd entry{fd_, POLLIN, 0};
      // Waiting in slices of 100 ms lets the loop look at the deadline again even when nothing
      // arrives.
      if (poll(&entry, 1, 100) <= 0) continue;
      const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
      // Zero means the server closed the connection and a negative value an error; either way,
      // what arrived before is returned.
      if (n <= 0) break;
      answer.append(buffer, static_cast<std::size_t>(n));
    }
    return answer;
  }

 private:
  int fd_;
  bool connected_ = false;
};

int status_of(const std::string& answer) {
  // The status begins after the 9 characters of "HTTP/1.1 ", and `atoi` stops at the blank behind
  // it. An empty or foreign answer gives 0, which equals no expected status.
  return answer.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(answer.c_str() + 9) : 0;
}

json body_of(const std::string& answer) {
  const auto blank = answer.find("\r\n\r\n");
  if (blank == std::string::npos) return nullptr;
  // Parsing without exceptions marks bad JSON as discarded. That becomes null, as does a missing
  // body, so callers need only check for an object.
  auto body = json::parse(answer.substr(blank + 4), nullptr, false);
  return body.is_discarded() ? json(nullptr) : body;
}

std::string nested_array(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

// Returns an empty string when sign-in fails, which callers must rule out before they use the
// token.
std::string sign_in_as(RunningServer& server) {
  auto reply = server.client().Post(
      "/api/auth/sign-in/username",
      json{{"username", kAdminUser}, {"password", kAdminPassword}}.dump(), "application/json");
  return reply && reply->status == 200 ? json::parse(reply->body)["token"].get<std::string>()
                                       : std::string();
}

}  // namespace

TEST(HostileRequests, DeeplyNestedJsonIsRefusedWithAndWithoutAToken) {
  RunningServer server;
  ASSERT_TRUE(server.ready());
  const std::string token = sign_in_as(server);
  ASSERT_FALSE(token.empty());
  struct Case {
    const char* path;
    std::string body;
    bool with_token;
    int status;
  };
  // A million levels make a body of about 2 MB, deep enough to exhaust the stack of a parser that
  // recurses once per level.
  const std::string million = nested_array(1000000);
  // The cases cover routes used with and without a token. The one with 100000 open braces never
  // closes them, so it must be refused although it is not complete JSON.
  const Case cases[] = {
      {"/api/auth/sign-in/username", "{\"username\":" + million + ",\"password\":\"x\"}", false,
       400},
      {"/api/q/questions",
       "{\"type\":\"short_answer\",\"title\":{\"type\":\"doc\",\"content\":" + million + "}}", true,
       400},
      {"/api/q/questions/list", "{\"filters\":" + std::string(100000, '{'), true, 400},
      // At the depth limit the body is parsed and refused for what it says, not for its depth.
      {"/api/auth/sign-in/username", "{\"username\":" + nested_array(63) + "}", false, 400},
  };
  for (const auto& c : cases) {
    httplib::Headers headers;
    if (c.with_token) headers.emplace("Authorization", "Bearer " + token);
    auto reply = to_reply(server.client().Post(c.path, headers, c.body, "application/json"));
    EXPECT_EQ(reply.status, c.status) << c.path;
    ASSERT_TRUE(reply.body.is_object()) << reply.text;
    EXPECT_FALSE(reply.body["error"].get<std::string>().empty());
  }
  // A status of 400 alone could also mean a wrong field; the message shows that depth was the
  // reason.
  auto too_deep = to_reply(server.client().Post(
      "/api/auth/sign-in/username", "{\"username\":" + million + "}", "application/json"));
  EXPECT_NE(too_deep.body["error"].get<std::string>().find("嵌套层级过深"), std::string::npos);
  EXPECT_TRUE(server.alive());
}

TEST(HostileRequests, BodiesStopBeingReadAtTheirLimitWhateverTheirEncoding) {
  // Equals the 1 MB given to both limit options below, and is the unit for the memory bound at the
  // end.
  constexpr std::size_t kLimit = 1u << 20;
  RunningServer server({"--json-limit-mb", "1", "--media-limit-mb", "1"});
  ASSERT_TRUE(server.ready());
  const std::string token = sign_in_as(server);
  ASSERT_FALSE(token.empty());
  // Read after the sign-in, so that the memory of its password hash already belongs to the
  // baseline.
  const std::size_t before = server.peak_memory();

  // 64 MB of zeros packed into about 64 KB.
  const std::string packed = varnel::http::gzip_compress(std::string(64u << 20, '\0'));
  // Packed, the body is well below the 1 MiB limit, so its refusal with 415 is due to the encoding
  // and not to its size.
  ASSERT_LT(packed.size(), 200u << 10);
  std::string chunk = std::string(64u << 10, ' ');
  chunk = "10000\r\n" + chunk + "\r\n";  // 0x10000 bytes of white space per chunk

  struct Case {
    const char* name;
    std::string head;
    std::function<bool(RawConnection&)> send_body;  // false once the server stopped reading
    int status;
  };
  // `extra` brings its own line ends; the last "\r\n" added here is the blank line that closes the
  // head.
  const auto post_head = [&](const std::string& path, const std::string& extra) {
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token +
           "\r\nContent-Type: application/json\r\n" + extra + "\r\n";
  };
  const auto chunked = [&](RawConnection& connection) {
    // 1024 chunks of 64 KiB are 64 times the limit. The loop ends early when the server closes the
    // connection, which is an expected outcome, so the result is not asserted.
    for (int i = 0; i < 1024; ++i) {  // 64 MB
      if (!connection.send(chunk)) return false;
    }
    return connection.send("0\r\n\r\n");
  };
  // The cases include a path with no route, where the limit has to hold as well. The last one
  // declares 1 GB but sends 4 MiB, so the server has to answer without waiting for the rest.
  const Case cases[] = {
      {"gzip body",
       post_head("/api/auth/sign-in/username", "Content-Encoding: gzip\r\nContent-Length: " +
                                                   std::to_string(packed.size()) + "\r\n"),
       [&](RawConnection& c) { return c.send(packed); }, 415},
      {"chunked sign-in", post_head("/api/auth/sign-in/username", "Transfer-Encoding: chunked\r\n"),
       chunked, 413},
      {"chunked bank write", post_head("/api/q/questions", "Transfer-Encoding: chunked\r\n"),
       chunked, 413},
      {"chunked to no route", post_head("/api/nowhere", "Transfer-Encoding: chunked\r\n"), chunked,
       413},
      {"chunked upload", post_head("/api/media/upload", "Transfer-Encoding: chunked\r\n"), chunked,
       413},
      {"declared 1 GB", post_head("/api/q/questions", "Content-Length: 1073741824\r\n"),
       [&](RawConnection& c) { return c.send(std::string(4u << 20, ' ')); }, 413},
  };
  for (const auto& c : cases) {
    RawConnection connection(server.port());
    ASSERT_TRUE(connection.connected());
    ASSERT_TRUE(connection.send(c.head));
    // The body is sent from a second thread because the server may answer before it has read
    // everything. Sending first and reading afterwards could block, or lose the answer when the
    // connection closes.
    std::thread sender([&] { c.send_body(connection); });
    const std::string answer = connection.receive(20s);
    sender.join();
    EXPECT_EQ(status_of(answer), c.status) << c.name << ": " << answer.substr(0, 200);
    const json body = body_of(answer);
    ASSERT_TRUE(body.is_object()) << c.name << ": " << answer.substr(0, 200);
    EXPECT_FALSE(body["error"].get<std::string>().empty()) << c.name;
  }
  EXPECT_TRUE(server.alive());
  const std::size_t growth = server.peak_memory() - before;
  // The bound is 8 MiB, while each chunked case offers 64 MiB: a server that buffered a whole body
  // would go far past it.
  EXPECT_LT(growth, 8 * kLimit) << "peak memory grew by " << (growth >> 10) << " KiB";
}

TEST(HostileRequests, BurstOfWrongPasswordsKeepsMemoryBoundedAndHealthAnswering) {
  // All requests come from one address, so its limit is raised far above 48; otherwise it would
  // refuse most of the burst before any password was hashed.
  RunningServer server({"--signin-address-limit", "1000", "--hash-concurrency", "2"});
  ASSERT_TRUE(server.ready());
  // One check first, so that the baseline holds one password hash's memory.
  server.client().Post("/api/auth/sign-in/username",
                       json{{"username", "warm-up"}, {"password", "wrong-password"}}.dump(),
                       "application/json");
  const std::size_t before = server.peak_memory();

  std::atomic<bool> burst_over{false};
  std::atomic<int> health_checks{0};
  std::atomic<int> health_failures{0};
  std::thread health([&] {
    while (!burst_over) {
      auto client = server.client();
      // Shorter than the client's usual 20 seconds: a health check that stalls for 10 while hashes
      // are computed counts as a failure.
      client.set_read_timeout(10, 0);
      auto reply = client.Get("/api/health");
      ++health_checks;
      if (!reply || reply->status != 200) ++health_failures;
      std::this_thread::sleep_for(50ms);
    }
  });
  std::mutex replies_mutex;
  std::vector<Reply> replies;
  std::vector<std::thread> attackers;
  for (int i = 0; i < 48; ++i) {
    attackers.emplace_back([&, i] {
      // Even numbers try the admin and odd ones a different unknown name each, so 24 of the 48
      // attempts do not share an identity with any other.
      const json wrong = {
          {"username", i % 2 == 0 ? std::string(kAdminUser) : "ghost" + std::to_string(i)},
          {"password", "wrong-password"}};
      auto reply = to_reply(
          server.client().Post("/api/auth/sign-in/username", wrong.dump(), "application/json"));
      // Locked only after the answer is in; holding the mutex during the request would send the
      // attempts one after another.
      std::lock_guard lock(replies_mutex);
      replies.push_back(std::move(reply));
    });
  }
  for (auto& attacker : attackers) attacker.join();
  // Set after the last attempt has ended, so the health checks cover the whole burst.
  burst_over = true;
  health.join();

  int refused_busy = 0;
  for (const auto& reply : replies) {
    EXPECT_TRUE(reply.status == 401 || reply.status == 429) << reply.status << " " << reply.text;
    ASSERT_TRUE(reply.body.is_object()) << reply.text;
    EXPECT_FALSE(reply.body["error"].get<std::string>().empty());
    if (reply.status == 429) {
      ++refused_busy;
      EXPECT_FALSE(reply.header("Retry-After").empty());
    }
  }
  EXPECT_GT(refused_busy, 0);  // 48 at once is past two checks and their queue
  EXPECT_GT(health_checks.load(), 0);
  EXPECT_EQ(health_failures.load(), 0);
  // Two checks at 64 MiB each at most, beyond the one of the baseline, and some room.
  const std::size_t growth = server.peak_memory() - before;
  // The bound is 2 * 64 + 48 = 176 MiB. Hashing all 48 attempts at once at 64 MiB each would need
  // 3072 MiB.
  EXPECT_LT(growth, std::size_t{2 * 64 + 48} << 20) << "grew by " << (growth >> 20) << " MiB";
}

TEST(HostileRequests, SlowClientsAreCutOffWhileOthersAreServed) {
  RunningServer server({"--threads", "2", "--header-timeout", "2", "--read-timeout", "2"});
  ASSERT_TRUE(server.ready());
  // Three slow clients, one more than there are workers: two send their head a line at a time,
  // one its body a byte at a time.
  struct Slow {
    const char* start;
    const char* piece;
  };
  const Slow kinds[] = {
      {"GET /api/health HTTP/1.1\r\nHost: 127.0.0.1\r\n", "X-Slow: 1\r\n"},
      {"GET /api/health HTTP/1.1\r\nHost: 127.0.0.1\r\n", "X-Slow: 1\r\n"},
      {"POST /api/auth/sign-in/username HTTP/1.1\r\nHost: 127.0.0.1\r\n"
       "Content-Type: application/json\r\nContent-Length: 100000\r\n\r\n{",
       " "},
  };
  std::atomic<bool> stop{false};
  std::vector<std::unique_ptr<RawConnection>> slow;
  std::vector<std::thread> dribblers;
  for (const auto& kind : kinds) {
    slow.push_back(std::make_unique<RawConnection>(server.port()));
    ASSERT_TRUE(slow.back()->connected());
    slow.back()->send(kind.start);
    // The thread gets the plain pointer and the text by value, since `kind` and the vector's
    // elements may change under it; the connection itself stays where it is when the vector grows.
    // Sending fails once the server has closed the connection, which ends the loop.
    dribblers.emplace_back([&stop, connection = slow.back().get(), piece = kind.piece] {
      while (!stop && connection->send(piece)) std::this_thread::sleep_for(300ms);
    });
  }
  int served = 0;
  // These requests may have to wait until a slow client times out after 2 seconds and frees its
  // worker, well within the client's 20 seconds.
  for (int i = 0; i < 10; ++i) {
    auto reply = server.client().Get("/api/health");
    if (reply && reply->status == 200) ++served;
  }
  EXPECT_EQ(served, 10);
  for (auto& connection : slow) {
    const std::string answer = connection->receive(15s);
    // 408 is expected for the slow heads and the slow body alike: pieces that keep coming every
    // 300 ms must not extend the time allowed.
    EXPECT_EQ(status_of(answer), 408) << answer.substr(0, 200);
  }
  stop = true;
  for (auto& dribbler : dribblers) dribbler.join();

  // A head that never ends is cut off at its size limit.
  RawConnection endless(server.port());
  endless.send("GET /api/health HTTP/1.1\r\nHost: 127.0.0.1\r\n");
  // Each line has 112 bytes, so at most about 224 kB are sent; the loop ends sooner if the server
  // closes the connection.
  for (int i = 0; i < 2000 && endless.send("X-Filler: " + std::string(100, 'x') + "\r\n"); ++i) {
  }
  EXPECT_EQ(status_of(endless.receive(15s)), 431);
  EXPECT_TRUE(server.alive());
}

TEST(HostileRequests, ConnectionsPastTheWaitingQueueAreToldToRetry) {
  // The header timeout of 3 seconds has to outlast the set-up below, which takes about 0.6
  // seconds, or a worker would be free again before the fourth connection arrives.
  RunningServer server({"--threads", "2", "--max-waiting", "1", "--header-timeout", "3"});
  ASSERT_TRUE(server.ready());
  // Two unfinished heads hold both workers, a third waits in the one queue place.
  std::vector<std::unique_ptr<RawConnection>> holders;
  for (int i = 0; i < 3; ++i) {
    holders.push_back(std::make_unique<RawConnection>(server.port()));
    ASSERT_TRUE(holders.back()->send("GET /api/health HTTP/1.1\r\n"));
    std::this_thread::sleep_for(200ms);  // lets a worker take the connection in order
  }
  // This fourth connection finds both workers and the queue place taken, so it is refused at once
  // with a hint to retry after one second.
  auto busy = to_reply(server.client().Get("/api/health"));
  EXPECT_EQ(busy.status, 503);
  EXPECT_EQ(busy.header("Retry-After"), "1");
  ASSERT_TRUE(busy.body.is_object()) << busy.text;
  EXPECT_NE(busy.body["error"].get<std::string>().find("繁忙"), std::string::npos);
  // The queued third connection also ends with 408: it gets a worker once an earlier one is cut
  // off, and then times out itself.
  for (auto& holder : holders) EXPECT_EQ(status_of(holder->receive(15s)), 408);
  EXPECT_TRUE(server.alive());
}

TEST(HostileRequests, BurstOfWritersOnFreshConnectionsAllGetAnswered) {
  RunningServer server;
  ASSERT_TRUE(server.ready());
  const std::string token = sign_in_as(server);
  ASSERT_FALSE(token.empty());
  std::atomic<int> written{0};
  std::atomic<int> unanswered{0};
  std::atomic<int> refused{0};
  // All writers share one end time, so the load stays at 32 threads until they finish together.
  const auto until = std::chrono::steady_clock::now() + 3s;
  std::vector<std::thread> writers;
  for (int w = 0; w < 32; ++w) {
    writers.emplace_back([&, w] {
      for (int i = 0; std::chrono::steady_clock::now() < until; ++i) {
        auto client = server.client();  // a new connection for every request
        client.set_keep_alive(false);
        auto reply =
            client.Post("/api/q/questions", {{"Authorization", "Bearer " + token}},
                        question("writer " + std::to_string(w) + " #" + std::to_string(i)).dump(),
                        "application/json");
        // No answer at all is counted apart from an answer with an error status, so a failure
        // shows whether connections were dropped or writes refused.
        if (!reply) {
          ++unanswered;
        } else if (reply->status == 200) {
          ++written;
        } else {
          ++refused;
        }
      }
    });
  }
  for (auto& writer : writers) writer.join();
  EXPECT_EQ(unanswered.load(), 0);
  EXPECT_EQ(refused.load(), 0);
  EXPECT_GT(written.load(), 0);
  auto listed =
      to_reply(server.client().Post("/api/q/questions/list", {{"Authorization", "Bearer " + token}},
                                    json{{"page", 1}, {"pageSize", 1}}.dump(), "application/json"));
  ASSERT_EQ(listed.status, 200) << listed.text;
  // The data directory is new, so the total must equal the writes answered with 200: a smaller
  // number means an acknowledged write was lost, a larger one that a write was stored twice.
  EXPECT_EQ(listed.body["total"], written.load());
}
