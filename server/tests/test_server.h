#pragma once
// Test harness: a real varnel-server (in process, on a loopback port and a fresh data folder),
// JSON calls against it, and child processes of the built executable.
#include <httplib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/server_app.h"
#include "test_backends.h"

namespace varnel::testing {

using nlohmann::json;

inline constexpr const char* kAdminUser = "admin";
inline constexpr const char* kAdminPassword = "admin-password";

class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct Reply {
  int status = 0;
  json body;  // null when the body is not JSON
  std::string text;
  httplib::Headers headers;
  std::string header(const std::string& key) const;
};

class TestServer {
 public:
  // On PostgreSQL the server gets a fresh database of the test cluster (see test_backends.h).
  explicit TestServer(const std::function<void(app::Settings&)>& tweak = {},
                      Backend backend = Backend::sqlite);
  explicit TestServer(Backend backend) : TestServer({}, backend) {}
  ~TestServer();

  int port() const { return port_; }
  const std::filesystem::path& data_dir() const { return dir_.path(); }
  std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  app::ServerApp& app() { return *app_; }

  Reply get(const std::string& path, const std::string& token = {},
            const httplib::Headers& headers = {});
  Reply post(const std::string& path, const json& body, const std::string& token = {});
  Reply post_text(const std::string& path, const std::string& body, const std::string& token = {});
  Reply del(const std::string& path, const std::string& token = {});
  // Signs in and answers the token (fails the test when sign-in fails).
  std::string sign_in(const std::string& username, const std::string& password);
  // The first admin's token, signed in once per server.
  const std::string& admin_token();

 private:
  TempDir dir_;
  std::unique_ptr<TestPgDatabase> pg_;
  std::unique_ptr<app::ServerApp> app_;
  std::thread loop_;
  int port_ = 0;
  std::string admin_token_;
};

Reply to_reply(const httplib::Result& result);
int free_port();

struct ProcessResult {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Runs the varnel-server executable to completion with `input` on standard input.
ProcessResult run_server_binary(const std::vector<std::string>& args, const std::string& input,
                                const std::vector<std::string>& env = {});

// A varnel-server child process; killed (SIGKILL) on destruction if still running.
class ServerProcess {
 public:
  ServerProcess(const std::vector<std::string>& args, const std::vector<std::string>& env = {});
  ~ServerProcess();
  bool wait_ready(int port, int timeout_ms = 10000);
  void signal(int sig);
  // Waits for exit; answers the exit code, or 128 + signal.
  int wait();
  std::string output();  // standard output collected so far (after wait())
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int out_fd_ = -1;
  std::string out_;
};

}  // namespace varnel::testing
