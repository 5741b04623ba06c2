/*
 * Prepares a private varnel-server for a benchmark and tears it down again. Starting runs in a
 * fixed order: seed a data folder with a separate program, pick a loopback port, launch the server
 * on that folder, poll its health address, then sign in and keep the token. Failures come back as
 * text, and whatever was already created stays in the members for the destructor to clean up.
 * Without the server and seed binaries defined at build time, starting only reports that.
 */
#include "support/bench_server.h"

#include <arpa/inet.h>
#include <libsoup/soup.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <utility>

#include "platform/gobject_ptr.h"

namespace varnel::bench {

namespace {

namespace fs = std::filesystem;
using platform::GBytesPtr;
using platform::GObjectPtr;

// Shared by the server's environment and the sign-in request, which must agree. Builds without the
// server use neither these constants nor the helpers below, hence maybe_unused.
[[maybe_unused]] constexpr const char* kBenchUser = "bench";
[[maybe_unused]] constexpr const char* kBenchPassword = "bench-password";

// Binding to port 0 makes the kernel choose a free port, which getsockname reads back. The socket
// closes on return, leaving the port for the server to bind. Answers 0 on failure.
[[maybe_unused]] int free_port() {
  const sidecar::UniqueFd sock(::socket(AF_INET, SOCK_STREAM, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(sock.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(sock.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return 0;
  }
  return ntohs(address.sin_port);
}

// One request to the server; answers the status and the body.
[[maybe_unused]] std::pair<unsigned, std::string> http_request(SoupSession* session,
                                                               const char* method,
                                                               const std::string& url,
                                                               const std::string& body) {
  // The message is null when the URL cannot be parsed. That and a failed transfer both answer
  // status 0, which no caller takes for success.
  GObjectPtr<SoupMessage> message(soup_message_new(method, url.c_str()));
  if (!message) return {0, ""};
  if (!body.empty()) {
    GBytesPtr bytes(g_bytes_new(body.data(), body.size()));
    soup_message_set_request_body_from_bytes(message.get(), "application/json", bytes.get());
  }
  // Blocks until the whole body has arrived, so no main loop is needed.
  GBytesPtr answer(soup_session_send_and_read(session, message.get(), nullptr, nullptr));
  if (!answer) return {0, ""};
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(answer.get(), &size));
  return {soup_message_get_status(message.get()), std::string(data ? data : "", size)};
}

}  // namespace

// The server is killed and reaped before its folder is removed, so it cannot write there during
// the removal. After a failed seeding there is no child, but the folder still goes.
BenchServer::~BenchServer() {
  if (child_) {
    sidecar::kill_child(child_->pid);
    sidecar::wait_child(child_->pid);
  }
  std::error_code ec;
  if (!data_dir_.empty()) fs::remove_all(data_dir_, ec);
}

std::string BenchServer::start([[maybe_unused]] int questions) {
#if !defined(VARNEL_SERVER_BINARY) || !defined(VARNEL_BENCH_SEED)
  return "built without varnel-server";
#else
  data_dir_ =
      (fs::temp_directory_path() / ("varnel-app-bench-server-" + std::to_string(::getpid())))
          .string();
  sidecar::SpawnSpec seed;
  seed.program = VARNEL_BENCH_SEED;
  seed.args = {"--data-dir",   data_dir_, "--questions", std::to_string(questions),
               "--categories", "20",      "--tags",      "40",
               "--papers",     "0"};
  seed.pipe_stdin = false;
  seed.pipe_stderr = false;
  // Seeding must finish before the server opens the same folder; it gets 60 seconds.
  const auto seeded = sidecar::run_captured(seed, std::chrono::seconds(60));
  if (!seeded || !seeded.value().status.success()) return "cannot seed the bench server's bank";
  const int port = free_port();
  if (port == 0) return "no free port for varnel-server";
  sidecar::SpawnSpec spec;
  spec.program = VARNEL_SERVER_BINARY;
  spec.args = {"serve",      "--host",  "127.0.0.1",      "--port", std::to_string(port),
               "--data-dir", data_dir_, "--no-access-log"};
  // Inherited values are taken out first, so each variable appears once, with the bench's own
  // value.
  auto environment = sidecar::environment_without({"VARNEL_ADMIN_USER", "VARNEL_ADMIN_PASSWORD"});
  environment.push_back(std::string("VARNEL_ADMIN_USER=") + kBenchUser);
  environment.push_back(std::string("VARNEL_ADMIN_PASSWORD=") + kBenchPassword);
  spec.environment = std::move(environment);
  spec.pipe_stdin = false;
  spec.pipe_stdout = false;
  spec.pipe_stderr = false;
  auto started = sidecar::spawn_child(spec);
  if (!started) return "cannot start varnel-server: " + started.error();
  // Stored before the polling, so a failure further on still leaves the destructor a process to
  // stop.
  child_ = std::move(started.value());
  url_ = "http://127.0.0.1:" + std::to_string(port);
  GObjectPtr<SoupSession> session(soup_session_new());
  // Up to 500 tries with 20 ms pauses, about 10 seconds plus the requests' own time. Running out
  // is not reported here: the sign-in below then fails and returns the error.
  for (int attempt = 0; attempt < 500; ++attempt) {
    if (http_request(session.get(), "GET", url_ + "/api/health", "").first == 200) break;
    ::usleep(20'000);
  }
  const auto [status, body] = http_request(
      session.get(), "POST", url_ + "/api/auth/sign-in/username",
      std::string("{\"username\":\"") + kBenchUser + "\",\"password\":\"" + kBenchPassword + "\"}");
  const std::string field = "\"token\":\"";
  const auto at = body.find(field);
  if (status != 200 || at == std::string::npos) return "cannot sign in to varnel-server";
  const auto from = at + field.size();
  // Takes the text up to the next quote. In {"token":"abc"} the field is found at 1 and is 9 long,
  // so the value runs from 10 to the quote at 13.
  token_ = body.substr(from, body.find('"', from) - from);
  return "";
#endif
}

}  // namespace varnel::bench
