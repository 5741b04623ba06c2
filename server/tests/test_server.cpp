/*
 * Runs the server for tests in two ways: inside the test process, or as a child running the built
 * executable. The in-process server listens on its own thread, and each HTTP helper opens a new
 * client to its port and passes the result through to_reply. Child processes share one
 * fork-and-exec helper and are watched through pipes, exit status and, for long-running ones,
 * health requests. Process ids and pipe ends are owned here, so each child has to be reaped and
 * each descriptor closed.
 */
#include "test_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>

namespace varnel::testing {

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::random_device seed;
  path_ = fs::temp_directory_path() /
          ("varnel-server-test-" + std::to_string(getpid()) + "-" + std::to_string(seed()));
  fs::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload reports a failed removal without throwing, which would end the program
  // from a destructor.
  fs::remove_all(path_, ignored);
}

std::string Reply::header(const std::string& key) const {
  for (const auto& [name, value] : headers) {
    // HTTP header names ignore case, so "content-type" finds "Content-Type". The first match wins,
    // and a missing header gives an empty string.
    if (strcasecmp(name.c_str(), key.c_str()) == 0) return value;
  }
  return {};
}

Reply to_reply(const httplib::Result& result) {
  Reply reply;
  if (!result) {
    ADD_FAILURE() << "request failed: " << httplib::to_string(result.error());
    // With no response, the test is marked failed but goes on with status 0 and a null body.
    return reply;
  }
  reply.status = result->status;
  reply.text = result->body;
  reply.headers = result->headers;
  // With exceptions off, bad JSON yields a discarded value, turned into null below; the raw body
  // stays in text.
  reply.body = json::parse(result->body, nullptr, false);
  if (reply.body.is_discarded()) reply.body = nullptr;
  return reply;
}

TestServer::TestServer(const std::function<void(app::Settings&)>& tweak, Backend backend) {
  app::Settings settings;
  settings.data_dir = dir_.path() / "data";
  settings.access_log = false;
  settings.threads = 4;
  if (backend == Backend::postgresql) {
    pg_ = std::make_unique<TestPgDatabase>();
    settings.database_url = pg_->url();
    settings.database_pool = 4;
  }
  // Runs after the defaults and the database address are set, so a test can override any of them.
  if (tweak) tweak(settings);
  // The credentials stay in the environment only until the first admin is set up, so children
  // spawned later don't inherit them.
  setenv("VARNEL_ADMIN_USER", kAdminUser, 1);
  setenv("VARNEL_ADMIN_PASSWORD", kAdminPassword, 1);
  app_ = std::make_unique<app::ServerApp>(settings);
  auto admin = app_->ensure_first_admin();
  EXPECT_TRUE(admin.ok());
  unsetenv("VARNEL_ADMIN_USER");
  unsetenv("VARNEL_ADMIN_PASSWORD");
  // Binding before the thread starts makes the port known at once. The constructor then waits
  // until the server is running, so a test's first request finds it listening.
  port_ = app_->http().bind_to_any_port("127.0.0.1");
  loop_ = std::thread([this] { app_->http().listen(); });
  while (!app_->http().is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

TestServer::~TestServer() {
  // stop() makes listen() return so the join can finish; only then may the app it uses be
  // destroyed. pg_ and dir_ are destroyed after this body, once the app has let go of them.
  app_->http().stop();
  loop_.join();
  app_.reset();
}

Reply TestServer::get(const std::string& path, const std::string& token,
                      const httplib::Headers& headers) {
  httplib::Client client("127.0.0.1", port_);
  auto all = headers;
  if (!token.empty()) all.emplace("Authorization", "Bearer " + token);
  return to_reply(client.Get(path.c_str(), all));
}

Reply TestServer::post(const std::string& path, const json& body, const std::string& token) {
  return post_text(path, body.dump(), token);
}

// Sends the body unchanged but still labelled as JSON, so a test can post malformed text.
Reply TestServer::post_text(const std::string& path, const std::string& body,
                            const std::string& token) {
  httplib::Client client("127.0.0.1", port_);
  httplib::Headers headers;
  if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
  return to_reply(client.Post(path.c_str(), headers, body, "application/json"));
}

Reply TestServer::del(const std::string& path, const std::string& token) {
  httplib::Client client("127.0.0.1", port_);
  httplib::Headers headers;
  if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
  return to_reply(client.Delete(path.c_str(), headers));
}

std::string TestServer::sign_in(const std::string& username, const std::string& password) {
  auto reply = post("/api/auth/sign-in/username", {{"username", username}, {"password", password}});
  EXPECT_EQ(reply.status, 200) << reply.text;
  return reply.body.is_object() && reply.body["token"].is_string()
             ? reply.body["token"].get<std::string>()
             : std::string();
}

const std::string& TestServer::admin_token() {
  if (admin_token_.empty()) admin_token_ = sign_in(kAdminUser, kAdminPassword);
  return admin_token_;
}

int free_port() {
  const int sock = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick an unused port, which getsockname then reads back.
  address.sin_port = 0;
  bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length);
  close(sock);
  return ntohs(address.sin_port);
}

namespace {

pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, int in_fd,
            int out_fd, int err_fd) {
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in_fd, STDIN_FILENO);
    dup2(out_fd, STDOUT_FILENO);
    dup2(err_fd, STDERR_FILENO);
    // putenv keeps the pointer instead of copying; the strings live in the child's copy of memory
    // until execv. Entries have the form NAME=value and add to the inherited environment.
    for (const auto& entry : env) putenv(const_cast<char*>(entry.c_str()));
    std::vector<char*> argv;
    std::string binary = VARNEL_SERVER_BINARY;
    argv.push_back(binary.data());
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    // Reached only if execv fails. _exit skips the exit handlers and stdio buffers copied from the
    // test process.
    _exit(127);
  }
  return pid;
}

