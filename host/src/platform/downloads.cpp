/*
 * Chooses where each download is saved. A handler attached as the download starts later joins the
 * user's download folder, created if missing, with a reduced file name that is not yet taken.
 */
#include <filesystem>
#include <string>

#include "platform/shell_parts.h"

namespace varnel::platform {

namespace {

namespace fs = std::filesystem;

// Only the last part of the suggested name counts; nothing can climb out of the folder.
std::string safe_name(const char* suggested) {
  std::string name = suggested ? fs::path(suggested).filename().string() : "";
  // An empty name or a dot name would point at a folder instead of a file.
  if (name.empty() || name == "." || name == "..") {
    name = "download";
  }
  return name;
}

// Numbers go before the last extension: if "a.tar.gz" is taken, "a.tar (1).gz" is tried next.
fs::path free_destination(const fs::path& folder, const std::string& name) {
  fs::path candidate = folder / name;
  const fs::path stem = fs::path(name).stem();
  const fs::path extension = fs::path(name).extension();
  std::error_code ec;
  // exists follows links and reports false for a dangling one, so is_symlink is needed to treat
  // that name as taken.
  for (int n = 1; fs::exists(candidate, ec) || fs::is_symlink(candidate, ec); ++n) {
    candidate = folder / (stem.string() + " (" + std::to_string(n) + ")" + extension.string());
  }
  return candidate;
}

gboolean on_decide_destination(WebKitDownload* download, const gchar* suggested, gpointer) {
  const fs::path folder = download_folder();
  std::error_code ec;
  fs::create_directories(folder, ec);
  const fs::path destination = free_destination(folder, safe_name(suggested));
  webkit_download_set_allow_overwrite(download, FALSE);
  webkit_download_set_destination(download, destination.c_str());
  return TRUE;
}

}  // namespace

fs::path download_folder() {
  const char* special = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  // GLib returns null when no download directory is configured.
  return special ? fs::path(special) : fs::path(g_get_home_dir()) / "Downloads";
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
}

}  // namespace varnel::platform
