#pragma once
// Pieces of the GTK shell: the platform commands (dialogs, opener, theme), downloads, links and
// the window icon. Main thread only.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "app/commands.h"
#include "platform/gobject_ptr.h"

namespace varnel::platform {

class GtkPlatformCommands : public app::PlatformCommands {
 public:
  void set_parent(GtkWindow* parent) { parent_ = parent; }
  void open_dialog(const app::OpenDialogOptions& options, app::ReplyPtr reply) override;
  void message_dialog(const std::string& message, app::ReplyPtr reply) override;
  void confirm_dialog(const std::string& message, app::ReplyPtr reply) override;
  Result<void, std::string> open_address(const std::string& url) override;
  std::string download_folder() override;
  Result<void, std::string> open_download_folder() override;
  Result<void, std::string> set_theme(bool dark) override;

 private:
  GtkWindow* parent_ = nullptr;
};

// http, https, mailto and tel: the schemes a link click hands to the system.
bool is_external_link(std::string_view uri);
// Hands an address to the system's default handler (xdg-open); the error text names the command.
Result<void, std::string> open_externally(const std::string& uri);

// Files the page downloads land in the user's download folder under the suggested name, with
// " (n)" added before the extension rather than overwriting an existing file.
// The user's download folder (XDG), or ~/Downloads where none is set.
std::filesystem::path download_folder();

void on_download_started(WebKitWebContext* context, WebKitDownload* download, gpointer data);

// The window icon, drawn from raw pixel data.
GObjectPtr<GdkPixbuf> make_window_icon();

}  // namespace varnel::platform
