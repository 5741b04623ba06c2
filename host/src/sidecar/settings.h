#pragma once
// What the supervisor needs from the application: where the resources and the data folder are,
// its time limits and the folder opener. The desktop host uses default_settings(); tests point
// the folders elsewhere and shorten the limits.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "sidecar/event_sink.h"
#include "sidecar/result.h"

namespace varnel::sidecar {

struct SidecarSettings {
  // The folder with "sidecar/index.mjs" and "node-runtime/node", or the reason it was not found.
  std::function<Result<std::filesystem::path, std::string>()> resource_dir;
  // The per-user data directory (…/com.varnel.desktop), when it can be determined.
  std::function<std::optional<std::filesystem::path>()> data_dir;
  std::chrono::milliseconds response_timeout{60'000};
  // How long a child whose standard output has ended may linger before it is killed.
  std::chrono::milliseconds exit_grace{5'000};
  // How long "node --version" may run before the start gives up on that executable.
  std::chrono::milliseconds version_probe_limit{5'000};
  // The program that opens a folder in the file manager.
  std::string folder_opener = "xdg-open";
};

struct AppHandle {
  SidecarSettings settings;
  std::shared_ptr<EventSink> events;
};

// Resources from default_resource_dir(), data under default_data_dir(), the default limits.
SidecarSettings default_settings();

}  // namespace varnel::sidecar
