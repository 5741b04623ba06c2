#pragma once
// A varnel-server on loopback with a seeded bank and a signed-in token, for the stored-session
// starts; stopped and its data folder removed when the owner goes. Builds without the server
// (VARNEL_BUILD_SERVER off) start none and say so.
#include <optional>
#include <string>

#include "sidecar/process.h"

namespace varnel::bench {

class BenchServer {
 public:
  BenchServer() = default;
  BenchServer(const BenchServer&) = delete;
  BenchServer& operator=(const BenchServer&) = delete;
  ~BenchServer();

  // Seeds a bank of `questions` questions and starts the server; answers "" once it is ready and
  // signed in, else what failed.
  std::string start(int questions);

  const std::string& url() const { return url_; }
  const std::string& token() const { return token_; }

 private:
  std::optional<sidecar::SpawnedChild> child_;
  std::string data_dir_;
  std::string url_;
  std::string token_;
};

}  // namespace varnel::bench
