#pragma once
// A supervisor wired to the fake runtime in a private temporary folder: resources/ with the shipped
// script and Node, a data folder, and a sink that records every host event.
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sidecar/request.h"
#include "sidecar/sidecar_state.h"

namespace varnel::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct RecordedEvent {
  std::string name;
  nlohmann::json payload;
};

class RecordingSink : public sidecar::EventSink {
 public:
  void emit(std::string_view event, const nlohmann::json& payload) noexcept override;
  std::vector<RecordedEvent> events() const;
  std::vector<RecordedEvent> named(std::string_view name) const;
  // Waits until `count` events of that name have arrived.
  bool wait_for(std::string_view name, std::size_t count, std::chrono::milliseconds limit = 10s);

 private:
  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<RecordedEvent> events_;
};

class SidecarTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Sends one request on the calling thread.
  Result<nlohmann::json, sidecar::SidecarFailure> call(const std::string& method,
                                                       const nlohmann::json& params = nullptr);
  std::size_t pending_count();
  void write_file(const fs::path& path, const std::string& text);
  static bool process_exists(long pid);
  // Polls until `done` holds or the limit passes.
  static bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s);

  fs::path root_;
  fs::path resources_;
  fs::path data_;
  std::shared_ptr<RecordingSink> sink_ = std::make_shared<RecordingSink>();
  sidecar::AppHandle app_;
  sidecar::SidecarState state_;
};

}  // namespace varnel::testing
