/*
 * Finds the per-user folders from environment variables and the app settings, then creates one and
 * opens it with an external program. Path lookup yields nothing when no location is known, and
 * ai_open_data_folder turns that into an error before it touches the disk.
 */
#include "sidecar/data_folders.h"

#include <system_error>

#include "sidecar/line_framing.h"
#include "sidecar/process.h"
#include "sidecar/text.h"

namespace varnel::sidecar {

namespace fs = std::filesystem;

namespace {

bool is_absolute_text(const std::string& path) { return !path.empty() && path.front() == '/'; }

}  // namespace

std::optional<fs::path> default_data_dir() {
  fs::path base;
  // A relative XDG_DATA_HOME counts as unset and the lookup falls through to HOME. With
  // HOME=/home/u the result is /home/u/.local/share/com.varnel.desktop.
  if (auto xdg = env_text("XDG_DATA_HOME"); xdg && is_absolute_text(*xdg)) {
    base = *xdg;
  } else if (auto home = env_text("HOME"); home && is_absolute_text(*home)) {
    base = fs::path(*home) / ".local" / "share";
  } else {
    return std::nullopt;
  }
  return base / "com.varnel.desktop";
}

std::optional<fs::path> pi_config_dir(const SidecarSettings& settings) {
  if (auto value = env_text("VARNEL_PI_CONFIG_DIR")) {
    // A blank override is ignored; other values are taken as given after trimming, relative paths
    // included.
    if (auto dir = trim_line(*value); !dir.empty()) {
      return fs::path(dir);
    }
  }
  if (settings.data_dir) {
    if (auto data = settings.data_dir()) {
      return *data / "pi";
    }
  }
  return std::nullopt;
}

Result<void, std::string> ai_open_data_folder(const AppHandle& app, const std::string& kind) {
  auto config = pi_config_dir(app.settings);
  if (!config) {
    return Err{std::string("无法定位本地数据目录")};
  }
  fs::path folder;
  if (kind == "config") {
    folder = *config;
  } else if (kind == "session") {
    folder = *config / "sessions";
  } else {
    return Err{"未知的数据目录：" + kind};
  }
  std::error_code ec;
  // An existing folder is no error here, and the error_code form reports failures without
  // throwing.
  fs::create_directories(folder, ec);
  if (ec) {
    return Err{"无法创建目录 " + folder.string() + "：" + ec.message()};
  }
  const std::string& opener = app.settings.folder_opener;
  SpawnSpec open_spec;
  open_spec.program = opener;
  open_spec.args = {folder.string()};
  // This blocks until the opener exits, since its exit status decides the result.
  auto run = run_to_end(open_spec);
  if (!run) {
    return Err{"无法打开 " + folder.string() + "：" + run.error()};
  }
  if (!run.value().success()) {
    return Err{"打开 " + folder.string() + " 失败（" + opener + " 返回 " + run.value().describe() +
               "）"};
  }
  return {};
}

}  // namespace varnel::sidecar
