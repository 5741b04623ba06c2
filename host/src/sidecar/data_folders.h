#pragma once
// The per-user data folders: the data directory (…/com.varnel.desktop), Pi's configuration folder
// in it (VARNEL_PI_CONFIG_DIR overrides it), and the command that opens one in the file manager.
#include <filesystem>
#include <optional>
#include <string>

#include "sidecar/result.h"
#include "sidecar/settings.h"

namespace varnel::sidecar {

// $XDG_DATA_HOME/com.varnel.desktop, else ~/.local/share/com.varnel.desktop; nothing when
// neither variable holds an absolute path.
std::optional<std::filesystem::path> default_data_dir();

// The folder the runtime keeps keys, settings and conversations in. Computing it creates nothing.
std::optional<std::filesystem::path> pi_config_dir(const SidecarSettings& settings);

// Creates and opens Pi's configuration folder ("config") or its "sessions" folder ("session").
Result<void, std::string> ai_open_data_folder(const AppHandle& app, const std::string& kind);

}  // namespace varnel::sidecar