std::string read_all(int fd) {
  std::string out;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
  return out;
}

int exit_code_of(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // Follows the shell's convention: a child killed by SIGKILL (9) gives 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

ProcessResult run_server_binary(const std::vector<std::string>& args, const std::string& input,
                                const std::vector<std::string>& env) {
  int in[2], out[2], err[2];
  EXPECT_EQ(pipe(in), 0);
  EXPECT_EQ(pipe(out), 0);
  EXPECT_EQ(pipe(err), 0);
  const pid_t pid = spawn(args, env, in[0], out[1], err[1]);
  // The parent must drop its copies of the child's ends: while it held a write end open, read_all
  // would never see end of file.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  if (!input.empty()) {
    EXPECT_EQ(write(in[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  }
  // Closing the write end is what gives the child end of file on standard input.
  close(in[1]);
  ProcessResult result;
  // Both pipes are drained at once. Reading one to its end first could leave the child blocked on
  // the other, full pipe, with neither side moving.
  std::thread err_reader([&] { result.err = read_all(err[0]); });
  result.out = read_all(out[0]);
  err_reader.join();
  close(out[0]);
  close(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  result.exit_code = exit_code_of(status);
  return result;
}

ServerProcess::ServerProcess(const std::vector<std::string>& args,
                             const std::vector<std::string>& env) {
  int out[2];
  EXPECT_EQ(pipe(out), 0);
  const int null_in = open("/dev/null", O_RDONLY);
  const int null_err = open("/dev/null", O_WRONLY);
  pid_ = spawn(args, env, null_in, out[1], null_err);
  close(null_in);
  close(null_err);
  close(out[1]);
  out_fd_ = out[0];
}

ServerProcess::~ServerProcess() {
  // pid_ is positive only while the child is unreaped, so a process already waited for is not
  // signalled here.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (out_fd_ >= 0) close(out_fd_);
}

bool ServerProcess::wait_ready(int port, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < deadline) {
    httplib::Client client("127.0.0.1", port);
    // 200000 microseconds, so one connection attempt gives up after 0.2 seconds and the deadline
    // is checked again.
    client.set_connection_timeout(0, 200000);
    if (auto res = client.Get("/api/health"); res && res->status == 200) return true;
    // A child that exits early ends the wait at once. This call also reaps it, so pid_ is cleared
    // to keep the destructor from signalling a reused id.
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

void ServerProcess::signal(int sig) { kill(pid_, sig); }

int ServerProcess::wait() {
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  // Bytes left in the pipe outlive the process, so output can be collected after it exits.
  out_ = read_all(out_fd_);
  return exit_code_of(status);
}

std::string ServerProcess::output() { return out_; }

}  // namespace varnel::testing
